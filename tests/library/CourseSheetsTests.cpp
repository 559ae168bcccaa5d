// A window's New Course and New Notebook prompts and its pending course or notebook deletion,
// against the stand-in: when Create may run, what the navigation shows once the server made
// the course or notebook (and that a failure leaves it alone), which course gets the
// notebook, when the deletion sheet is offered and what it says when the deletion fails.

#include "library/LibraryModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "shell/CourseSheetsFlow.h"
#include "workbench/WorkbenchNavigator.h"

#include <memory>

using namespace LibraryModelTest;

namespace {

class CourseSheetsTest : public LibraryModelTest
{
protected:
    // Signed in with the container library offered, and a window on the model.
    void signedInWindow()
    {
        // The flow is built on the model and the navigator, and the navigator on the model's
        // library state, so they are taken down in that order before signedIn() sets the model up.
        sheets.reset();
        navigator.reset();
        signedIn();
        // Set straight into the library state, so the deletion tests can later switch it off and
        // on without another sign-in.
        ModelTestAccess::state(model->library()).supportsContainerTrash.set(true);
        navigator = std::make_unique<WorkbenchNavigator>(model->library().state());
        sheets = std::make_unique<CourseSheetsFlow>(*model, *navigator);
    }

    void TearDown() override
    {
        // Both objects work on the model, so they go before the base class takes its own fixture
        // down; left to the member destructors, they would still exist while that runs.
        sheets.reset();
        navigator.reset();
        LibraryModelTest::TearDown();
    }

    // The window searching, with a recording open from the results.
    void searchingWithADetailOpen()
    {
        // Fills the three parts a successful creation has to replace or clear: the route, the
        // search text and the path of opened details. After a failure the same three have to be
        // intact.
        WorkbenchNavigation searching;
        searching.route = WorkbenchRoute::allRecordings();
        searching.searchText = s("lecture");
        searching.push(WorkbenchDetail::recording(s("r-1")));
        navigator->setNavigation(searching);
    }

    // A reference into the navigator, so it follows later changes; a test that wants a
    // before-and-after comparison has to copy it.
    [[nodiscard]] const WorkbenchNavigation &shown() const { return navigator->navigation(); }
    [[nodiscard]] std::optional<QString> banner() const { return model->account().banner().bannerError.get(); }

