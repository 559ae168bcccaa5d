// The main window's answers to the library's own changes, in a window of fakes: a notice
// that goes after its time unless a newer one came, the course choice sheet over the window
// while a course for new notes is needed (put off by Later, asked again once a choice was
// made), and the sidebar footer's Review that asks where a conflicted note is kept when its
// course is gone.
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "foundation/ManualDelayedCalls.h"
#include "kit/WorkbenchButton.h"
#include "library/CourseChoicePresentation.h"
#include "library/CourseChoiceSheet.h"
#include "library/LibraryFixtures.h"
#include "library/LibraryPresenter.h"
#include "library/RestoreDestinationSheet.h"
#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "shell/LibraryShellObservers.h"
#include "sidebar/SidebarColumn.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

using namespace WorkbenchWindowTest;
using namespace std::chrono_literals;

namespace {

namespace Fixtures = LibraryFixtures;

class LibraryShellView : public LoadedWindowTest
{
protected:
    void SetUp() override
    {
        LoadedWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window->flow().libraryObservers().setDelayedCalls(calls);
    }

    [[nodiscard]] WorkbenchLibraryState &library() { return ModelTestAccess::state(model().library()); }
    [[nodiscard]] std::optional<QString> notice() { return model().library().state().libraryNotice.get(); }

    void needCourseChoice(bool needed)
    {
        ModelTestAccess::state(model().notes()).needsCourseChoice.set(needed);
        settle();
    }

    [[nodiscard]] CourseChoiceSheet *choiceSheet() const { return window->courseChoice().sheet(); }
    [[nodiscard]] bool choiceShown() const { return choiceSheet() && choiceSheet()->isVisible(); }
    [[nodiscard]] bool deferred() const { return window->presentations().libraryCourseChoiceDeferred; }

    ManualDelayedCalls calls;
};

TEST_F(LibraryShellView, ANoticeGoesAfterItsTimeUnlessANewerOneCame)
{
    const QString moved = s("The notebook and its 0 notes and 0 recordings moved to Recently Deleted. You can "
                            "restore them for 30 days.");
    library().postLibraryNotice(moved);
    calls.advance(LibraryShellObservers::noticeDuration - 1ms);
    EXPECT_EQ(notice(), moved);
    calls.advance(1ms);
    EXPECT_EQ(notice(), std::nullopt);

    // The same text posted again within the time is a new notice with a time of its own.
    library().postLibraryNotice(moved);
    calls.advance(4s);
    library().postLibraryNotice(moved);
    calls.advance(4s);
    EXPECT_EQ(notice(), moved) << "the first presentation was called off";
    calls.advance(2s);
    EXPECT_EQ(notice(), std::nullopt);

    // Another text: only its own time counts.
    library().postLibraryNotice(moved);
    calls.advance(5s);
    library().postLibraryNotice(s("“Week 3” is back."));
    calls.advance(5s);
    EXPECT_EQ(notice(), s("“Week 3” is back."));
    calls.advance(1s);
    EXPECT_EQ(notice(), std::nullopt);

    // A notice the user closed stays closed, and a later one still gets its time.
    library().postLibraryNotice(moved);
    model().library().dismissLibraryNotice();
    calls.advance(3s);
    library().postLibraryNotice(s("“Week 4” is back."));
    calls.advance(3s);
    EXPECT_EQ(notice(), s("“Week 4” is back."));
}

TEST_F(LibraryShellView, TheCourseChoiceShowsOverTheWindowUntilPutOffAndAsksAgainAfterAChoice)
{
    library().courseSpaces.set({Fixtures::course("bio", "Biology")});
    needCourseChoice(true);
    ASSERT_TRUE(waitUntil([&] { return choiceShown(); }));
    EXPECT_EQ(choiceSheet()->parentWidget(), window.get());
    EXPECT_TRUE(window->isModalPresented());
    for (const Appearance appearance : appearances)
        shoot(s("main-window-course-choice"), appearance, choiceSheet());

    // Escape is Later: the sheet goes and stays away while the choice is still needed.
    QTest::keyClick(choiceSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return choiceSheet() == nullptr; }));
    EXPECT_TRUE(deferred());
    EXPECT_FALSE(window->isModalPresented());
    library().courseSpaces.set({Fixtures::course("bio", "Biology"), Fixtures::course("chem", "Chemistry")});
    settle();
    EXPECT_EQ(choiceSheet(), nullptr);

    // A course was opened meanwhile: Later is forgotten, and the next loss asks again.
    needCourseChoice(false);
    EXPECT_FALSE(deferred());
    needCourseChoice(true);
    ASSERT_TRUE(waitUntil([&] { return choiceShown(); }));
    EXPECT_EQ(choiceSheet()->coursePicker()->count(), 2) << "with the courses listed now";

    // The list follows the model while the sheet is up.
    library().courseSpaces.set({Fixtures::course("chem", "Chemistry")});
    settle();
    EXPECT_EQ(choiceSheet()->selection(), s("chem"));

    // A recording, a restore request or a container deletion keeps it back, without
    // putting it off.
    ModelTestAccess::session(model().live()).isRecording.set(true);
    settle();
    EXPECT_EQ(choiceSheet(), nullptr);
    ModelTestAccess::session(model().live()).isRecording.set(false);
    settle();
    ASSERT_TRUE(waitUntil([&] { return choiceShown(); }));
    WorkbenchPresentations presentations = window->presentations();
    presentations.libraryRestoreRequest = true;
    window->setPresentations(presentations);
    settle();
    EXPECT_EQ(choiceSheet(), nullptr);
    presentations.libraryRestoreRequest = false;
    window->setPresentations(presentations);
    settle();
    EXPECT_TRUE(waitUntil([&] { return choiceShown(); }));
    EXPECT_FALSE(deferred());
}

