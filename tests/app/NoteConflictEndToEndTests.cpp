// A note that two computers of one student edited offline, read through the accessibility bus
// as a screen reader reads it: the other computer's words reach the service first, so this
// computer's are refused there; the sidebar's footer and the note's page say the note waits
// for a review, the review shows both versions, "Keep this device" takes this computer's
// words to the service, and the history lists the note's revisions, whose Restore brings
// the other computer's words back as the note's newest revision, here and at the service.
// One launch for all of it.
//
// Keys go to the focused X window, and there is no window manager here: where one would
// focus a window that opens, the test does.

#include "app/ScreenReaderTest.h"
#include "app/SidebarOnTheBus.h"

#include "model/Note.h"
#include "model/RichTextDocument.h"
#include "standin/NoteSyncState.h"
#include "standin/StandInLibrarySeed.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

const QString owner = s("e2e-user");
const QString noteID = s("0b6f3c9a-5d2e-4f71-9a8b-7c6d5e4f3a21");
const QString noteTitle = s("Cell division");
const QString written = s("Mitosis has four phases.");
const QString typedHere = s(" Prophase comes first.");
const QString typedThere = s(" Then the cell splits in two.");

const AccessibleNode *showing(const AccessibleNode &app, const QString &role, const QString &name)
{
    return app.find([&](const AccessibleNode &node) {
        return node.role == role && node.name == name && node.has("showing");
    });
}

// The first object on screen whose name is `name`, whatever its role.
const AccessibleNode *showingNamed(const AccessibleNode &app, const QString &name)
{
    return app.find([&](const AccessibleNode &node) { return node.name == name && node.has("showing"); });
}

// The history's row whose description starts with `text` (a row reads its revision and
// time, then its text and origin).
const AccessibleNode *historyRow(const AccessibleNode &app, const QString &text)
{
    const AccessibleNode *list = showing(app, s("list"), s("History"));
    if (!list)
        return nullptr;
    for (const AccessibleNode &row : list->children) {
        if (row.role == s("list item") && row.description.startsWith(text + s(". ")))
            return &row;
    }
    return nullptr;
}

Note withText(Note note, const QString &text)
{
    std::vector<RichBlock> blocks = RichTextDocument::emptyBlocks();
    blocks.front().children = {RichInline::textRun(text)};
    note.document = RichTextDocument::withBlocks(std::move(blocks));
    note.plainText = note.document.plainText();
    return note;
}

class NoteConflictEndToEnd : public AppEndToEnd::ScreenReaderTest
{
protected:
    // A course with its notebook, and in it the note both computers had synced.
    void seedTheNote() const
    {
        backend.onServerThread([](StandInServer &, StandInState &state) {
            StandInLibrarySeed::seed(state, owner, StandInLibrarySeed::Counts{1, 1, 0, 0});
            const QDateTime created = state.library.now().addDays(-1);
            const Note note = withText(Note::make(noteID, owner, StandInLibrarySeed::courseID(0),
                                                  StandInLibrarySeed::notebookID(0, 0), std::nullopt, std::nullopt,
                                                  noteTitle, RichTextDocument(), 1, created, created),
                                       written);
            NoteSyncState::Account &account = state.noteSync.accounts[owner];
            account.notes.insert(noteID, note);
            NoteSyncState::record(account, note, NoteSyncState::serverOperationId(), s("sync"));
        });
    }

    // The other computer, offline while both edited, syncs its words just before this
    // computer's first push of the note reaches the service.
    void otherComputerSyncsFirst() const
    {
        backend.onServerThread([](StandInServer &server, StandInState &state) {
            auto synced = std::make_shared<bool>(false);
            QObject::connect(&server, &StandInServer::requestRecorded, &server, [&server, &state, synced] {
                const RecordedRequest request = server.requests().last();
                if (*synced || request.method != "POST" || !request.target.endsWith("/v1/sync/push")
                    || !request.body.contains(noteID.toUtf8()))
                    return;
                *synced = true;
                NoteSyncState::Account &account = state.noteSync.accounts[owner];
                Note note = withText(account.notes.value(noteID), written + typedThere);
                note.revision += 1;
                note.updatedAt = state.library.now();
                account.notes.insert(noteID, note);
                NoteSyncState::record(account, note, s("other-computer-edit"), s("sync"));
            });
        });
    }

    [[nodiscard]] Note atTheService() const
    {
        Note note;
        backend.onServerThread([&](StandInServer &, StandInState &state) { note = state.noteSync.accounts[owner].notes.value(noteID); });
        return note;
    }
    [[nodiscard]] std::size_t revisionsAtTheService() const
    {
        std::size_t count = 0;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            count = state.noteSync.accounts[owner].revisions.value(noteID).size();
        });
        return count;
    }
};

