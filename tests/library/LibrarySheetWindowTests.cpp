// The library's sheets as the main window presents them, signed in at the stand-in back end
// with a small library: a course deleted by typing its name and pressing Delete, with the
// server's refusal kept inside the sheet; a recording and a note whose course is in Recently
// Deleted restored into a course picked in the destination sheet, or into a course made there;
// a course and a notebook made through the New Course and New Notebook prompts. With
// screenshots of the sheets and prompts over the window.
#include "captions/LiveCaptionsTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "kit/WorkbenchButton.h"
#include "library/ContainerNamePrompt.h"
#include "library/CourseChoicePresentation.h"
#include "library/CourseChoiceSheet.h"
#include "library/CourseDeletionSheet.h"
#include "library/LibraryConfirmationDialog.h"
#include "library/LibraryPresenter.h"
#include "library/LibraryTrashTexts.h"
#include "library/RecentlyDeletedActions.h"
#include "library/RecentlyDeletedPage.h"
#include "library/RestoreDestinationSheet.h"
#include "library/TrashedListModel.h"
#include "library/TrashedRowsView.h"
#include "library/WorkbenchLibraryState.h"
#include "model/LibraryContainerReference.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "shell/CourseSheetsFlow.h"
#include "standin/StandInLibrarySeed.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/ScreenshotStage.h"
#include "workbench/WorkbenchNavigator.h"
#include "workspace/WorkbenchBannerState.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

using WorkbenchWindowTest::s;
namespace Seed = StandInLibrarySeed;

class LibrarySheetWindow : public LiveCaptionsTest::LiveCaptionsWindowTest
{
protected:
    QUrl apiBaseURL() const override { return backend.apiBaseURL(); }

    // Three courses of two notebooks, with a few recordings and notes in each.
    virtual Seed::Counts counts() const { return {3, 2, 6, 6}; }

    // The order matters: the base window comes up first, the library is seeded before signing in
    // so that the first listing already finds it, and the test body starts only once everything
    // seeded has reached the model.
    void SetUp() override
    {
        LiveCaptionsWindowTest::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function, so it has to be
        // asked for here before going on with a window that may not exist.
        if (HasFatalFailure())
            return;
        // Read once into a local and captured by value, so the seeding on the server thread and
        // the waits below work from the same numbers. SetUp runs after construction, so a derived
        // fixture's counts() is the one called.
        const Seed::Counts seeded = counts();
        backend.onServerThread(
            [seeded](StandInServer &, StandInState &state) { Seed::seed(state, s("user-1"), seeded); });
        ASSERT_TRUE(waitUntil([&] { return window->hasCompletedInitialLoad(); }));
        signIn();
        ASSERT_FALSE(HasFatalFailure());
        // Recordings, notes, courses and notebooks have to arrive together before a test can rely
        // on them. The notebook map has one entry per course, so with {3, 2, 6, 6} its size is 3,
        // not 6. Container trash support is awaited too, because the deletion sheet is shown only
        // while it is set.
        ASSERT_TRUE(waitUntil([&] {
            const WorkbenchLibraryState &library = model().library().state();
            return model().recordings().state().recordings.get().size() == size_t(seeded.recordings)
                   && model().notes().state().notes.get().size() == size_t(seeded.notes)
                   && library.courseSpaces.get().size() == size_t(seeded.courses)
                   && library.notebooksByCourse.get().size() == seeded.courses
                   && library.supportsContainerTrash.get();
        }));
    }

    // The presenter gives the sheets and prompts as widgets, while sheets() gives the requests
    // behind them. The two can differ: a pending deletion can exist with no sheet on screen, so
    // tests check both sides.
    [[nodiscard]] LibraryPresenter &presenter() { return window->libraryPresenter(); }
    [[nodiscard]] CourseSheetsFlow &sheets() { return window->flow().courseSheets(); }

    // Looks only at the model's current courses, so a course in Recently Deleted counts as not
    // listed.
    [[nodiscard]] bool listsCourse(const QString &id)
    {
        const std::vector<RemoteCourseSpace> &courses = model().library().state().courseSpaces.get();
        return std::any_of(courses.begin(), courses.end(), [&](const RemoteCourseSpace &c) { return c.id == id; });
    }

