// What a row of Recently Deleted offers: a deleted course or notebook is restored or erased
// as a whole; an item deleted on its own is restored or erased; one deleted with its course
// goes back with it or into another course; and a row whose group is being erased says so.
#include "library/TrashedItemActions.h"

#include <gtest/gtest.h>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

RemoteTrashedContainer course(const char *name, const char *group, TrashGroupState state = TrashGroupState::trashed)
{
    RemoteTrashedContainer c;
    c.id = s("cs_") + s(name);
    c.kind = LibraryContainerKind::courseSpace;
    c.name = s(name);
    c.trashGroupId = s(group);
    c.state = state;
    return c;
}

using Action = TrashedRowAction;

TEST(TrashedItemActionsTest, ADeletedCourseOrNotebookIsRestoredOrErasedAsAWhole)
{
    // Its menu is never empty: a course in Recently Deleted can always be brought back or
    // erased, whether the window builds its row or its menu.
    const std::vector<RemoteTrashedContainer> trash{course("Biology", "g1"),
                                                    course("History", "g2", TrashGroupState::purging)};
    const TrashedItemActions biology = trashedItemActions(trash[0], trash, true);
    EXPECT_EQ(biology, (TrashedItemActions{{Action::restore(), Action::deletePermanently()}, false, false}));
    EXPECT_EQ(biology.actions[0].title(), s("Restore"));
    EXPECT_EQ(biology.actions[1].title(), s("Delete Permanently\u2026"));

    RemoteTrashedContainer notebook = course("Week 1", "g3");
    notebook.kind = LibraryContainerKind::notebook;
    EXPECT_EQ(trashedItemActions(notebook, trash, false).actions, biology.actions);
    EXPECT_TRUE(trashedItemActions(trash[1], trash, true).isPurging);
}

TEST(TrashedItemActionsTest, ItemsOfferWhatTheirGroupAllows)
{
    const std::vector<RemoteTrashedContainer> trash{course("Biology", "g1"),
                                                    course("History", "g2", TrashGroupState::purging)};
    struct Case
    {
        const char *name;
        std::optional<QString> group;
        std::optional<QString> groupState;
        bool purgeInProgress;
        bool canRestoreGroup;
        TrashedItemActions recording;
    };
    const Case cases[] = {
        {"deleted on its own", std::nullopt, std::nullopt, false, true,
         {{Action::restore(), Action::deletePermanently()}, false, false}},
        {"with a listed course", s("g1"), std::nullopt, false, true,
         {{Action::restoreGroup(s("Biology")), Action::restoreToAnotherCourse()}, true, false}},
        {"while containers cannot be restored", s("g1"), std::nullopt, false, false,
         {{Action::restoreToAnotherCourse()}, true, false}},
        {"with a course not listed", s("g9"), std::nullopt, false, true,
         {{Action::restoreToAnotherCourse()}, true, false}},
        {"of a group being erased", s("g2"), std::nullopt, false, true,
         {{Action::restoreGroup(s("History")), Action::restoreToAnotherCourse()}, true, true}},
        {"marked purging itself", std::nullopt, s("purging"), false, true,
         {{Action::restore(), Action::deletePermanently()}, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recording recording;
        recording.id = s("r1");
        recording.trashGroupId = c.group;
        recording.trashGroupState = c.groupState;
        recording.purgeInProgress = c.purgeInProgress;
        EXPECT_EQ(trashedItemActions(recording, trash, c.canRestoreGroup), c.recording);

        Note note;
        note.id = s("n1");
        note.trashGroupId = c.group;
        note.trashGroupState = c.groupState;
        EXPECT_EQ(trashedItemActions(note, trash, c.canRestoreGroup), c.recording);
    }

    // Only a recording carries its own purge flag.
    Recording erasing;
    erasing.purgeInProgress = true;
    EXPECT_TRUE(trashedItemActions(erasing, trash, true).isPurging);

    EXPECT_EQ(Action::restoreGroup(s("Biology")).title(), s("Restore \u201CBiology\u201D"));
    EXPECT_EQ(Action::restoreToAnotherCourse().title(), s("Restore to Another Course\u2026"));
    EXPECT_NE(Action::restoreGroup(s("Biology")), Action::restoreGroup(s("History")));
    EXPECT_NE(Action::restore(), Action::restoreGroup(QString()));
}

} // namespace
