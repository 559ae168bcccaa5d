// The rows of Recently Deleted and the library's sheets on screen: the restore destination
// sheet and the course deletion sheet in each of their states, light and dark; Escape and
// Cancel close through the presenter, Return and the confirm button start the action once,
// and a failure is shown under the controls and read out.
#include "kit/AccessibilityAnnouncement.h"
#include "kit/FinishingIndicator.h"
#include "kit/WorkbenchButton.h"
#include "library/CourseDeletionSheet.h"
#include "library/LibraryTrashTexts.h"
#include "library/RestoreDestinationSheet.h"
#include "library/TrashedItemRow.h"
#include "support/EventLoopWaits.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCoroSignal>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

// Holds a presenter's action open until the test lets it answer.
class Gate final : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // Awaited by createCourse, restore and deleteContainer alike, so one emission lets go of every
    // action waiting at that moment. A signal is not stored: an action started afterwards waits
    // for the next one.
    void opened();
};

namespace {

// No zone is given, so QDateTime takes these as local time and the clock time stays what the test
// wrote wherever it runs.
QDateTime localAt(int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute));
}

// The presenter of a test: counts the calls of each action and answers them when told. The
// answers are returned as copies: QCoro's task moves from an lvalue given to co_return.
struct Presenter
{
    // One gate for the three actions. An action that was started stays running until answer(),
    // which leaves a test as long as it needs to look at the busy sheet.
    Gate gate;
    int creates = 0;
    int restores = 0;
    int deletes = 0;
    int closes = 0;
    // What the latest restore was asked for, empty until the first one. Its notebook part tells a
    // chosen notebook from any notebook.
    std::optional<LibraryDestination> destination;
    QString createdName;
    // Empty means the course was made; a text is the failure to show. deleteAnswer works the same
    // way.
    std::optional<QString> createAnswer;
    // Read after the gate opens, not when the action starts, so a test may set it while the action
    // is already running. It stays set for later runs, which is how one failure is given twice.
    RestoreDestinationStep restoreAnswer = RestoreDestinationStep::close();
    std::optional<QString> deleteAnswer;
    // A presenter that closes the sheet it is asked to dismiss.
    QPointer<QDialog> closing;

    // Counts first, then closes the sheet if `closing` is set. With `closing` null the sheet is
    // merely asked about and stays up, so a test can go on pressing keys on it. The QPointer turns
    // null by itself when the dialog is destroyed.
    void close()
    {
        ++closes;
        if (closing)
            closing->close();
    }

    // Set the wanted answer before calling this. The events are processed so that what the resumed
    // action and the sheet have queued is done before the next expectation.
    void answer()
    {
        Q_EMIT gate.opened();
        processPendingEvents();
    }
};

// Runs at once up to the co_await, so the count and the name are there as soon as the call
// returns. The name is taken by value because the coroutine's frame has to keep it across the
// wait; the presenter is a bare pointer and must outlive the wait.
QCoro::Task<std::optional<QString>> createCourse(Presenter *presenter, QString name)
{
    ++presenter->creates;
    presenter->createdName = name;
    co_await qCoro(&presenter->gate, &Gate::opened);
    co_return std::optional<QString>(presenter->createAnswer);
}

QCoro::Task<RestoreDestinationStep> restore(Presenter *presenter, LibraryDestination destination)
{
    // Counted before the wait, so a second start shows up even while the first is still held at
    // the gate.
    ++presenter->restores;
    presenter->destination = destination;
    co_await qCoro(&presenter->gate, &Gate::opened);
    co_return RestoreDestinationStep(presenter->restoreAnswer);
}

QCoro::Task<std::optional<QString>> deleteContainer(Presenter *presenter)
{
    ++presenter->deletes;
    co_await qCoro(&presenter->gate, &Gate::opened);
    co_return std::optional<QString>(presenter->deleteAnswer);
}

RemoteCourseSpace course(const char *id, const char *name)
{
    RemoteCourseSpace c;
    c.id = s(id);
    c.name = s(name);
    return c;
}

RemoteNotebook notebook(const char *id, const char *courseID, const char *name)
{
    RemoteNotebook n;
    n.id = s(id);
    n.courseSpaceId = s(courseID);
    n.name = s(name);
    return n;
}

