// The entries of a course's or notebook's menu by sign-in, server support and a running
// recording.
#include "library/LibraryContainerActions.h"

#include <gtest/gtest.h>

namespace {

using Kind = LibraryContainerAction::Kind;

TEST(LibraryContainerActions, EntriesFollowSignInSupportAndRecording)
{
    struct Case
    {
        const char *name;
        LibraryContainerKind kind;
        bool signedIn;
        bool supportsTrash;
        bool recording;
        // Each entry pairs an action with whether it can be used, and the order counts in the
        // comparison.
        std::vector<LibraryContainerAction> expected;
    };
    const LibraryContainerKind course = LibraryContainerKind::courseSpace;
    const LibraryContainerKind notebook = LibraryContainerKind::notebook;
    // Two ways of withholding an action are told apart. Signed out or recording, the entry stays
    // but is disabled, and recording disables only removal. Without container trash, rename and
    // remove are left out entirely, so a course keeps just New Notebook and a notebook's menu is
    // empty.
    const Case cases[] = {
        {"course", course, true, true, false, {{Kind::newNotebook, true}, {Kind::rename, true}, {Kind::remove, true}}},
        {"course while recording", course, true, true, true,
         {{Kind::newNotebook, true}, {Kind::rename, true}, {Kind::remove, false}}},
        {"signed out", course, false, true, false,
         {{Kind::newNotebook, false}, {Kind::rename, false}, {Kind::remove, false}}},
        {"course without trash", course, true, false, false, {{Kind::newNotebook, true}}},
        {"notebook", notebook, true, true, false, {{Kind::rename, true}, {Kind::remove, true}}},
        {"notebook without trash", notebook, true, false, false, {}},
    };
    for (const Case &c : cases) {
        // Names the failing row, since all of them share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(libraryContainerActions(c.kind, c.signedIn, c.supportsTrash, c.recording), c.expected);
    }
}

} // namespace
