// Loading course spaces and notebooks for the workspace and opening a course, against the
// stand-in back end: which course and notebook the note context settles on, what stays
// when the current ones are gone, and what signed out sends (nothing).

#include "library/LibraryModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

using namespace LibraryModelTest;

namespace {

class CourseSpaceLoadingTest : public LibraryModelTest
{
protected:
    void reload() { runCoro(model->library().reloadCourseSpacesWithNotebooks()); }
    void open(const RemoteCourseSpace &c) { runCoro(model->library().selectCourseSpace(c)); }
};

TEST_F(CourseSpaceLoadingTest, SignedOutEmptiesTheListsAndSendsNothing)
{
    makeModel();
    ModelTestAccess::state(model->library()).courseSpaces.set({RemoteCourseSpace{s("c"), {}, s("Old"), {}, {}, {}}});
    ModelTestAccess::state(model->library()).notebooks.set({RemoteNotebook{s("n"), {}, s("c"), s("Old"), {}, {}, {}}});

    reload();

    EXPECT_TRUE(model->library().state().courseSpaces.get().empty());
    EXPECT_TRUE(model->library().state().notebooks.get().empty());
    EXPECT_TRUE(backend.requests().isEmpty());
}

// The course is the current id's, else the one named as shown (case and diacritics
// aside), else the first in name order; its notebook likewise.
TEST_F(CourseSpaceLoadingTest, SettlesOnTheCurrentOrTheShownOrTheFirstCourse)
{
    struct Case
    {
        const char *why;
        QStringList courses; // in the server's order
        bool currentIsSecond; // the note context already holds the second course's id
        QString expectedCourse;
    };
    const Case cases[] = {
        {"shown name matches loosely", {s("Zoology"), s("MY CÓURSES")}, false, s("MY CÓURSES")},
        {"nothing matches: first by name", {s("beta"), s("Alpha")}, false, s("Alpha")},
        {"current id wins over the name", {s("My courses"), s("Chemistry")}, true, s("Chemistry")},
    };
    int user = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        signedIn(s("user-%1").arg(++user));
        std::vector<RemoteCourseSpace> made;
        for (const QString &name : c.courses)
            made.push_back(course(name));
        const RemoteNotebook lecture = notebook(s("Léctüre NOTES"), made.back().id);
        notebook(s("Zeta"), made.back().id);
        if (c.currentIsSecond)
            ModelTestAccess::state(model->notes()).courseSpaceID.set(made[1].id);

        reload();

        const WorkbenchNotesState &notes = model->notes().state();
        QStringList sorted = c.courses;
        std::ranges::sort(sorted, [](const QString &a, const QString &b) {
            return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) < 0;
        });
        EXPECT_EQ(names(model->library().state().courseSpaces.get()), sorted);
        EXPECT_EQ(notes.courseSpaceName.get(), c.expectedCourse);
        if (c.expectedCourse != made.back().name)
            continue;
        // The course that has notebooks: "Lecture notes" is found by its key.
        EXPECT_EQ(names(model->library().state().notebooks.get()), (QStringList{s("Léctüre NOTES"), s("Zeta")}));
        EXPECT_EQ(notes.notebookID.get(), lecture.id);
        EXPECT_EQ(notes.notebookName.get(), s("Léctüre NOTES"));
        ASSERT_TRUE(notes.resolvedNoteContextNames);
        EXPECT_EQ(notes.resolvedNoteContextNames->notebook, s("lecture notes"));
        EXPECT_FALSE(notes.isNotebookCreationDeferred);
        EXPECT_EQ(model->library().state().notebooksByCourse.get().value(made.back().id).size(), 2u);
    }
}

// A current course or notebook the server no longer lists is left to the repair after the
// full container listing: nothing of the note context changes here.
TEST_F(CourseSpaceLoadingTest, ACurrentCourseOrNotebookThatIsGoneIsLeftAsItIs)
{
    signedIn();
    const RemoteCourseSpace physics = course(s("Physics"));
    notebook(s("Mechanics"), physics.id);
    const std::vector<RemoteNotebook> shown{RemoteNotebook{s("n-old"), {}, s("c-old"), s("Old"), {}, {}, {}}};
    ModelTestAccess::state(model->library()).notebooks.set(shown);
    ModelTestAccess::state(model->notes()).courseSpaceID.set(s("c-gone"));
    ModelTestAccess::state(model->notes()).notebookID.set(s("n-old"));

    reload();
    EXPECT_EQ(names(model->library().state().courseSpaces.get()), QStringList{s("Physics")});
    EXPECT_EQ(model->notes().state().courseSpaceID.get(), s("c-gone"));
    EXPECT_EQ(model->library().state().notebooks.get(), shown);
    EXPECT_EQ(requestsTo("GET", "/v1/course-spaces/" + physics.id.toUtf8() + "/notebooks"), 0);

    // The course is listed but its notebook is not: the notebooks show, the context stays.
    ModelTestAccess::state(model->notes()).courseSpaceID.set(physics.id);
    reload();
    EXPECT_EQ(names(model->library().state().notebooks.get()), QStringList{s("Mechanics")});
    EXPECT_EQ(model->notes().state().notebookID.get(), s("n-old"));
    EXPECT_EQ(model->notes().state().courseSpaceName.get(), s("Physics"));
}

TEST_F(CourseSpaceLoadingTest, OpeningACourseResolvesItsNotebookForNewNotes)
{
    signedIn();
    const RemoteCourseSpace physics = course(s("Physics"));
    const RemoteCourseSpace empty = course(s("Empty"));
    const RemoteNotebook optics = notebook(s("Optics"), physics.id);
    notebook(s("Mechanics"), physics.id);
    reload();
    ModelTestAccess::state(model->notes()).needsCourseChoice.set(true);

    // The previous notebook is this course's: it stays the one for new notes.
    ModelTestAccess::state(model->notes()).notebookID.set(optics.id);
    open(physics);
    EXPECT_EQ(model->notes().state().notebookID.get(), optics.id);
    EXPECT_EQ(model->notes().state().noteListScope.get(), NoteListScope::courseSpace);
    EXPECT_FALSE(model->notes().state().needsCourseChoice.get());

    // A course without notebooks: the default notebook waits to be created.
    open(empty);
    EXPECT_EQ(model->notes().state().courseSpaceID.get(), empty.id);
    EXPECT_EQ(model->notes().state().notebookID.get(), std::nullopt);
    EXPECT_EQ(model->notes().state().notebookName.get(), s("Lecture notes"));
    EXPECT_TRUE(model->notes().state().isNotebookCreationDeferred);
    EXPECT_EQ(model->notes().state().noteListScope.get(), NoteListScope::courseSpace);
    EXPECT_TRUE(model->library().state().notebooks.get().empty());
}

TEST_F(CourseSpaceLoadingTest, ACourseNotYetListedShowsItsNotebooksWithoutStoringThem)
{
    signedIn();
    const RemoteCourseSpace fresh = course(s("Fresh"));
    notebook(s("Week 1"), fresh.id);

    open(fresh);

    EXPECT_EQ(names(model->library().state().notebooks.get()), QStringList{s("Week 1")});
    EXPECT_FALSE(model->library().state().notebooksByCourse.get().contains(fresh.id));
    EXPECT_EQ(model->notes().state().notebookName.get(), s("Week 1"));
}

} // namespace