// The order matters: the sheet chooses the first course, so tests start on "bio", and index 1 of
// the course picker is "hist".
std::vector<RemoteCourseSpace> twoCourses()
{
    return {course("bio", "分子生物学"), course("hist", "Modern History")};
}

// "hist" is left out on purpose of the empty-course state. With "Any notebook" at index 0 of the
// picker, "w1" is index 1 and "w2" is index 2.
QHash<QString, std::vector<RemoteNotebook>> bioNotebooks()
{
    QHash<QString, std::vector<RemoteNotebook>> notebooks;
    notebooks.insert(s("bio"), {notebook("w1", "bio", "第一周 · Cells"), notebook("w2", "bio", "Week 2")});
    return notebooks;
}

// Declare the scene before the sheets made from it. They are destroyed in reverse order, so each
// sheet goes before the presenter its callbacks point to and before the stage window that is its
// parent, which would otherwise delete a sheet its unique_ptr still owns.
struct SheetScene
{
    ScreenshotStage stage{QSize(560, 520)};
    Presenter presenter;

    // The callbacks keep `this`, so the scene must stay where it is while a sheet lives. Sheets
    // made from one scene share its presenter, and its counts run on from one to the next.
    std::unique_ptr<RestoreDestinationSheet> restoreSheet(std::vector<RemoteCourseSpace> courses,
                                                          QHash<QString, std::vector<RemoteNotebook>> notebooks)
    {
        RestoreDestinationSheet::Texts texts{s("Restore “Lecture 4: Membranes”"),
                                             s("Its course is in Recently Deleted."), s("Any notebook"),
                                             s("This course has no notebooks. Restoring creates “Lecture notes” in it."),
                                             s("Restore")};
        auto sheet = std::make_unique<RestoreDestinationSheet>(
            &stage.window(), texts, std::move(courses), std::move(notebooks),
            [this](QString name) { return createCourse(&presenter, std::move(name)); },
            [this](LibraryDestination destination) { return restore(&presenter, std::move(destination)); },
            [this] { presenter.close(); });
        show(*sheet);
        return sheet;
    }

    std::unique_ptr<CourseDeletionSheet> deletionSheet(LibraryContainerKind kind, const char *name)
    {
        // The counts 3, 12 and 1 are repeated in the expected message of the deletion screenshots
        // test; change them together.
        PendingContainerDeletion pending{kind, s("cs1"), s(name), LibraryCounts{3, 12, 1, std::nullopt}};
        auto sheet = std::make_unique<CourseDeletionSheet>(
            &stage.window(), pending, [this] { return deleteContainer(&presenter); }, [this] { presenter.close(); });
        show(*sheet);
        return sheet;
    }

    void show(QDialog &sheet)
    {
        stage.shoot(s("library-sheet-host"), Appearance::light);
        sheet.show();
        // Waits for the sheet to be visible and then runs what is still pending, so that a test's
        // first checks, such as the one on keyboard focus, see a settled sheet. A timeout is
        // recorded as a failure but does not stop the test.
        EXPECT_TRUE(waitUntil([&] { return sheet.isVisible(); }));
        processPendingEvents();
    }

    // The sheet alone, at twice its size, in `appearance`.
    QImage shoot(QDialog &sheet, const QString &name, Appearance appearance)
    {
        return stage.shootOver(sheet, name, appearance);
    }

    // Leaves the sheet in the last of the appearances, and the check of the pickers' open lists
    // builds on that.
    void shootBoth(QDialog &sheet, const char *name)
    {
        for (const Appearance appearance : appearances)
            shoot(sheet, s(name), appearance);
    }

    // What the sheet's window last read out.
    [[nodiscard]] static QString announced(const QWidget &sheet)
    {
        // Without a region the result is an empty string, so a test expecting a text fails on the
        // comparison instead of reading through a null pointer.
        const QWidget *region = accessibilityAnnouncementRegion(&sheet);
        return region ? region->accessibleName() : QString();
    }
};