    // Returns a copy, so the result stays valid when a later sync replaces the list it came from.
    // Callers name the type, as in find<Note>(...), because Item can't be deduced when a lambda is
    // passed for the std::function parameter.
    template <typename Item>
    [[nodiscard]] static std::optional<Item> find(const std::vector<Item> &items,
                                                  const std::function<bool(const Item &)> &matches)
    {
        const auto found = std::find_if(items.begin(), items.end(), matches);
        return found == items.end() ? std::nullopt : std::optional<Item>(*found);
    }

    // Moves the course to Recently Deleted through the model, as its deletion sheet would.
    void trashCourse(int course)
    {
        ASSERT_TRUE(runCoro(model().library().trashContainer({LibraryContainerKind::courseSpace, Seed::courseID(course)})));
        // Checked without waiting: the model has to drop the course from its list by the time the
        // coroutine finishes. The trash lists get no such promise here, so tests wait for those
        // separately.
        ASSERT_FALSE(listsCourse(Seed::courseID(course)));
    }

    // Empty until the model's trash list holds the recording, so callers wait for a value before
    // dereferencing it.
    [[nodiscard]] std::optional<Recording> trashedRecording(const QString &id)
    {
        return find<Recording>(model().library().state().trashedRecordings.get(),
                               [&](const Recording &r) { return r.id == id; });
    }

    // The course and notebook the stand-in files the recording under.
    [[nodiscard]] std::pair<QString, std::optional<QString>> placeHeldByStandIn(const QString &recordingID)
    {
        // The lambda fills this local by reference on the server thread, which relies on
        // onServerThread having run it before returning.
        std::pair<QString, std::optional<QString>> place;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            if (const RecordingState::Stored *stored = state.recordings.find(s("user-1"), recordingID))
                place = {stored->record.courseSpaceId.value_or(QString()), stored->record.notebookId};
        });
        return place;
    }

    // Moves a combo box's choice with the arrow keys, as a user would, to the entry `text`.
    static void pick(QComboBox *combo, const QString &text)
    {
        const int index = combo->findText(text);
        // findText returns -1 for a missing entry. Without this check the loop below would aim for
        // an index that the arrow keys can't reach.
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setFocus();
        // The index is read again after each key press, so the direction follows where the box
        // really is: from entry 0 to entry 2 takes two Downs, from 2 to 0 two Ups. Each step fires
        // the box's own change signals, as it would for a user.
        while (combo->currentIndex() != index)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    }

    // Gives an empty string for an id that is not in the list.
    [[nodiscard]] static QString courseName(const QString &id, const std::vector<RemoteCourseSpace> &courses)
    {
        const auto found = std::find_if(courses.begin(), courses.end(), [&](const RemoteCourseSpace &c) { return c.id == id; });
        return found == courses.end() ? QString() : found->name;
    }
};

// One course only: trashing it leaves no other to restore into.
class OneCourseSheetWindow : public LibrarySheetWindow
{
protected:
    // One course of two notebooks, with two recordings and two notes.
    Seed::Counts counts() const override { return {1, 2, 2, 2}; }
};

