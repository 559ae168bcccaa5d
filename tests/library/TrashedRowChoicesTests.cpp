// What an action chosen on a row of Recently Deleted leads to, for each kind of row; how the
// row's controls read to a screen reader; and the texts of the confirmations they ask.
#include "library/LibraryTrashConfirmations.h"
#include "library/TrashedRowChoices.h"

#include <gtest/gtest.h>

namespace {

// Some of the texts below hold curly quotes and Chinese characters, which take several bytes each
// in UTF-8. Decoding them as Latin-1 would turn each into several characters, and the comparisons
// would fail.
QString ct(const char *text)
{
    return QString::fromUtf8(text);
}

// The id is derived from the name: container("Biology", "g1", ...) gets the id "c-Biology" and the
// group "g1". Two containers of one name would share an id, so give those in one list different
// names.
RemoteTrashedContainer container(const char *name, const char *group, LibraryContainerKind kind)
{
    RemoteTrashedContainer c;
    c.id = ct("c-") + ct(name);
    c.kind = kind;
    c.name = ct(name);
    c.trashGroupId = ct(group);
    return c;
}

// Passing std::nullopt leaves the group unset, which stands for a recording deleted on its own.
// The id stays "r1" whatever the group, so the recordings of a test differ in their group alone.
Recording recording(std::optional<const char *> group)
{
    Recording r;
    r.id = ct("r1");
    // A fixed time keeps recordings built by separate calls equal; the current time would make
    // them differ from one call to the next.
    r.createdAt = QDateTime(QDate(2026, 3, 3), QTime(9, 30));
    // An unset group is not the same as a group with an empty id, so the field is written only
    // when the caller names one.
    if (group)
        r.trashGroupId = ct(*group);
    return r;
}

// Built like the recording above, with a group only on request; the title matches the row title
// used in the label test.
Note note(std::optional<const char *> group)
{
    Note n;
    n.id = ct("n1");
    n.title = ct("Osmosis");
    if (group)
        n.trashGroupId = ct(*group);
    return n;
}

using Action = TrashedRowAction;

// Each case passes one action, one row and the same trash list to trashedRowEffect and compares
// the whole effect, so a right kind of effect carrying the wrong item fails as well.
TEST(TrashedRowChoicesTest, EachActionOnEachKindOfRowLeadsToItsEffect)
{
    // The only container in the list, so "g1" is the one group id that can be resolved to
    // something to restore.
    const RemoteTrashedContainer biology = container("Biology", "g1", LibraryContainerKind::courseSpace);
    const std::vector<RemoteTrashedContainer> trash{biology};
    const Recording alone = recording(std::nullopt);
    const Recording grouped = recording("g1");
    // Its group id matches no container in the list, so bringing the group back must end in no
    // effect, not in restoring the recording alone.
    const Recording orphan = recording("g-unlisted");
    const Note loose = note(std::nullopt);
    const Note withCourse = note("g1");

    // The item can be a container, a recording or a note, and std::monostate as the effect means
    // that the action does nothing on that row.
    struct Case
    {
        const char *what;
        Action action;
        LibraryTrashedItem item;
        TrashedRowEffect effect;
    };
    // Erasing differs by kind: a course and a recording both lead to LibraryPermanentDeletion, a
    // note to ConfirmNotePermanentDeletion. Restoring a group from an item yields the container,
    // not the item: the recording of "g1" gives RestoreTrashedContainer{biology}.
    const Case cases[] = {
        {"a course restores itself", Action::restore(), biology, RestoreTrashedContainer{biology}},
        {"a course has no group to restore", Action::restoreGroup(ct("Biology")), biology, std::monostate{}},
        {"a course goes nowhere else", Action::restoreToAnotherCourse(), biology, std::monostate{}},
        {"a course is erased after asking", Action::deletePermanently(), biology, LibraryPermanentDeletion{biology}},
        {"a recording restores itself", Action::restore(), alone, RestoreTrashedRecording{alone}},
        {"a recording brings its group back", Action::restoreGroup(ct("Biology")), grouped,
         RestoreTrashedContainer{biology}},
        {"a group no longer listed restores nothing", Action::restoreGroup(ct("Biology")), orphan, std::monostate{}},
        {"a recording goes into a course chosen", Action::restoreToAnotherCourse(), grouped,
         LibraryRestoreRequest{grouped, std::nullopt}},
        {"a recording is erased after asking", Action::deletePermanently(), alone, LibraryPermanentDeletion{alone}},
        {"a note restores itself", Action::restore(), loose, RestoreTrashedNote{loose}},
        // The name is the title only: the group is found by the note's own group id.
        {"a note brings its group back", Action::restoreGroup(ct("Another name")), withCourse,
         RestoreTrashedContainer{biology}},
        {"a note goes into a course chosen", Action::restoreToAnotherCourse(), withCourse,
         LibraryRestoreRequest{withCourse, std::nullopt}},
        {"a note is erased after asking", Action::deletePermanently(), loose, ConfirmNotePermanentDeletion{loose}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(trashedRowEffect(each.action, each.item, trash), each.effect);
    }
}

// The wording depends on the kind of row: a note names itself in its restore label, a container
// and a recording do not, and a recording's delete label adds "the recording from" before the row
// title.
TEST(TrashedRowChoicesTest, TheControlsNameWhatTheyRestoreOrErase)
{
    const RemoteTrashedContainer week = container("Week 2", "g2", LibraryContainerKind::notebook);
    EXPECT_EQ(trashedRestoreLabel(week), ct("Restore"));
    EXPECT_EQ(trashedRestoreLabel(recording(std::nullopt)), ct("Restore"));
    EXPECT_EQ(trashedRestoreLabel(note(std::nullopt)), ct("Restore note"));
    // The name comes from the second argument, the title the row shows, so the caller must pass
    // the same text that is on screen.
    EXPECT_EQ(trashedDeleteLabel(week, ct("Week 2")), ct("Delete Week 2 permanently"));
    EXPECT_EQ(trashedDeleteLabel(note(std::nullopt), ct("Osmosis")), ct("Delete Osmosis permanently"));
    // A recording's row title is its date.
    EXPECT_EQ(trashedDeleteLabel(recording(std::nullopt), ct("3 Mar 2026, 09:30")),
              ct("Delete the recording from 3 Mar 2026, 09:30 permanently"));
}

TEST(TrashedRowChoicesTest, EachConfirmationAsksInItsOwnWords)
{
    using Role = LibraryConfirmationTexts::Button::Role;
    // A name outside ASCII shows that it gets into the title, the message and the button
    // unchanged, between the curly quotes.
    const RemoteTrashedContainer biology = container("分子生物学", "g1", LibraryContainerKind::courseSpace);
    struct Case
    {
        const char *what;
        LibraryConfirmationTexts texts;
        LibraryConfirmationTexts expected;
    };
    // The note's confirmation takes no argument and so names nothing, and its button reads
    // "Permanently delete" where the others read "Delete Permanently". In each case the acting
    // button comes before Cancel. Restoring the course erases nothing, so its button has the plain
    // role, not the destructive one.
    const Case cases[] = {
        {"a note", notePermanentDeletionConfirmation(),
         {ct("Permanently delete this note?"),
          ct("This removes the note and its revision history from this device and, when synced, from the cloud. "
            "This cannot be undone."),
          {{ct("Permanently delete"), Role::destructive}, {ct("Cancel"), Role::cancel}}}},
        {"a recording", permanentDeletionConfirmation(LibraryPermanentDeletion{recording(std::nullopt)}),
         {ct("Permanently delete this recording?"),
          ct("Its audio, captions and exports are removed from all your devices. Linked notes keep their text. "
            "This cannot be undone."),
          {{ct("Delete Permanently"), Role::destructive}, {ct("Cancel"), Role::cancel}}}},
        {"a course", permanentDeletionConfirmation(LibraryPermanentDeletion{biology}),
         {ct("Permanently delete “分子生物学”?"),
          ct("Everything inside, including items already in Recently Deleted, is removed from all your devices. "
            "This cannot be undone."),
          {{ct("Delete Permanently"), Role::destructive}, {ct("Cancel"), Role::cancel}}}},
        {"the course of an item", parentRestoreConfirmation(biology),
         {ct("Restore its course instead?"),
          ct("It was deleted together with “分子生物学”. Restoring the course brings back everything deleted with it."),
          {{ct("Restore “分子生物学”"), Role::plain}, {ct("Cancel"), Role::cancel}}}},
    };
    // The texts were already produced while the table was built; the loop only compares them,
    // field by field, so that a failure tells which part of which confirmation differs.
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(each.texts.title, each.expected.title);
        EXPECT_EQ(each.texts.message, each.expected.message);
        EXPECT_EQ(each.texts.buttons, each.expected.buttons);
    }
}

} // namespace