// Sends the press straight to the widget, whichever one has the focus, and can mark it as a repeat
// of a held key. sendEvent returns after the handlers have run, and a press the widget ignores
// goes on to its parents.
void pressReturn(QWidget *target, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(u'\r'), autoRepeat);
    QApplication::sendEvent(target, &press);
}

// Takes one sheet through its states in order, each picture showing what the step before left
// behind, then opens a second one for the state without courses.
TEST(LibrarySheetView, RestoreDestinationSheetScreenshots)
{
    SheetScene scene;
    auto sheet = scene.restoreSheet(twoCourses(), bioNotebooks());
    EXPECT_EQ(sheet->width(), RestoreDestinationSheet::sheetWidth);
    EXPECT_EQ(sheet->windowTitle(), s("Restore “Lecture 4: Membranes”"));
    EXPECT_EQ(sheet->courseID(), s("bio")) << "the first course is chosen";
    EXPECT_TRUE(sheet->notebookPicker()->isVisible());
    EXPECT_EQ(sheet->notebookPicker()->currentText(), s("Any notebook"));
    EXPECT_FALSE(sheet->emptyCourseNoteLabel()->isVisible());
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    scene.shootBoth(*sheet, "restore-destination-sheet-notebooks");
    // After the dark picture: each picker's open list stands on the raised menu surface, not
    // black on the black sheet.
    for (QComboBox *picker : {sheet->coursePicker(), sheet->notebookPicker()}) {
        picker->showPopup();
        // The view's window() is the popup that holds the list, a window apart from the sheet, so
        // two separate palettes are compared.
        EXPECT_NE(picker->view()->window()->palette().color(QPalette::Window),
                  sheet->palette().color(QPalette::Window))
            << picker->accessibleName().toStdString();
        picker->hidePopup();
    }

    // Index 1 is "hist", which has no entry in the notebooks: the picker gives way to the note
    // about the empty course.
    sheet->coursePicker()->setCurrentIndex(1);
    EXPECT_EQ(sheet->courseID(), s("hist"));
    EXPECT_FALSE(sheet->notebookPicker()->isVisible()) << "a course without notebooks";
    EXPECT_TRUE(sheet->emptyCourseNoteLabel()->isVisible());
    scene.shootBoth(*sheet, "restore-destination-sheet-empty-course");

    // Running: the spinner shows and the actions wait.
    sheet->confirm();
    // The action is held at the gate, so the sheet stays busy through both pictures until answer()
    // is called.
    EXPECT_TRUE(sheet->isWorking());
    EXPECT_TRUE(sheet->progressIndicator()->isVisible());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled()) << "Cancel is never disabled";
    scene.shootBoth(*sheet, "restore-destination-sheet-running");

    // Failed: the text under the controls, the buttons back.
    scene.presenter.restoreAnswer = RestoreDestinationStep::explain(s("That course is in Recently Deleted too. Choose another."));
    scene.presenter.answer();
    EXPECT_FALSE(sheet->isWorking());
    EXPECT_FALSE(sheet->progressIndicator()->isVisible());
    EXPECT_TRUE(sheet->failureRow()->isVisible());
    EXPECT_EQ(sheet->failureLabel()->text(), s("That course is in Recently Deleted too. Choose another."));
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    scene.shootBoth(*sheet, "restore-destination-sheet-failed");

    // No course at all: make one.
    auto none = scene.restoreSheet({}, {});
    EXPECT_FALSE(none->pickers()->isVisible());
    EXPECT_TRUE(none->createRow()->isVisible());
    EXPECT_FALSE(none->confirmButton()->isEnabled());
    // Disabled because the name is still empty; typing one below enables it.
    EXPECT_FALSE(none->newCourseButton()->isEnabled());
    scene.shootBoth(*none, "restore-destination-sheet-no-course");
    none->courseNameField()->setText(s("Organic Chemistry"));
    EXPECT_TRUE(none->newCourseButton()->isEnabled());
    none->createCourse();
    EXPECT_FALSE(none->newCourseButton()->isEnabled());
    scene.shootBoth(*none, "restore-destination-sheet-creating");
    // A text is a failure. It is set after the action has started, which works because the
    // coroutine reads it after the gate opens.
    scene.presenter.createAnswer = s("Unable to create course: The network connection was lost.");
    scene.presenter.answer();
    // Enabled again without typing, since the failed attempt left the name in the field.
    EXPECT_TRUE(none->newCourseButton()->isEnabled());
    EXPECT_EQ(none->courseNameField()->text(), s("Organic Chemistry")) << "the name is kept";
    scene.shootBoth(*none, "restore-destination-sheet-create-failed");
}