TEST_F(NoteConflictEndToEnd, BothComputersWordsAreReviewedKeptAndRestoredFromTheHistory)
{
    ASSERT_TRUE(storeSignedInSession());
    seedTheNote();
    otherComputerSyncsFirst();

    ASSERT_NO_FATAL_FAILURE(launchFocused());

    // The note, opened from the sidebar; this computer adds a sentence at its end.
    std::optional<AccessibleNode> tree =
        treeOnce([](const AccessibleNode &app) { return sidebarRowStartingWith(app, noteTitle) != nullptr; });
    const AccessibleNode *row = tree ? sidebarRowStartingWith(*tree, noteTitle) : nullptr;
    ASSERT_TRUE(row) << dump(tree);
    const QString noteRow = row->name;
    ASSERT_TRUE(bus.press(s("list item"), noteRow, std::pair{s("list"), s("Sidebar")}));
    // The note's page hands the keyboard to its text as it opens.
    const auto editorFocused = [](const AccessibleNode &app) {
        return app.find([](const AccessibleNode &node) {
            return node.role == s("text") && node.name == s("Note") && node.has("focused");
        }) != nullptr;
    };
    tree = treeOnce(editorFocused);
    ASSERT_TRUE(tree && editorFocused(*tree)) << dump(tree);
    press("ctrl+End");
    type(typedHere);

    // The service refused it: the other computer's words came first. The sidebar's footer
    // and the note's page say so.
    const QString why = s("This note changed on another device.");
    const auto bothNotices = [&](const AccessibleNode &app) {
        const AccessibleNode *notice = showingNamed(app, s("1 note needs review"));
        const AccessibleNode *page = app.find([&](const AccessibleNode &node) {
            return node.name == s("Review note conflict") && node.description == why && node.has("showing");
        });
        return notice && page;
    };
    tree = treeOnce(bothNotices, 60s);
    ASSERT_TRUE(tree && bothNotices(*tree)) << dump(tree);
    EXPECT_EQ(atTheService().plainText, written + typedThere);
    (void)screenshot(s("e2e-note-conflict-notices"));

    // The footer's Review opens the review, with both versions.
    const AccessibleNode *footer = showingNamed(*tree, s("1 note needs review"));
    ASSERT_TRUE(bus.press(s("push button"), s("Review note conflict"), std::pair{footer->role, footer->name}))
        << dump(bus.tree());
    const QString review = s("Review note conflict");
    const auto versionsShown = [&](const AccessibleNode &app) {
        const AccessibleNode *sheet = showing(app, s("dialog"), review);
        const AccessibleNode *mine = sheet ? sheet->find([](const AccessibleNode &n) { return n.name == s("This device"); }) : nullptr;
        const AccessibleNode *theirs = sheet ? sheet->find([](const AccessibleNode &n) { return n.name == s("Cloud version"); }) : nullptr;
        return mine && theirs && mine->description == noteTitle + s(". ") + written + typedHere
               && theirs->description == noteTitle + s(". ") + written + typedThere;
    };
    tree = treeOnce(versionsShown);
    ASSERT_TRUE(tree && versionsShown(*tree)) << dump(tree);
    (void)screenshot(s("e2e-note-conflict-review"));

    // "Keep this device": the service takes this computer's words, and the notices go.
    ASSERT_TRUE(bus.press(s("push button"), s("Keep this device"), std::pair{s("dialog"), review})) << dump(bus.tree());
    ASSERT_TRUE(spinUntil([&] { return atTheService().plainText == written + typedHere; }, 60s))
        << atTheService().plainText.toStdString();
    tree = treeOnce([&](const AccessibleNode &app) { return !showing(app, s("dialog"), review) && !showingNamed(app, s("1 note needs review")); });
    ASSERT_TRUE(tree && !showingNamed(*tree, s("1 note needs review"))) << dump(tree);

    // The history, loaded as the note comes up again, lists the note's revisions, the newest
    // first; Restore on the other computer's brings its words back as a new revision, here
    // and at the service.
    ASSERT_TRUE(bus.press(s("list item"), s("All recordings"), std::pair{s("list"), s("Sidebar")}));
    tree = treeOnce([](const AccessibleNode &app) { return !showing(app, s("list"), s("History")); });
    ASSERT_TRUE(tree && !showing(*tree, s("list"), s("History"))) << dump(tree);
    ASSERT_TRUE(bus.press(s("list item"), noteRow, std::pair{s("list"), s("Sidebar")}));
    const auto historyListed = [&](const AccessibleNode &app) {
        const AccessibleNode *list = showing(app, s("list"), s("History"));
        return list && !list->children.empty() && list->children.front().description.startsWith(written + typedHere + s(". "))
               && historyRow(app, written + typedThere) && historyRow(app, written);
    };
    tree = treeOnce(historyListed, 60s);
    ASSERT_TRUE(tree && historyListed(*tree)) << dump(tree);
    (void)screenshot(s("e2e-note-history"));
    const std::size_t revisionsBefore = revisionsAtTheService();
    ASSERT_TRUE(bus.press(s("list item"), historyRow(*tree, written + typedThere)->name, std::pair{s("list"), s("History")}));
    ASSERT_TRUE(spinUntil([&] { return atTheService().plainText == written + typedThere; }, 60s))
        << atTheService().plainText.toStdString();
    EXPECT_GT(revisionsAtTheService(), revisionsBefore);
    tree = treeOnce([&](const AccessibleNode &app) {
        const AccessibleNode *list = showing(app, s("list"), s("History"));
        return list && !list->children.empty()
               && list->children.front().description.startsWith(written + typedThere + s(". "));
    });
    ASSERT_TRUE(tree) << dump(tree);
    EXPECT_TRUE(historyRow(*tree, written + typedHere)) << "the revision before the restore is gone\n" << dump(tree);
    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
