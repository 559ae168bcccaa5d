// Where new notes go while the server does not know their course or notebook yet.

#include "notes/NoteContext.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/ModelTestAccess.h"

#include "workbench/WorkbenchModelTestSupport.h"

#include <vector>

using namespace WorkbenchTest;

namespace {

TEST(NoteContextTest, NamesGiveStableDeviceOnlyIDs)
{
    // ASCII letters and digits are lowercased, any run of other characters becomes one dash, and
    // dashes at the ends go: "--Bio  &  Chem--" gives "bio-chem". An accented letter is dropped,
    // not folded, hence "conomie-101". If nothing remains, the id is "local-" and the UTF-8 bytes
    // in hex, so two spaces give "local-2020"; an empty name has no bytes and gets
    // "local-context".
    const std::vector<std::pair<QString, QString>> cases{
        {s("My courses"), s("my-courses")},
        {s("Lecture notes"), s("lecture-notes")},
        {s("\u8BFE\u7A0B"), s("local-e8afbee7a88b")},
        {s("  "), s("local-2020")},
        {QString(), s("local-context")},
        {s("\u00C9conomie 101"), s("conomie-101")},
        {s("--Bio  &  Chem--"), s("bio-chem")},
        {s("CS 101\n"), s("cs-101")},
    };
    for (const auto &[name, id] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(localContainerID(name), id);
        // The model's own function must agree with the free one, or the same name would lead to
        // two containers.
        EXPECT_EQ(NotesModel::localContainerID(name), id);
    }
    EXPECT_EQ(utf8HexBytes(s("\u00E9")), (QStringList{s("c3"), s("a9")}));
    EXPECT_TRUE(utf8HexBytes(QString()).isEmpty());
}

// Unlike the ids above, this form folds accents to their base letter and sharp s to "ss". Only
// space around the name is ignored; a space inside it still makes another name.
TEST(NoteContextTest, NamesThatDifferInCaseDiacriticsOrSpaceAreOneName)
{
    EXPECT_EQ(normalizedContextName(s("  \u00C9conomie ")), s("economie"));
    EXPECT_EQ(normalizedContextName(s("ECONOMIE")), normalizedContextName(s("\u00E9conomie\n")));
    EXPECT_EQ(normalizedContextName(s("Stra\u00DFe")), normalizedContextName(s("STRASSE")));
    EXPECT_NE(normalizedContextName(s("Biology")), normalizedContextName(s("Bio logy")));
}

using NoteContextModelTest = ModelTest;

Note noteIn(const QString &id, const QString &courseSpace, const QString &notebook)
{
    const QDateTime at(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    return Note::make(id, s("guest:x"), courseSpace, notebook, std::nullopt, std::nullopt, s("Note"),
                      RichTextDocument::withBlocks(RichTextDocument::emptyBlocks()), 0, at, at);
}

RemoteNotebook notebook(const QString &id, const QString &course)
{
    return RemoteNotebook{id, s("user-1"), course, id, std::nullopt, QDateTime(), QDateTime()};
}

TEST_F(NoteContextModelTest, TheKnownNotebooksOfACourse)
{
    WorkbenchModel &m = makeModel();
    // The course c1 is known by the per-course map, whereas c2 appears only in the plain notebook
    // list. That list answers for c2 because it is the course of the note context. For c3 the
    // answer is no value, which callers can tell apart from a course with no notebooks.
    ModelTestAccess::state(m.library()).notebooksByCourse.set({{s("c1"), {notebook(s("n1"), s("c1"))}}});
    ModelTestAccess::state(m.library()).notebooks.set({notebook(s("n2"), s("c2")), notebook(s("n3"), s("c2"))});
    ModelTestAccess::state(m.notes()).courseSpaceID.set(s("c2"));

    ASSERT_TRUE(m.library().notebooks(s("c1")));
    EXPECT_EQ(m.library().notebooks(s("c1"))->size(), 1u);
    ASSERT_TRUE(m.library().notebooks(s("c2")));
    EXPECT_EQ(m.library().notebooks(s("c2"))->size(), 2u) << "the note context's course: the listed notebooks";
    EXPECT_FALSE(m.library().notebooks(s("c3"))) << "neither listed by course nor the current course";
}

TEST_F(NoteContextModelTest, NotesLiveOrTrashedStillInTheDeviceOnlyContainers)
{
    WorkbenchModel &m = makeModel();
    // Course and notebook must both be the device-only ones: note b sits in "my-courses" but in
    // notebook n1, so it does not count.
    ModelTestAccess::state(m.notes()).notes.set({noteIn(s("a"), s("c1"), s("n1")), noteIn(s("b"), s("my-courses"), s("n1"))});
    EXPECT_FALSE(m.notes().hasNotesInLocalNoteContext());

    ModelTestAccess::state(m.notes()).trashedNotes.set({noteIn(s("t"), s("my-courses"), s("lecture-notes"))});
    EXPECT_TRUE(m.notes().hasNotesInLocalNoteContext()) << "a trashed note counts";

    // "Week 1" gives the id "week-1", so the trashed note in "lecture-notes" no longer matches.
    ModelTestAccess::state(m.notes()).notebookName.set(s("Week 1"));
    EXPECT_FALSE(m.notes().hasNotesInLocalNoteContext()) << "the ids follow the names";
    // Adds to the list already set, so that this time a live note is what matches.
    ModelTestAccess::state(m.notes()).notes.modify(
        [](std::vector<Note> &notes) { notes.push_back(noteIn(s("w"), s("my-courses"), s("week-1"))); });
    EXPECT_TRUE(m.notes().hasNotesInLocalNoteContext());
}

} // namespace