// Follows one deletion request from asking to completion. The request lives in the flow and the
// presenter shows a sheet for it. The sheet goes and comes back with the server's support for
// container trash, survives a refused attempt with its text intact, and closes only when a second
// attempt succeeds.
TEST_F(LibrarySheetWindow, ACourseIsDeletedByTypingItsNameAndARefusalStaysInTheSheet)
{
    const QString id = Seed::courseID(0);
    const QString name = Seed::courseName(0);
    // Taken before anything is deleted, because the lists it counts from lose these items
    // afterwards. It is compared first with what the request holds and later with what the
    // finished deletion reports.
    const LibraryCounts counts = libraryCounts(id, std::nullopt, model().recordings().state().recordings.get(),
                                               model().notes().state().notes.get(), model().library().state().notebooksByCourse.get());
    ASSERT_EQ(counts.notebooks, 2);
    // The course's "Delete…" counts what goes with it.
    sheets().askToDeleteContainer(LibraryContainerKind::courseSpace, id, id, name);
    ASSERT_TRUE(sheets().libraryPendingContainerDeletion());
    EXPECT_EQ(sheets().libraryPendingContainerDeletion()->counts, counts);
    CourseDeletionSheet *sheet = presenter().deletionSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet object exists as soon as the request is made, but it becomes visible only once
    // events have run, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_TRUE(window->presentations().libraryPendingContainerDeletion);
    EXPECT_TRUE(window->isModalPresented());

    // Only where the server keeps deleted containers is the deletion offered; it waits meanwhile.
    ModelTestAccess::state(model().library()).supportsContainerTrash.set(false);
    // Dropping the support flag takes the sheet down but leaves the request pending, which is what
    // brings a sheet back when the flag returns.
    EXPECT_TRUE(waitUntil([&] { return presenter().deletionSheet() == nullptr; }));
    EXPECT_TRUE(sheets().libraryPendingContainerDeletion().has_value());
    ModelTestAccess::state(model().library()).supportsContainerTrash.set(true);
    ASSERT_TRUE(waitUntil([&] { return presenter().deletionSheet() && presenter().deletionSheet()->isVisible(); }));
    // The earlier pointer belongs to the sheet that was taken down, so the pointer has to be
    // fetched again before any further use.
    sheet = presenter().deletionSheet();

    QTest::keyClicks(sheet->nameField(), s("Wrong course"));
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    // keyClicks adds to what the field already holds, so the wrong name has to be cleared before
    // the right one is typed.
    sheet->nameField()->clear();
    QTest::keyClicks(sheet->nameField(), s("  ") + name + s(" "));
    EXPECT_TRUE(sheet->confirmButton()->isEnabled()) << "spaces around the name do not count";
    for (const Appearance appearance : appearances)
        shoot(s("library-window-course-deletion-sheet"), appearance, sheet);

    // The server refuses: its reason shows in the sheet, which stays open with the name kept.
    backend.queueAnswer("DELETE", "/api/v1/course-spaces/" + id.toUtf8(),
                        StandInAnswer::json(409, R"({"code":"recording_active"})"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // Both conditions are needed: isWorking() is also false before the request has started, so on
    // its own it would not show that the refusal has arrived.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isWorking() && sheet->failureRow()->isVisible(); }));
    // The refusal carries only a code, recording_active, so this sentence is put together on the
    // app's side.
    EXPECT_EQ(sheet->failureLabel()->text(),
              s("A recording in this course is still in progress. Stop it before deleting the course."));
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt) << "the failure is the sheet's, not the banner's";
    // The same pointer as before the click: the sheet was kept, not closed and built anew, which
    // is why the typed name is still there.
    EXPECT_EQ(presenter().deletionSheet(), sheet);
    EXPECT_TRUE(listsCourse(id));
    // Trimmed because the name was typed with two spaces before it and one after.
    EXPECT_EQ(sheet->nameField()->text().trimmed(), name);

    // Pressed again it goes through: the course and what it holds move, the notice says so.
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return presenter().deletionSheet() == nullptr; }));
    EXPECT_FALSE(listsCourse(id));
    const std::vector<RemoteTrashedContainer> &trashed = model().library().state().trashedContainers.get();
    EXPECT_TRUE(std::any_of(trashed.begin(), trashed.end(), [&](const RemoteTrashedContainer &c) { return c.id == id; }));
    const std::optional<RemoteTrashGroupResult> group = model().library().state().lastTrashedGroup.get();
    ASSERT_TRUE(group);
    // The counts reported for the trashed group have to agree with those worked out from the local
    // lists before the deletion, since the user was shown the local ones and the notice uses the
    // reported ones.
    EXPECT_EQ(group->counts.notebooks, counts.notebooks);
    EXPECT_EQ(group->counts.recordings, counts.recordings);
    EXPECT_EQ(group->counts.notes, counts.notes);
    EXPECT_EQ(model().library().state().libraryNotice.get(),
              trashedGroupNotice(LibraryContainerKind::courseSpace, group->counts));
    // Its notes went with it, on this device too once the sync pulled the change.
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<Note> &notes = model().notes().state().notes.get();
        return std::none_of(notes.begin(), notes.end(), [&](const Note &n) { return n.courseSpaceId == id; });
    }));
    EXPECT_EQ(sheets().libraryPendingContainerDeletion(), std::nullopt);
    // The request is already gone at this point; the window's presentation flag may follow a
    // little later, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return !window->presentations().libraryPendingContainerDeletion; }));
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
}