// The courses are changed under an open sheet through setCourses, and each step starts from the
// choice the previous one left.
TEST(LibrarySheetView, RestoreDestinationChoiceFollowsTheCourses)
{
    SheetScene scene;
    auto sheet = scene.restoreSheet({}, {});
    EXPECT_FALSE(sheet->courseID());

    // Blanks are no name; the name goes to the action as typed.
    sheet->courseNameField()->setText(s("  \n "));
    EXPECT_FALSE(sheet->newCourseButton()->isEnabled());
    sheet->courseNameField()->setText(s(" Chemistry "));
    QTest::mouseClick(sheet->newCourseButton(), Qt::LeftButton);
    // Recorded before the action waits, so it can be checked while the creation is still running.
    // Blanks count only for whether there is a name at all; they are not trimmed from what is
    // sent.
    EXPECT_EQ(scene.presenter.createdName, s(" Chemistry "));
    // No text means success. That ends the action but brings no course: the list stays empty until
    // setCourses below.
    scene.presenter.createAnswer = std::nullopt;
    scene.presenter.answer();
    EXPECT_FALSE(sheet->failureRow()->isVisible());

    // The new course arrives: it is chosen and the pickers replace the create row.
    sheet->setCourses({course("chem", "Chemistry")}, {});
    EXPECT_EQ(sheet->courseID(), s("chem"));
    EXPECT_TRUE(sheet->pickers()->isVisible());
    EXPECT_FALSE(sheet->createRow()->isVisible());
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());

    // A notebook chosen, then another course: back to any notebook. A listed course stays
    // chosen; a course that goes away gives way to the first one; none left, no confirm.
    sheet->setCourses(twoCourses(), bioNotebooks());
    // "chem" is not in the new list, so the choice falls to its first course.
    EXPECT_EQ(sheet->courseID(), s("bio"));
    // Index 0 is "Any notebook", so 2 is the second notebook, "w2".
    sheet->notebookPicker()->setCurrentIndex(2);
    EXPECT_EQ(sheet->notebookID(), s("w2"));
    // The chosen notebook is deleted meanwhile (on another device): any notebook again, in
    // the picker and in what a confirm sends.
    QHash<QString, std::vector<RemoteNotebook>> withoutWeek2;
    withoutWeek2.insert(s("bio"), {notebook("w1", "bio", "第一周 · Cells")});
    sheet->setCourses(twoCourses(), withoutWeek2);
    EXPECT_EQ(sheet->courseID(), s("bio"));
    EXPECT_FALSE(sheet->notebookID());
    // Checked along with notebookID() because the shown entry and the id to be sent must agree.
    EXPECT_EQ(sheet->notebookPicker()->currentIndex(), 0);
    sheet->setCourses(twoCourses(), bioNotebooks());
    // Chosen anew, since the choice was dropped above; without it the change of course would have
    // nothing to clear.
    sheet->notebookPicker()->setCurrentIndex(2);
    sheet->chooseCourse(s("hist"));
    EXPECT_FALSE(sheet->notebookID());
    // "hist" is listed second here, after a course that was not there before. It stays chosen, so
    // the choice follows the id and not the position.
    sheet->setCourses({course("x", "Art"), course("hist", "Modern History")}, bioNotebooks());
    EXPECT_EQ(sheet->courseID(), s("hist"));
    sheet->setCourses({course("x", "Art")}, {});
    EXPECT_EQ(sheet->courseID(), s("x"));
    sheet->setCourses({}, {});
    EXPECT_FALSE(sheet->courseID());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    // Return has to respect the same condition as the disabled button: without a course there is
    // nowhere to restore to.
    pressReturn(sheet.get());
    EXPECT_EQ(scene.presenter.restores, 0);
}