    // Declared ahead of the flow that uses it, so that it is also destroyed after it.
    std::unique_ptr<WorkbenchNavigator> navigator;
    std::unique_ptr<CourseSheetsFlow> sheets;
};

TEST(CourseSheetRules, CreateNeedsANameLeftAfterTrimming)
{
    // Blank covers more than spaces: a null string, tabs and line breaks, and the ideographic
    // space U+3000 all trim to nothing. One remaining character is enough, in any script.
    const struct
    {
        QString typed;
        bool creatable;
    } cases[] = {
        {QString(), false},          {s("   "), false},   {s("\n\t \r\n"), false}, {QString(QChar(0x3000)), false},
        {s("  Physics \n"), true},   {s("x"), true},      {s("物理"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isCreatableContainerName(c.typed), c.creatable) << c.typed.toStdString();
    EXPECT_EQ(containerDeletionFailure(s("Art History")), s("Couldn't delete “Art History”. Try again."));
}

TEST_F(CourseSheetsTest, ANewCourseIsListedByTheBackEndAndItsPageOpensInPlaceOfTheSearch)
{
    signedInWindow();
    searchingWithADetailOpen();

    // Cancel keeps what was typed until the prompt opens again.
    sheets->openNewCourse();
    sheets->setNewCourseSpaceName(s("Draft"));
    sheets->cancelNewCourse();
    EXPECT_FALSE(sheets->isCreatingCourseSpace());
    EXPECT_EQ(sheets->newCourseSpaceName(), s("Draft"));
    // The draft is cleared by opening, not by cancelling, which is why the name is read once on
    // each side of this call.
    sheets->openNewCourse();
    EXPECT_TRUE(sheets->isCreatingCourseSpace());
    EXPECT_EQ(sheets->newCourseSpaceName(), QString());

    sheets->setNewCourseSpaceName(s(" \n"));
    EXPECT_FALSE(sheets->canCreateCourse());
    // Called although canCreateCourse() is false, to show that createCourse() checks the name
    // itself and does not rely on a disabled button. The prompt stays open and no request goes
    // out.
    runCoro(sheets->createCourse());
    EXPECT_TRUE(sheets->isCreatingCourseSpace()) << "a blank name creates nothing";
    EXPECT_EQ(requestsTo("POST", "/v1/course-spaces"), 0);

    sheets->setNewCourseSpaceName(s("  Neuroscience "));
    ASSERT_TRUE(sheets->canCreateCourse());
    // The task is kept instead of being run at once. A QCoro task runs up to its first suspension
    // when called, so the next check sees the prompt while the creation is still under way.
    QCoro::Task<void> creating = sheets->createCourse();
    EXPECT_FALSE(sheets->isCreatingCourseSpace()) << "the prompt closes as Create is pressed";
    runCoro(std::move(creating));

    // Asks the server rather than the model, which proves that the trimmed name was sent: "
    // Neuroscience " arrives as "Neuroscience". A single entry also rules out a course from the
    // cancelled draft, and its id is the one the route must carry.
    const std::vector<RemoteCourseSpace> listed = runCoro(client().listCourseSpaces());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().name, s("Neuroscience"));
    EXPECT_EQ(shown().route, WorkbenchRoute::course(listed.front().id));
    EXPECT_EQ(shown().searchText, QString());
    EXPECT_TRUE(shown().path.isEmpty());
    EXPECT_EQ(shown().librarySelection, std::nullopt);
    EXPECT_EQ(banner(), std::nullopt);
}

TEST_F(CourseSheetsTest, AFailedCreationLeavesTheNavigationAloneWithTheModelsBanner)
{
    signedInWindow();
    const RemoteCourseSpace physics = course(s("Physics"));
    // Physics has to be listed in the model first, because a notebook for an unlisted course is
    // dropped before any request and the second failure below would never happen.
    runCoro(model->library().reloadCourseSpacesWithNotebooks());
    searchingWithADetailOpen();
    // A copy, since shown() returns a reference that would otherwise be compared with itself.
    const WorkbenchNavigation before = shown();
    const QByteArray refusal = R"({"error":"quota","message":"Too many courses"})";

    // Queued answers are keyed by the path with its /api prefix, while the paths given to
    // requestsTo() in these tests leave it out.
    backend.queueAnswer("POST", "/api/v1/course-spaces", StandInAnswer::json(500, refusal));
    sheets->openNewCourse();
    sheets->setNewCourseSpaceName(s("Biology"));
    runCoro(sheets->createCourse());
    EXPECT_FALSE(sheets->isCreatingCourseSpace());
    EXPECT_EQ(shown(), before);
    ASSERT_TRUE(banner());
    EXPECT_TRUE(banner()->startsWith(s("Unable to create course: "))) << banner()->toStdString();

    // Cleared by hand so that the banner found after the notebook's failure cannot be the one left
    // by the course's.
    ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
    backend.queueAnswer("POST", "/api/v1/notebooks", StandInAnswer::json(500, refusal));
    sheets->openNewNotebook(physics.id);
    sheets->setNewNotebookName(s("Optics"));
    runCoro(sheets->createNotebook());
    EXPECT_EQ(shown(), before);
    ASSERT_TRUE(banner());
    EXPECT_TRUE(banner()->startsWith(s("Unable to create notebook: "))) << banner()->toStdString();
}

TEST_F(CourseSheetsTest, ANewNotebookGoesIntoTheCourseTakenAtCreateAndOpens)
{
    signedInWindow();
    const RemoteCourseSpace physics = course(s("Physics"));
    const RemoteCourseSpace art = course(s("Art"));
    runCoro(model->library().reloadCourseSpacesWithNotebooks());
    // New notes point at Art while the prompt is opened for Physics, so a notebook filed by the
    // current note context would end up in the wrong course and be noticed.
    ModelTestAccess::state(model->notes()).courseSpaceID.set(art.id);
    searchingWithADetailOpen();

    // Cancel forgets the course; opening again starts empty.
    sheets->openNewNotebook(physics.id);
    sheets->setNewNotebookName(s("Draft"));
    sheets->cancelNewNotebook();
    EXPECT_EQ(sheets->libraryNewNotebookCourseID(), std::nullopt);
    sheets->openNewNotebook(physics.id);
    EXPECT_EQ(sheets->libraryNewNotebookCourseID(), physics.id);
    EXPECT_EQ(sheets->newNotebookName(), QString());
    EXPECT_FALSE(sheets->canCreateNotebook());

    sheets->setNewNotebookName(s(" Optics "));
    // The prompt's course id is already gone once this call returns, yet the notebook still has to
    // reach Physics: the id must be taken before the prompt closes.
    QCoro::Task<void> creating = sheets->createNotebook();
    EXPECT_EQ(sheets->libraryNewNotebookCourseID(), std::nullopt) << "the prompt closes as Create is pressed";
    runCoro(std::move(creating));

    // Made in the course the prompt was for, not the one new notes went to before.
    const std::vector<RemoteNotebook> physicsNotebooks = model->library().state().notebooksByCourse.get().value(physics.id);
    // Comparing the whole list shows both that " Optics " was trimmed and that the cancelled
    // "Draft" was never made. It also guards the front() below against an empty list.
    ASSERT_EQ(names(physicsNotebooks), QStringList{s("Optics")});
    EXPECT_EQ(shown().route, WorkbenchRoute::course(physics.id, physicsNotebooks.front().id));
    EXPECT_EQ(shown().searchText, QString());
    EXPECT_TRUE(shown().path.isEmpty());
    EXPECT_EQ(model->notes().state().courseSpaceID.get(), physics.id);

    // A course that is not listed gets nothing.
    backend.clearRequests();
    runCoro(sheets->createNotebookInCourse(s("Lost"), s("unlisted")));
    EXPECT_EQ(requestsTo("POST", "/v1/notebooks"), 0);
}

TEST_F(CourseSheetsTest, TheDeletionShowsOnlyWithContainerTrashAndSaysWhyItFailed)
{
    signedInWindow();
    const RemoteCourseSpace physics = course(s("Physics"));
    const RemoteNotebook optics = notebook(s("Optics"), physics.id);
    runCoro(model->library().reloadCourseSpacesWithNotebooks());

    sheets->askToDeleteContainer(LibraryContainerKind::notebook, optics.id, physics.id, s("Optics"));
    ASSERT_TRUE(sheets->libraryPendingContainerDeletion());
    // Two views of one request: the pending deletion is what was asked for, the presented one is
    // the same value filtered by whether the server supports container trash.
    EXPECT_EQ(sheets->presentedContainerDeletion(), sheets->libraryPendingContainerDeletion());
    ModelTestAccess::state(model->library()).supportsContainerTrash.set(false);
    EXPECT_EQ(sheets->presentedContainerDeletion(), std::nullopt);
    EXPECT_TRUE(sheets->libraryPendingContainerDeletion()) << "held back, not dropped";

    // Without container trash the model answers no without a word: the sheet's own text.
    const PendingContainerDeletion pending = *sheets->libraryPendingContainerDeletion();
    EXPECT_EQ(runCoro(sheets->deleteContainer(pending)), s("Couldn't delete “Optics”. Try again."));
    EXPECT_EQ(banner(), std::nullopt);

    // The server's reason is the sheet's, not the banner's...
    ModelTestAccess::state(model->library()).supportsContainerTrash.set(true);
    const QByteArray path = "/api/v1/notebooks/" + optics.id.toUtf8();
    const QByteArray active = R"({"code":"recording_active"})";
    const QString activeText = s("A recording in this notebook is still in progress. Stop it before deleting the notebook.");
    backend.queueAnswer("DELETE", path, StandInAnswer::json(409, active));
    EXPECT_EQ(runCoro(sheets->deleteContainer(pending)), activeText);
    EXPECT_EQ(banner(), std::nullopt);

    // ...unless the sheet went away while it ran.
    backend.queueAnswer("DELETE", path, StandInAnswer::json(409, active));
    // The outer optional tells whether the deletion has finished, the inner one holds its result,
    // where no value would mean no failure text. It is declared before the task that writes to it,
    // so it outlives that task.
    std::optional<std::optional<QString>> answer;
    // Started but not waited for, so that the sheet can be closed while the deletion is still
    // running. Awaiting it here would only repeat the case above.
    QCoro::Task<void> deleting = awaitInto(sheets->deleteContainer(pending), answer);
    sheets->closeContainerDeletion();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // The caller still receives the text; the banner gets it as well, since no sheet is left to
    // show it.
    EXPECT_EQ(*answer, activeText);
    EXPECT_EQ(banner(), activeText);
    EXPECT_EQ(sheets->libraryPendingContainerDeletion(), std::nullopt);
}

} // namespace