// Drives both prompts by keyboard and mouse. Each has to hold back confirmation until a real name
// is typed, make the item on the server, close, and move the window to what was made. The notebook
// half depends on the course made in the first half.
TEST_F(LibrarySheetWindow, TheNewCourseAndNewNotebookPromptsMakeWhatIsTypedAndOpenIt)
{
    // "New Course": a window-modal prompt named for a screen reader, its field holding the
    // keyboard; Create waits for a name and Return makes the course.
    sheets().openNewCourse();
    ContainerNamePrompt *prompt = presenter().newCoursePrompt();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(waitUntil([&] { return prompt->isVisible() && prompt->nameField()->hasFocus(); }));
    EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
    EXPECT_EQ(prompt->accessibleName(), s("New Course"));
    EXPECT_EQ(prompt->nameField()->placeholderText(), s("Course name"));
    EXPECT_EQ(prompt->nameField()->accessibleName(), s("Course name"));
    EXPECT_EQ(prompt->confirmButton()->text(), s("Create"));
    EXPECT_EQ(prompt->cancelButton()->text(), s("Cancel"));
    EXPECT_TRUE(window->presentations().isCreatingCourseSpace);
    EXPECT_TRUE(window->isModalPresented());
    EXPECT_FALSE(prompt->confirmButton()->isEnabled());
    for (const Appearance appearance : appearances)
        shoot(s("library-window-new-course-prompt-empty"), appearance, prompt);
    // Spaces alone do not count as a name, so Create stays disabled and Return has nothing to
    // confirm.
    QTest::keyClicks(prompt->nameField(), s("   "));
    EXPECT_FALSE(prompt->confirmButton()->isEnabled());
    QTest::keyClick(prompt->nameField(), Qt::Key_Return);
    EXPECT_EQ(presenter().newCoursePrompt(), prompt) << "Return does nothing while Create is disabled";
    QTest::keyClicks(prompt->nameField(), s("Neuroscience"));
    // The flow keeps the text exactly as typed, including the three spaces from the step before.
    // The trimming happens on the way to creation: the course looked for below is "Neuroscience"
    // without them.
    EXPECT_EQ(sheets().newCourseSpaceName(), s("   Neuroscience"));
    EXPECT_TRUE(prompt->confirmButton()->isEnabled());
    for (const Appearance appearance : appearances)
        shoot(s("library-window-new-course-prompt"), appearance, prompt);

    QTest::keyClick(prompt->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return presenter().newCoursePrompt() == nullptr; }));
    std::optional<RemoteCourseSpace> made;
    // The new course's id is not known in advance, so it is found by name first, and only then can
    // the route be compared with it. Listing and navigation may come in separate turns of the
    // event loop, so both are awaited together.
    ASSERT_TRUE(waitUntil([&] {
        for (const RemoteCourseSpace &c : model().library().state().courseSpaces.get())
            if (c.name == s("Neuroscience"))
                made = c;
        return made && window->navigation().navigation().route == WorkbenchRoute::course(made->id);
    }));
    EXPECT_FALSE(window->presentations().isCreatingCourseSpace);

    // Escape closes the prompt and makes nothing.
    sheets().openNewCourse();
    // Opening again gives a prompt of its own; the pointer from the first one must not be reused
    // after it closed.
    prompt = presenter().newCoursePrompt();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(waitUntil([&] { return prompt->isVisible(); }));
    QTest::keyClicks(prompt->nameField(), s("Draft"));
    QTest::keyClick(prompt->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return presenter().newCoursePrompt() == nullptr; }));
    EXPECT_FALSE(sheets().isCreatingCourseSpace());
    // Three seeded courses and "Neuroscience" make four; a course made from "Draft" would have
    // made five.
    EXPECT_EQ(model().library().state().courseSpaces.get().size(), 4u);

    // "New Notebook" for the new course: made there and opened.
    sheets().openNewNotebook(made->id);
    ContainerNamePrompt *notebookPrompt = presenter().newNotebookPrompt();
    ASSERT_NE(notebookPrompt, nullptr);
    ASSERT_TRUE(waitUntil([&] { return notebookPrompt->isVisible() && notebookPrompt->nameField()->hasFocus(); }));
    EXPECT_EQ(notebookPrompt->accessibleName(), s("New Notebook"));
    EXPECT_EQ(notebookPrompt->nameField()->placeholderText(), s("Notebook name"));
    EXPECT_TRUE(window->presentations().libraryNewNotebookCourseID);
    QTest::keyClicks(notebookPrompt->nameField(), s("Week 1"));
    for (const Appearance appearance : appearances)
        shoot(s("library-window-new-notebook-prompt"), appearance, notebookPrompt);
    QTest::mouseClick(notebookPrompt->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return presenter().newNotebookPrompt() == nullptr; }));
    // The course was just made and had no notebooks, so exactly one is expected and the route has
    // to carry its id. The size is checked before front(), since value() gives an empty list for a
    // course without an entry.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QString> &notebookID = window->navigation().navigation().route.notebookID();
        const std::vector<RemoteNotebook> notebooks = model().library().state().notebooksByCourse.get().value(made->id);
        return notebooks.size() == 1 && notebookID == notebooks.front().id;
    }));
    EXPECT_FALSE(window->presentations().libraryNewNotebookCourseID);
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
}