TEST(LibrarySheetView, RestoreDestinationConfirmsOnceAndExplainsFailures)
{
    SheetScene scene;
    auto sheet = scene.restoreSheet(twoCourses(), bioNotebooks());
    // Index 1 is "w1", which the destination below must carry.
    sheet->notebookPicker()->setCurrentIndex(1);

    // A double click, Return pressed again and Return held: one restore.
    QTest::mouseDClick(sheet->confirmButton(), Qt::LeftButton);
    // The gate is still shut, so the restore begun by the double click is running and each further
    // click or key press has to be turned down.
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    pressReturn(sheet->courseNameField());
    pressReturn(sheet.get());
    pressReturn(sheet.get(), true);
    // Lets a second start that was merely queued happen before the count is read.
    processPendingEvents();
    EXPECT_EQ(scene.presenter.restores, 1);
    EXPECT_EQ(scene.presenter.destination, (LibraryDestination{s("bio"), s("w1")}));

    // The same failure twice is read out twice.
    const QString failure = s("Being deleted. It can no longer be restored.");
    scene.presenter.restoreAnswer = RestoreDestinationStep::explain(failure);
    scene.presenter.answer();
    // The number goes up with each failure, so a repeat of the same text still counts as something
    // new to read out.
    EXPECT_EQ(sheet->failure().announcement, 1);
    EXPECT_EQ(scene.announced(*sheet), failure);
    pressReturn(sheet.get());
    EXPECT_EQ(scene.presenter.restores, 2);
    EXPECT_FALSE(sheet->failureRow()->isVisible()) << "cleared while the action runs";
    // restoreAnswer was not touched, so this run fails with the very same text.
    scene.presenter.answer();
    EXPECT_EQ(sheet->failure().announcement, 2);
    EXPECT_EQ(scene.announced(*sheet), failure);
    EXPECT_EQ(scene.presenter.closes, 0) << "an explanation keeps the sheet open";

    // Close asks the presenter to dismiss it.
    scene.presenter.restoreAnswer = RestoreDestinationStep::close();
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    scene.presenter.answer();
    // The first close in this test: the two failures before it left the count at 0.
    EXPECT_EQ(scene.presenter.closes, 1);
}