TEST_F(LibraryShellView, ADismissalByOtherMeansPutsTheChoiceOffOnlyWhileItIsNeededAndNothingRecords)
{
    const struct
    {
        const char *what;
        bool needed;
        bool recording;
        bool putOff;
    } cases[] = {
        {"needed, nothing recording", true, false, true},
        {"needed while recording", true, true, false},
        {"no longer needed", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        window->flow().setCourseChoiceDeferred(false);
        ModelTestAccess::state(model().notes()).needsCourseChoice.set(c.needed);
        ModelTestAccess::session(model().live()).isRecording.set(c.recording);
        window->flow().courseChoiceDismissed();
        EXPECT_EQ(deferred(), c.putOff);
    }

    // The window system's close of the sheet is such a dismissal.
    ModelTestAccess::session(model().live()).isRecording.set(false);
    window->flow().setCourseChoiceDeferred(false);
    needCourseChoice(true);
    ASSERT_TRUE(waitUntil([&] { return choiceShown(); }));
    choiceSheet()->close();
    EXPECT_TRUE(deferred());
    EXPECT_TRUE(waitUntil([&] { return choiceSheet() == nullptr; }));
}

TEST_F(LibraryShellView, ReviewAsksWhereToKeepANoteWhoseCourseIsGoneAndReviewsAnyOtherConflict)
{
    NoteConflictSnapshot orphan;
    orphan.id = s("conflict-1");
    orphan.noteId = s("n1");
    orphan.local.id = s("n1");
    orphan.local.title = s("Membranes");
    orphan.reason = NoteConflictReason::containerTrashed;
    NoteConflictSnapshot edited = orphan;
    edited.id = s("conflict-2");
    edited.reason = NoteConflictReason::revisionMismatch;

    auto *review = window->sidebarColumn()->findChild<QAbstractButton *>(s("mac-note-conflicts-review"));
    ASSERT_NE(review, nullptr);
    ModelTestAccess::state(model().notes()).noteConflicts.set({orphan, edited});
    settle();
    ASSERT_TRUE(waitUntil([&] { return review->isVisible(); }));
    QTest::mouseClick(review, Qt::LeftButton);
    ASSERT_TRUE(window->libraryPresenter().restoreRequest());
    RestoreDestinationSheet *sheet = window->libraryPresenter().restoreSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->confirmButton()->text(), s("Keep Here"));
    EXPECT_EQ(window->notePresentations().noteConflictPresented, std::nullopt);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !window->presentations().libraryRestoreRequest; }));

    ModelTestAccess::state(model().notes()).noteConflicts.set({edited, orphan});
    settle();
    QTest::mouseClick(review, Qt::LeftButton);
    EXPECT_EQ(window->libraryPresenter().restoreRequest(), std::nullopt);
    EXPECT_EQ(window->notePresentations().noteConflictPresented, edited);
}

} // namespace