TEST_F(LibrarySheetWindow, ARecordingWhoseCourseIsDeletedIsRestoredIntoAnotherCourseAndNotebook)
{
    const QString recordingID = Seed::recordingID(0);
    const std::optional<Recording> shown = find<Recording>(model().recordings().state().recordings.get(),
                                                           [&](const Recording &r) { return r.id == recordingID; });
    ASSERT_TRUE(shown);
    // The test rests on this recording belonging to course 0; otherwise trashing that course would
    // not take it along.
    ASSERT_EQ(shown->courseSpaceId, Seed::courseID(0));
    trashCourse(0);
    ASSERT_TRUE(waitUntil([&] { return trashedRecording(recordingID).has_value(); }));

    runCoro(presenter().restoreRecordingFromTrash(*trashedRecording(recordingID)));
    // The restore coroutine ends with the sheet up and does not wait for the user's choice, so the
    // sheet can be examined straight after it.
    RestoreDestinationSheet *sheet = presenter().restoreSheet();
    ASSERT_NE(sheet, nullptr) << "its course is in Recently Deleted: the user picks another place";
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_TRUE(sheet->windowTitle().startsWith(s("Restore the recording from "))) << sheet->windowTitle().toStdString();
    EXPECT_TRUE(window->presentations().libraryRestoreRequest);
    EXPECT_EQ(sheet->notebookPicker()->itemText(0), s("No notebook"));
    EXPECT_EQ(sheet->confirmButton()->text(), s("Restore"));

    // The other course of the two left, and its second notebook.
    const std::vector<RemoteCourseSpace> courses = model().library().state().courseSpaces.get();
    // Three were seeded and one was trashed. The list is a copy, so target and the names stay
    // valid while the restore changes the model.
    ASSERT_EQ(courses.size(), 2u);
    const QString target = courses.back().id;
    pick(sheet->coursePicker(), courses.back().name);
    // The course has to be settled before a notebook is picked, because the notebook picker offers
    // the notebooks of the chosen course.
    ASSERT_EQ(sheet->courseID(), target);
    const std::vector<RemoteNotebook> notebooks = model().library().state().notebooksByCourse.get().value(target);
    ASSERT_EQ(notebooks.size(), 2u);
    pick(sheet->notebookPicker(), notebooks.back().name);
    ASSERT_EQ(sheet->notebookID(), notebooks.back().id);
    for (const Appearance appearance : appearances)
        shoot(s("library-window-restore-destination-sheet"), appearance, sheet);

    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return presenter().restoreSheet() == nullptr; }));
    EXPECT_EQ(presenter().restoreRequest(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return !window->presentations().libraryRestoreRequest; }));
    // Looked up without a wait: by the time the sheet has closed, the model's lists must already
    // show the recording back.
    const std::optional<Recording> restored = find<Recording>(
        model().recordings().state().recordings.get(), [&](const Recording &r) { return r.id == recordingID; });
    ASSERT_TRUE(restored) << "back in the library";
    EXPECT_EQ(restored->courseSpaceId, target);
    EXPECT_EQ(restored->notebookId, notebooks.back().id);
    EXPECT_FALSE(trashedRecording(recordingID).has_value());
    EXPECT_EQ(placeHeldByStandIn(recordingID), std::make_pair(target, std::optional<QString>(notebooks.back().id)));
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
}