// The closes are counted through the whole test, over three sheets and one presenter: 1 for
// Cancel, 2 and 3 for Escape, 4 for a successful restore and 5 for Cancel again.
TEST(LibrarySheetView, CancelAndEscapeCloseThroughThePresenterEvenWhileAnActionRuns)
{
    SheetScene scene;
    auto sheet = scene.restoreSheet(twoCourses(), bioNotebooks());
    sheet->confirm();
    ASSERT_TRUE(sheet->isWorking());
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(scene.presenter.closes, 1);
    // Shown again so that Escape goes to a visible sheet whatever Cancel did to it. The restore is
    // still held at the gate.
    sheet->show();
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(scene.presenter.closes, 2);

    // The presenter takes the sheet away; its action's late answer is dropped.
    sheet.reset();
    scene.presenter.restoreAnswer = RestoreDestinationStep::explain(s("late"));
    // The coroutine holds the presenter and not the sheet, so it can still resume after the sheet
    // is destroyed. Its answer must reach no sheet, and the count stays at 2.
    scene.presenter.answer();
    EXPECT_EQ(scene.presenter.closes, 2);

    auto deletion = scene.deletionSheet(LibraryContainerKind::courseSpace, "Biology");
    QTest::keyClick(deletion.get(), Qt::Key_Escape);
    EXPECT_EQ(scene.presenter.closes, 3);

    // A presenter that closes the sheet from its close action is asked once, after a
    // success as after Cancel.
    auto closed = scene.restoreSheet(twoCourses(), {});
    // From here the close action closes the dialog while the sheet is still calling it. That inner
    // close must not ask the presenter a second time, so the count goes from 3 to 4 and not to 5.
    scene.presenter.closing = closed.get();
    QTest::mouseClick(closed->confirmButton(), Qt::LeftButton);
    scene.presenter.restoreAnswer = RestoreDestinationStep::close();
    scene.presenter.answer();
    EXPECT_EQ(scene.presenter.closes, 4);
    EXPECT_FALSE(closed->isVisible());
    // A sheet shown again must ask anew: having been closed once does not silence its Cancel.
    closed->show();
    QTest::mouseClick(closed->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(scene.presenter.closes, 5);
}

// One sheet goes from empty to typed, deleting and failed, in that order; a second one shows the
// wording for a notebook.
TEST(LibrarySheetView, CourseDeletionSheetScreenshots)
{
    SheetScene scene;
    auto sheet = scene.deletionSheet(LibraryContainerKind::courseSpace, "分子生物学 Biology");
    EXPECT_EQ(sheet->width(), CourseDeletionSheet::sheetWidth);
    EXPECT_EQ(sheet->windowTitle(), s("Delete “分子生物学 Biology”?"));
    // Compared with the function that words the message, using the counts deletionSheet() puts in,
    // so the wording itself is not repeated here.
    EXPECT_EQ(sheet->consequenceLabel()->text(),
              containerDeletionMessage(LibraryContainerKind::courseSpace, 3, 12, 1));
    EXPECT_EQ(sheet->nameField()->accessibleName(), s("Type 分子生物学 Biology to confirm"));
    EXPECT_EQ(sheet->nameField()->placeholderText(), s("分子生物学 Biology"));
    EXPECT_TRUE(sheet->nameField()->hasFocus()) << "the field holds the keyboard as the sheet opens";
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    scene.shootBoth(*sheet, "course-deletion-sheet-empty");

    sheet->nameField()->setText(s("分子生物学 Biology"));
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    scene.shootBoth(*sheet, "course-deletion-sheet-typed");

    sheet->confirm();
    EXPECT_TRUE(sheet->progressIndicator()->isVisible());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    scene.shootBoth(*sheet, "course-deletion-sheet-deleting");

    // Set while the deletion waits at the gate. The name is still in the field afterwards, which
    // is why the button comes back enabled.
    scene.presenter.deleteAnswer = s("Unable to delete course: The network connection was lost.");
    scene.presenter.answer();
    EXPECT_TRUE(sheet->failureRow()->isVisible());
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    scene.shootBoth(*sheet, "course-deletion-sheet-failed");

    auto notebookSheet = scene.deletionSheet(LibraryContainerKind::notebook, "Week 1");
    scene.shootBoth(*notebookSheet, "notebook-deletion-sheet");
}

TEST(LibrarySheetView, CourseDeletionRunsOnlyForTheTypedNameAndOnce)
{
    SheetScene scene;
    auto sheet = scene.deletionSheet(LibraryContainerKind::notebook, "Cell Biology");
    struct Case
    {
        const char *typed;
        bool enabled;
    };
    // Letter case, inner spaces and the full length have to match, while blanks around the typed
    // name are ignored: two spaces before "Cell Biology" pass, two spaces inside it do not.
    const Case cases[] = {
        {"cell biology", false}, {"Cell  Biology", false}, {"Cell Biolog", false},
        {"  Cell Biology", true}, {"Cell Biology\n", true},
    };
    for (const Case &c : cases) {
        sheet->nameField()->setText(s(c.typed));
        EXPECT_EQ(sheet->confirmButton()->isEnabled(), c.enabled) << c.typed;
    }
    // Differs from the right name in one letter's case. Return takes a path of its own past the
    // disabled button, so it needs its own check.
    sheet->nameField()->setText(s("Cell biology"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(scene.presenter.deletes, 0) << "Return deletes only for the right name";

    // Return in the field, again, held, and a double click: one deletion.
    sheet->nameField()->setText(s("Cell Biology"));
    // The first press starts the deletion and the gate keeps it running, so what follows tests
    // that a busy sheet starts no other.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    pressReturn(sheet->nameField(), true);
    QTest::mouseDClick(sheet->confirmButton(), Qt::LeftButton);
    processPendingEvents();
    EXPECT_EQ(scene.presenter.deletes, 1);

    // A failure keeps the sheet open with the name, and is read out each time.
    const QString failure = s("Unable to delete notebook: The network connection was lost.");
    scene.presenter.deleteAnswer = failure;
    scene.presenter.answer();
    EXPECT_EQ(sheet->failureLabel()->text(), failure);
    EXPECT_EQ(scene.announced(*sheet), failure);
    // Because the name is kept, Return alone is enough to try again below.
    EXPECT_EQ(sheet->nameField()->text(), s("Cell Biology"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(scene.presenter.deletes, 2);
    scene.presenter.answer();
    // The same text a second time, told from the first by its number.
    EXPECT_EQ(sheet->failure().announcement, 2);
    EXPECT_EQ(scene.presenter.closes, 0);

    // Success: closed through the presenter, busy until it is gone.
    scene.presenter.deleteAnswer = std::nullopt;
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    scene.presenter.answer();
    EXPECT_EQ(scene.presenter.closes, 1);
    // `closing` is not set, so the presenter counts the request and leaves the sheet up. The sheet
    // must stay busy in that gap, or the Return below would delete a second time what is already
    // gone.
    EXPECT_TRUE(sheet->isWorking());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(scene.presenter.deletes, 3);

    // A blank name can never be confirmed.
    auto blank = scene.deletionSheet(LibraryContainerKind::courseSpace, "   ");
    // The typed text equals the name exactly, and that is still not enough: with blanks ignored,
    // the empty field would match as well.
    blank->nameField()->setText(s("   "));
    EXPECT_FALSE(blank->confirmButton()->isEnabled());
}

// Builds one row for each kind of item, with and without a group, takes the pictures, then checks
// texts, icons, the erasing state and what a screen reader is told.
TEST(LibrarySheetView, TrashedRowsScreenshots)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    RemoteTrashedContainer bio;
    bio.id = s("c1");
    bio.name = s("分子生物学");
    bio.trashGroupId = s("g1");
    bio.trashedAt = localAt(3, 5);
    bio.purgeAfter = localAt(4, 4);
    bio.counts = {3, 12, 1, LibraryCounts::AlreadyTrashed{0, 2, 0}};
    // A copy of the course's container, so what is not overwritten below, the two dates among it,
    // stays the same.
    RemoteTrashedContainer week = bio;
    week.id = s("c2");
    week.kind = LibraryContainerKind::notebook;
    week.name = s("Week 2");
    week.parentId = s("cs9");
    week.parentName = s("Modern History");
    week.trashGroupId = s("g2");
    // Makes this the row that is being erased: it shows the indicator in place of its actions.
    week.state = TrashGroupState::purging;
    week.counts = {0, 4, 0, std::nullopt};

    Recording alone;
    alone.id = s("r1");
    alone.createdAt = localAt(3, 3, 9, 30);
    alone.durationMs = 250'000;
    alone.targetLanguages = {LanguageCode::mandarin};
    alone.purgeAfter = localAt(4, 2);
    Recording grouped = alone;
    grouped.id = s("r2");
    // The group of the container `bio`, from which the row takes its line "In deleted 分子生物学".
    grouped.trashGroupId = s("g1");
    grouped.purgeAfter.reset();
    // Its group "g-unlisted" belongs to neither container in `trash`, so no name can be given and
    // the row says "In a deleted course".
    Note lost = Note::make(s("n1"), s("u"), s("c1"), s("nb"), std::nullopt, std::nullopt, s("Enzymes and catalysis"), {}, 1, localAt(3, 1),
                           localAt(3, 1), localAt(3, 4, 16, 45), std::nullopt, s("g-unlisted"));
    // No title and no deletion dates: the row falls back to "Untitled note" and has no detail
    // lines.
    Note untitled = Note::make(s("n2"), s("u"), s("c1"), s("nb"), std::nullopt, std::nullopt, QString(), {}, 1, localAt(3, 1), localAt(3, 1));

    const std::vector<RemoteTrashedContainer> trash{bio, week};
    // The checks below go by position: 0 the course, 1 the notebook, 2 the lone recording, 3 the
    // grouped one, 4 the note of an unlisted group, 5 the untitled note.
    const LibraryTrashedItem items[] = {bio, week, alone, grouped, lost, untitled};
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    // Plain pointers for the checks. Adding a row to the layout makes it a child of `column`,
    // which then owns it.
    std::vector<TrashedItemRow *> rows;
    for (const LibraryTrashedItem &item : items) {
        const TrashedRowContent content = trashedRowContent(item, trash, true, us);
        auto *row = new TrashedItemRow({content.systemImage, content.title, content.details});
        // A grouped item gets one "Restore" button standing for its menu; other items get a button
        // for each of their actions.
        if (content.actions.isGrouped) {
            auto *menu = new WorkbenchButton(WorkbenchButton::Style::secondary, s("Restore"));
            menu->setAccessibleName(menu->text());
            row->addAction(menu);
        } else {
            for (const TrashedRowAction &action : content.actions.actions) {
                auto *button = new WorkbenchButton(WorkbenchButton::Style::secondary, action.title());
                button->setAccessibleName(action.title());
                row->addAction(button);
            }
        }
        row->setPurging(content.actions.isPurging);
        layout->addWidget(row);
        rows.push_back(row);
    }
    // Takes up the spare height below the rows. Without it the layout could share that height
    // among them, and the check of their heights at the end would fail.
    layout->addStretch(1);
    ScreenshotStage stage(QSize(640, 440));
    stage.setContent(column);
    for (const Appearance appearance : appearances)
        stage.shoot(s("trashed-item-rows"), appearance);

    EXPECT_FALSE(rows[0]->isPurging());
    // isVisible() is true only inside a window that is shown, so these checks come after the
    // pictures.
    EXPECT_TRUE(rows[0]->actions()->isVisible());
    EXPECT_TRUE(rows[1]->isPurging()) << "the notebook's group is being erased";
    EXPECT_TRUE(rows[1]->purgingIndicator()->isVisible());
    EXPECT_FALSE(rows[1]->actions()->isVisible());
    EXPECT_EQ(rows[1]->purgingIndicator()->text(), s("Deleting…"));
    EXPECT_EQ(rows[0]->label().systemImage, s("folder"));
    EXPECT_EQ(rows[1]->label().systemImage, s("book.closed"));
    EXPECT_EQ(rows[2]->label().systemImage, s("waveform"));
    EXPECT_EQ(rows[4]->label().systemImage, s("note.text"));
    EXPECT_EQ(rows[5]->label().title, s("Untitled note"));
    EXPECT_TRUE(rows[5]->label().details.isEmpty());
    EXPECT_EQ(rows[3]->label().details.value(1), s("In deleted 分子生物学"));
    EXPECT_EQ(rows[4]->label().details.value(1), s("In a deleted course"));
    // To a screen reader each row is a list item named by its title and described by its
    // detail lines as shown, one a line (and "Deleting…" while erased).
    for (const TrashedItemRow *row : rows) {
        SCOPED_TRACE(row->label().title.toStdString());
        // Qt's query takes a non-const object, hence the cast; the row is only read here.
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(const_cast<TrashedItemRow *>(row));
        // An assertion that ends the test, because the lines below read through the pointer.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), row->label().title);
        // The expected description is built from the same label the row shows, so what is seen and
        // what is read out cannot drift apart.
        QStringList lines = row->label().details;
        if (row->isPurging())
            lines.append(s("Deleting…"));
        EXPECT_EQ(item->text(QAccessible::Description), lines.join(u'\n'));
    }
    // The counts {0, 4, 0} read as 4 notes and 0 recordings; for a notebook no count of notebooks
    // is given. The parent's name follows on a line of its own.
    EXPECT_TRUE(rows[1]->accessibleDescription().startsWith(s("4 notes · 0 recordings\nFrom Modern History\n")))
        << rows[1]->accessibleDescription().toStdString();
    EXPECT_TRUE(rows[1]->accessibleDescription().endsWith(s("\nDeleting…")));
    EXPECT_EQ(rows[1]->accessibleName(), s("Week 2"));
    EXPECT_EQ(rows[5]->accessibleDescription(), QString());
    // One pixel of leeway over the size hint.
    for (const TrashedItemRow *row : rows)
        EXPECT_LE(row->height(), row->sizeHint().height() + 1) << "rows are as tall as their lines";
}

} // namespace

#include "LibrarySheetViewTests.moc"