// With the only course trashed, the sheet starts with its create row in place of the pickers.
// Making a course there switches it to the pickers with that course chosen, after which the
// restore goes the usual way.
TEST_F(OneCourseSheetWindow, WithNoOtherCourseTheSheetMakesOneAndRestoresIntoIt)
{
    const QString recordingID = Seed::recordingID(0);
    trashCourse(0);
    ASSERT_TRUE(waitUntil([&] { return trashedRecording(recordingID).has_value(); }));
    runCoro(presenter().restoreRecordingFromTrash(*trashedRecording(recordingID)));
    RestoreDestinationSheet *sheet = presenter().restoreSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible() && sheet->createRow()->isVisible(); }));
    EXPECT_FALSE(sheet->pickers()->isVisible());
    // There is no course to restore into yet, so confirming has to wait until one has been made.
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());

    QTest::keyClicks(sheet->courseNameField(), s("Organic Chemistry"));
    QTest::mouseClick(sheet->newCourseButton(), Qt::LeftButton);
    // The new course reaches the sheet through the model's list, and the picker takes it.
    ASSERT_TRUE(waitUntil([&] { return sheet->pickers()->isVisible() && !sheet->isWorking(); }));
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    const std::vector<RemoteCourseSpace> &courses = model().library().state().courseSpaces.get();
    // The seeded course is in Recently Deleted and not in this list, so the course just made is
    // the only entry.
    ASSERT_EQ(courses.size(), 1u);
    EXPECT_EQ(courses.front().name, s("Organic Chemistry"));
    EXPECT_EQ(sheet->courseID(), courses.front().id);
    EXPECT_EQ(sheet->coursePicker()->currentText(), s("Organic Chemistry"));
    EXPECT_FALSE(sheet->failureRow()->isVisible());
    // A copy of the id, because courses refers to the model's live list, which the restore may
    // replace.
    const QString made = courses.front().id;

    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return presenter().restoreSheet() == nullptr; }));
    const std::optional<Recording> restored = find<Recording>(
        model().recordings().state().recordings.get(), [&](const Recording &r) { return r.id == recordingID; });
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->courseSpaceId, made);
    EXPECT_EQ(restored->notebookId, std::nullopt) << "\"No notebook\" was the choice";
    EXPECT_EQ(placeHeldByStandIn(recordingID).first, made);
}

// Covers the fallback message: a restore that fails without a reason of its own still has to tell
// the user something, and in the banner, since no sheet is open.
TEST_F(LibrarySheetWindow, ANoteRestoreThatFailsWithoutAWordOfItsOwnSaysSoPlainly)
{
    // A row of a note this computer no longer holds: the store restores nothing.
    std::optional<Note> gone = find<Note>(
        model().notes().state().notes.get(), [](const Note &n) { return n.courseSpaceId == Seed::courseID(1); });
    ASSERT_TRUE(gone);
    // Only the id of this local copy changes. Its course stays listed, so the restore has no
    // reason to ask for another destination and fails on the unknown note alone.
    gone->id = s("note-not-on-this-computer");
    runCoro(presenter().restoreNoteFromTrash(*gone));
    EXPECT_EQ(model().account().banner().bannerError.get(), s("Unable to restore the note."));
    EXPECT_EQ(presenter().restoreSheet(), nullptr);
}

// Unlike a recording, a note restored without a picked notebook still lands in one: the sheet
// offers "Most recent notebook" as its default, and the model works out which notebook that is.
TEST_F(LibrarySheetWindow, ANoteWhoseCourseIsDeletedIsRestoredIntoTheMostRecentNotebookOfAnother)
{
    const std::optional<Note> note = find<Note>(
        model().notes().state().notes.get(), [](const Note &n) { return n.courseSpaceId == Seed::courseID(0); });
    ASSERT_TRUE(note);
    const QString noteID = note->id;
    // The note went to Recently Deleted on its own, then its course followed.
    runCoro(model().notes().deleteNote(*note));
    // The note has to be deleted before this, while its course is still listed, so that it enters
    // Recently Deleted by itself and not as part of the course.
    trashCourse(0);
    std::optional<Note> trashed;
    ASSERT_TRUE(waitUntil([&] {
        // Kept in the outer variable, so the value restored below is the very one that ended the
        // wait.
        trashed = find<Note>(model().notes().state().trashedNotes.get(), [&](const Note &n) { return n.id == noteID; });
        return trashed.has_value();
    }));

    runCoro(presenter().restoreNoteFromTrash(*trashed));
    RestoreDestinationSheet *sheet = presenter().restoreSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->notebookPicker()->currentText(), s("Most recent notebook"));

    const std::vector<RemoteCourseSpace> courses = model().library().state().courseSpaces.get();
    const QString target = courses.back().id;
    pick(sheet->coursePicker(), courseName(target, courses));
    ASSERT_EQ(sheet->courseID(), target);
    // No id here stands for "Most recent notebook"; the actual notebook is settled later, during
    // the restore.
    EXPECT_EQ(sheet->notebookID(), std::nullopt);
    // Asked before the restore, so that the note's own arrival can't influence which notebook
    // counts as the most recent.
    const std::optional<QString> mostRecent = model().library().notebookForRestore(target, std::nullopt);
    ASSERT_TRUE(mostRecent);

    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return presenter().restoreSheet() == nullptr; }));
    const std::optional<Note> restored
        = find<Note>(model().notes().state().notes.get(), [&](const Note &n) { return n.id == noteID; });
    ASSERT_TRUE(restored) << "back among the notes";
    EXPECT_EQ(restored->courseSpaceId, target);
    // The note carries an actual notebook id, while a recording restored with the default choice
    // is left without one.
    EXPECT_EQ(restored->notebookId, *mostRecent);
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
}

// Covers two outcomes when a notebook's parent course is trashed. If the refusal names a group
// that the trash lists do not hold, the banner gives advice; if the course is listed, a prompt
// offers to restore it instead.
TEST_F(LibrarySheetWindow, ANotebookWhoseCourseIsInRecentlyDeletedOffersTheCourseOrSaysToRestoreItFirst)
{
    const QString notebookID = Seed::notebookID(0, 0);
    // The notebook is trashed before its course, so the two enter Recently Deleted as separate
    // entries. That is why restoring the course at the end does not bring the notebook back.
    ASSERT_TRUE(runCoro(model().library().trashContainer({LibraryContainerKind::notebook, notebookID})));
    trashCourse(0);
    const auto trashedEntry = [&](const QString &id) {
        return find<RemoteTrashedContainer>(model().library().state().trashedContainers.get(),
                                            [&](const RemoteTrashedContainer &c) { return c.id == id; });
    };
    std::optional<RemoteTrashedContainer> notebook;
    std::optional<RemoteTrashedContainer> course;
    // Both entries are needed before going on: the notebook is what gets restored, and the course
    // supplies the name expected on the prompt's button.
    ASSERT_TRUE(waitUntil([&] {
        notebook = trashedEntry(notebookID);
        course = trashedEntry(Seed::courseID(0));
        return notebook && course;
    }));

    // A parent the lists do not hold: the banner says what to do.
    backend.queueAnswer("POST", "/api/v1/notebooks/" + notebookID.toUtf8() + "/restore",
                        StandInAnswer::json(409, R"({"error":"parent_trashed","parentGroupId":"tg_unlisted"})"));
    // This attempt meets the queued refusal, whose group id tg_unlisted matches nothing in the
    // lists, so there is no course to offer and no prompt appears.
    runCoro(presenter().restoreContainerFromTrash(*notebook));
    EXPECT_EQ(model().account().banner().bannerError.get(), s("Its course is in Recently Deleted. Restore the course first."));
    EXPECT_EQ(presenter().parentRestorePrompt(), std::nullopt);

    // The listed course: the notebook's "Restore" in Recently Deleted asks to restore the
    // course instead, and going ahead does.
    ModelTestAccess::banner(model().account()).bannerError.set(std::nullopt);
    // The second attempt goes through the page's own row, so the window has to be showing Recently
    // Deleted first.
    WorkbenchNavigation trash;
    trash.route = WorkbenchRoute::recentlyDeleted();
    window->navigation().setNavigation(trash);
    auto *page = qobject_cast<RecentlyDeletedPage *>(window->routePage(WorkbenchRoute::Kind::recentlyDeleted));
    ASSERT_NE(page, nullptr);
    std::optional<int> row;
    // The page is refreshed on each try, because the row can be found only once the list model has
    // taken in the trashed notebook.
    ASSERT_TRUE(waitUntil([&] {
        page->refreshNow();
        row = page->listModel().rowOfKey(s("trashed-container-") + notebookID);
        return row.has_value();
    }));
    page->rows()->pressControl(*row, TrashedRowsView::Control::Kind::restore);
    RecentlyDeletedActions &actions = window->recentlyDeletedActions();
    ASSERT_TRUE(waitUntil([&] { return actions.parentRestoreDialog() && actions.parentRestoreDialog()->isVisible(); }));
    ConfirmationDialog &prompt = *actions.parentRestoreDialog();
    EXPECT_EQ(presenter().parentRestorePrompt()->id, Seed::courseID(0));
    EXPECT_TRUE(window->presentations().libraryParentRestorePrompt);
    EXPECT_EQ(prompt.windowTitle(), s("Restore its course instead?"));
    EXPECT_EQ(prompt.buttons().front()->text(), s("Restore “") + course->name + s("”"));
    // The banner was cleared before this second attempt, so an empty one shows that the prompt
    // took the place of the advice.
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
    for (Appearance appearance : {Appearance::light, Appearance::dark})
        shoot(s("recently-deleted-parent-restore-prompt"), appearance, &prompt);
    // The first button is the one that restores the course. The dialog reference is not used after
    // this click, as the dialog may go away.
    QTest::mouseClick(prompt.buttons().front(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return listsCourse(Seed::courseID(0)); })) << "the course is back";
    EXPECT_FALSE(presenter().parentRestorePrompt().has_value());
    EXPECT_TRUE(waitUntil([&] { return !window->presentations().libraryParentRestorePrompt; }));
    // The notebook went on its own before its course, and stays in Recently Deleted.
    EXPECT_TRUE(trashedEntry(notebookID).has_value());
}

// The one course new notes go to is deleted, here and then on another device of the account:
// each time the model asks for a course and the course choice sheet comes up over the window;
// a course made in it is where new notes go, and the sheet goes.
TEST_F(OneCourseSheetWindow, LosingTheCourseForNewNotesBringsUpTheCourseChoice)
{
    // The test rests on the only seeded course being the one new notes go to; only then does
    // trashing it leave the model without a place for them.
    ASSERT_EQ(model().notes().state().courseSpaceID.get(), Seed::courseID(0));
    trashCourse(0);
    EXPECT_TRUE(model().notes().state().needsCourseChoice.get());
    // The model raises its flag at once, but the sheet follows through the event loop and has to
    // be waited for.
    ASSERT_TRUE(waitUntil([&] { return window->courseChoice().sheet() && window->courseChoice().sheet()->isVisible(); }));
    CourseChoiceSheet *sheet = window->courseChoice().sheet();
    EXPECT_EQ(sheet->parentWidget(), window.get());
    EXPECT_FALSE(sheet->pickerRow()->isVisible()) << "no course is left to pick";

    QTest::keyClicks(sheet->nameField(), s("Organic Chemistry"));
    QTest::mouseClick(sheet->createCourseButton(), Qt::LeftButton);
    // Making the course also chooses it: the sheet closes without a separate confirmation, and the
    // model's need for a choice is over.
    ASSERT_TRUE(waitUntil([&] { return window->courseChoice().sheet() == nullptr; }));
    EXPECT_FALSE(model().notes().state().needsCourseChoice.get());
    EXPECT_EQ(model().notes().state().courseSpaceName.get(), s("Organic Chemistry"));
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
    // Copied out, because the model's own value changes once this course is lost as well.
    const QString made = *model().notes().state().courseSpaceID.get();

    // Another device moves that course to Recently Deleted; a listing cycle finds it gone. (A
    // cycle that meets the window's own one under way, or a listing the course's creation
    // overtook, leaves it to the next, as the window's timer would.)
    const SessionAPIClient otherDevice = model().account().apiClient();
    (void)runCoro(otherDevice.trashContainer(LibraryContainerKind::courseSpace, made));
    // Each try clears the time of the last library reload before reloading, so that a recent
    // reload does not keep the courses from being listed again. The loop ends when the model
    // notices that the course is gone.
    EXPECT_TRUE(waitUntil([&] {
        ModelTestAccess::bookkeeping(model().library()).lastLibraryReloadAt.reset();
        runCoro(model().recordings().reloadRecordings(true));
        return model().notes().state().needsCourseChoice.get();
    }));
    EXPECT_FALSE(listsCourse(made));
    EXPECT_TRUE(waitUntil([&] { return window->courseChoice().sheet() && window->courseChoice().sheet()->isVisible(); }));
}

} // namespace
