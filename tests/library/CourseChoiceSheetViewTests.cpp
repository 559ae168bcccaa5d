// The course choice sheet on screen: with courses, without, and with a failed creation,
// light and dark; the choice as the course list changes, the actions' busy states, a failure
// that keeps the typed name and is read out, and the three ways the sheet goes.
#include "kit/AccessibilityAnnouncement.h"
#include "library/LibraryFixtures.h"
#include "kit/FinishingIndicator.h"
#include "kit/WorkbenchButton.h"
#include "library/CourseChoiceSheet.h"
#include "support/EventLoopWaits.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QCoroSignal>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

// Holds the presenter's action open until the test lets it answer.
class ChoiceGate final : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // A signal is not remembered: it resumes the coroutines already waiting for it, and one
    // emitted before an action starts has no effect on that action.
    void opened();
};

namespace {

namespace Fixtures = LibraryFixtures;

// The presenter of a test: what each action was asked, answered when told.
struct ChoicePresenter
{
    // Shared by both actions. The sheet runs one action at a time, so opening the gate answers the
    // one that is waiting.
    ChoiceGate gate;
    // Filled before the action suspends, so a test can check what was asked while the action is
    // still open.
    std::vector<QString> chosen;
    std::vector<QString> created;
    // The text of the failure, or nullopt for a creation that succeeds. It is read after the gate
    // opens, so a test may set it after the click, as long as it does so before answer().
    std::optional<QString> createAnswer;
    int laters = 0;
    // Counted apart from laters, because a close by the window system must not pass for the user's
    // Later.
    int dismissals = 0;

    // Pending events are processed after the signal, so the action and the sheet's reaction to it
    // are finished when the test looks at the sheet again.
    void answer()
    {
        Q_EMIT gate.opened();
        processPendingEvents();
    }
};

// The course is taken by value, so it lives in the coroutine's frame and stays valid across the
// suspension. The presenter is a plain pointer and has to outlive the action.
QCoro::Task<void> choose(ChoicePresenter *presenter, RemoteCourseSpace course)
{
    presenter->chosen.push_back(course.id);
    co_await qCoro(&presenter->gate, &ChoiceGate::opened);
}

QCoro::Task<std::optional<QString>> create(ChoicePresenter *presenter, QString name)
{
    presenter->created.push_back(name);
    co_await qCoro(&presenter->gate, &ChoiceGate::opened);
    // Returns a copy, so a second attempt gets the same answer without the test setting it again.
    co_return std::optional<QString>(presenter->createAnswer);
}

// The sheets keep callbacks that point into this object. The tests declare the scene first, so it
// is destroyed after the sheets made from it and must not be moved meanwhile.
struct ChoiceScene
{
    ScreenshotStage stage{QSize(560, 480)};
    ChoicePresenter presenter;

    std::unique_ptr<CourseChoiceSheet> sheet(std::vector<RemoteCourseSpace> courses)
    {
        auto made = std::make_unique<CourseChoiceSheet>(
            &stage.window(), std::move(courses),
            [this](RemoteCourseSpace c) { return choose(&presenter, std::move(c)); },
            [this](QString name) { return create(&presenter, std::move(name)); }, [this] { ++presenter.laters; },
            [this] { ++presenter.dismissals; });
        stage.shoot(s("course-choice-host"), Appearance::light);
        made->show();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitUntil([&] { return made->isVisible(); }));
        processPendingEvents();
        return made;
    }

    // The sheet alone, at twice its size, light and dark.
    void shootBoth(QDialog &sheet, const char *name)
    {
        for (const Appearance appearance : appearances)
            stage.shootOver(sheet, s(name), appearance);
    }

    [[nodiscard]] static QString announced(const QWidget &sheet)
    {
        // Without a region the result is an empty string, so a missing announcement shows up as a
        // failed comparison and not as a crash.
        const QWidget *region = accessibilityAnnouncementRegion(&sheet);
        return region ? region->accessibleName() : QString();
    }
};

TEST(CourseChoiceSheetView, Screenshots)
{
    ChoiceScene scene;
    auto sheet = scene.sheet({Fixtures::course("bio", "分子生物学"), Fixtures::course("hist", "Modern History")});
    EXPECT_EQ(sheet->width(), CourseChoiceSheet::sheetWidth);
    EXPECT_EQ(sheet->windowTitle(), s("Choose a course for new notes"));
    const QList<QLabel *> labels = sheet->findChildren<QLabel *>();
    // Looks through the labels by text, and asks for visibility too, since a hidden label with the
    // right text would tell the user nothing.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
        return label->text() == CourseChoiceSheet::message && label->isVisible();
    }));
    EXPECT_EQ(sheet->laterButton()->text(), s("Later"));
    EXPECT_EQ(sheet->confirmButton(), nullptr) << "no default button";
    EXPECT_TRUE(sheet->pickerRow()->isVisible());
    EXPECT_EQ(sheet->coursePicker()->currentText(), s("分子生物学"));
    EXPECT_EQ(sheet->nameField()->placeholderText(), s("New course name"));
    // The two buttons start differently: a course is already selected, so it can be used, while
    // the name field is empty, so there is nothing to create.
    EXPECT_TRUE(sheet->useCourseButton()->isEnabled());
    EXPECT_FALSE(sheet->createCourseButton()->isEnabled());
    EXPECT_FALSE(sheet->failureRow()->isVisible());
    scene.shootBoth(*sheet, "course-choice-sheet-courses");

    auto none = scene.sheet({});
    EXPECT_FALSE(none->pickerRow()->isVisible()) << "only the create row, the failure and Later";
    EXPECT_TRUE(none->nameField()->isVisible());
    EXPECT_TRUE(none->laterButton()->isVisible());
    scene.shootBoth(*none, "course-choice-sheet-no-course");

    QTest::keyClicks(none->nameField(), s("Organic Chemistry"));
    // The creation now waits at the gate, which keeps the progress indicator on screen long enough
    // to be checked before the answer arrives.
    QTest::mouseClick(none->createCourseButton(), Qt::LeftButton);
    EXPECT_TRUE(none->progressIndicator()->isVisible());
    scene.presenter.createAnswer = s("Unable to create course: The network connection was lost.");
    scene.presenter.answer();
    EXPECT_TRUE(none->failureRow()->isVisible());
    scene.shootBoth(*none, "course-choice-sheet-failed");
}

TEST(CourseChoiceSheetView, TheChoiceFollowsTheCoursesAndUseCourseOpensIt)
{
    ChoiceScene scene;
    auto sheet = scene.sheet({Fixtures::course("bio", "Biology"), Fixtures::course("hist", "History")});
    EXPECT_EQ(sheet->selection(), s("bio")) << "the first course is chosen as the sheet opens";

    // A list that still holds the choice keeps it; one without it falls back to its first
    // course; an empty one leaves nothing to use.
    const struct
    {
        // The steps build on each other, as one sheet goes through them in turn. First bio moves
        // from index 0 to 1 and stays selected, so the choice follows the id, not the position.
        // Then bio is gone and art, now first, takes over; renaming art changes nothing, as its id
        // is the same.
        const char *what;
        std::vector<RemoteCourseSpace> courses;
        std::optional<QString> selection;
    } steps[] = {
        {"the choice moved on", {Fixtures::course("art", "Art"), Fixtures::course("bio", "Biology"), Fixtures::course("hist", "History")}, s("bio")},
        {"the chosen course went", {Fixtures::course("art", "Art"), Fixtures::course("hist", "History")}, s("art")},
        {"renamed", {Fixtures::course("art", "Fine Art"), Fixtures::course("hist", "History")}, s("art")},
        {"none left", {}, std::nullopt},
        {"one again", {Fixtures::course("chem", "Chemistry")}, s("chem")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        sheet->setCourses(step.courses);
        EXPECT_EQ(sheet->selection(), step.selection);
        EXPECT_EQ(sheet->pickerRow()->isVisible(), !step.courses.empty());
        EXPECT_EQ(sheet->useCourseButton()->isEnabled(), step.selection.has_value());
        if (step.selection) {
            // The picker's item data must name the same course as selection(); otherwise the user
            // would see one course and open another.
            EXPECT_EQ(sheet->coursePicker()->currentData().toString(), *step.selection);
        }
    }

    // The selected chem is not in this list, so the choice falls back to bio. Moving the picker to
    // index 1 must then change it to hist.
    sheet->setCourses({Fixtures::course("bio", "Biology"), Fixtures::course("hist", "History")});
    sheet->coursePicker()->setCurrentIndex(1);
    EXPECT_EQ(sheet->selection(), s("hist"));
    QTest::mouseClick(sheet->useCourseButton(), Qt::LeftButton);
    ASSERT_EQ(scene.presenter.chosen, std::vector<QString>{s("hist")});
    // While the course opens nothing else starts; Later stays.
    EXPECT_TRUE(sheet->isWorking());
    EXPECT_FALSE(sheet->useCourseButton()->isEnabled());
    // With a name typed in, the running action is the one reason left for the create button to be
    // disabled.
    sheet->nameField()->setText(s("Chemistry"));
    EXPECT_FALSE(sheet->createCourseButton()->isEnabled());
    EXPECT_TRUE(sheet->laterButton()->isEnabled());
    // A click on the disabled button does nothing, so the count of opened courses stays at one.
    QTest::mouseClick(sheet->useCourseButton(), Qt::LeftButton);
    EXPECT_EQ(scene.presenter.chosen.size(), 1u);
    scene.presenter.answer();
    EXPECT_FALSE(sheet->isWorking());
    EXPECT_TRUE(sheet->useCourseButton()->isEnabled());
    EXPECT_FALSE(sheet->failureRow()->isVisible()) << "opening a course reports nothing here";
}

TEST(CourseChoiceSheetView, AFailedCreationKeepsTheNameAndIsReadOutEachTime)
{
    ChoiceScene scene;
    auto sheet = scene.sheet({});
    sheet->nameField()->setText(s(" \n  "));
    EXPECT_FALSE(sheet->createCourseButton()->isEnabled()) << "blanks are no name";
    QTest::mouseClick(sheet->createCourseButton(), Qt::LeftButton);
    EXPECT_TRUE(scene.presenter.created.empty());

    // Blanks around a name are ignored when deciding whether there is one, but they are kept in
    // the field and passed on as typed.
    sheet->nameField()->setText(s(" Chemistry "));
    const QString failure = s("Unable to create course: The network connection was lost.");
    scene.presenter.createAnswer = failure;
    // Two attempts that fail with the same text. The text alone would not change between them, so
    // the announcement number, 1 and then 2, is what tells the second reading from the first.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QTest::mouseClick(sheet->createCourseButton(), Qt::LeftButton);
        EXPECT_FALSE(sheet->failureRow()->isVisible()) << "cleared while the creation runs";
        EXPECT_FALSE(sheet->createCourseButton()->isEnabled());
        scene.presenter.answer();
        EXPECT_EQ(sheet->failureLabel()->text(), failure);
        EXPECT_EQ(sheet->failure().announcement, attempt) << "the same text is read out again";
        EXPECT_EQ(scene.announced(*sheet), failure);
        EXPECT_EQ(sheet->nameField()->text(), s(" Chemistry ")) << "the name is kept";
        EXPECT_TRUE(sheet->createCourseButton()->isEnabled());
    }
    EXPECT_EQ(scene.presenter.created, (std::vector<QString>{s(" Chemistry "), s(" Chemistry ")}))
        << "the name goes as typed";

    // A creation that succeeds clears the failure but does not close the sheet or call back;
    // whoever presented it takes it away.
    scene.presenter.createAnswer = std::nullopt;
    QTest::mouseClick(sheet->createCourseButton(), Qt::LeftButton);
    scene.presenter.answer();
    EXPECT_FALSE(sheet->failureRow()->isVisible());
    EXPECT_EQ(scene.presenter.laters + scene.presenter.dismissals, 0) << "the sheet goes only with its presentation";
}

TEST(CourseChoiceSheetView, LaterAndEscapePutItOffAndTheWindowSystemsCloseDismissesIt)
{
    ChoiceScene scene;
    auto sheet = scene.sheet({Fixtures::course("bio", "Biology")});
    // No default button: Return in the sheet starts nothing.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    // In a QDialog, Return typed in a line edit would normally press the default button, so the
    // field is tried as well as the sheet itself.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_TRUE(scene.presenter.chosen.empty());
    EXPECT_TRUE(scene.presenter.created.empty());

    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(scene.presenter.laters, 1);
    // Escape has hidden the sheet, so it is shown again for the next way out.
    sheet->show();
    // Later also while an action runs.
    QTest::mouseClick(sheet->useCourseButton(), Qt::LeftButton);
    // Without a running action the next click would not show that Later works during one.
    ASSERT_TRUE(sheet->isWorking());
    QTest::mouseClick(sheet->laterButton(), Qt::LeftButton);
    EXPECT_EQ(scene.presenter.laters, 2);
    EXPECT_EQ(scene.presenter.dismissals, 0);
    // The course finishes opening after the sheet was put off. This also ends the action, so the
    // last part starts from an idle sheet.
    scene.presenter.answer();

    sheet->show();
    processPendingEvents();
    ASSERT_TRUE(sheet->isVisible());
    // Closes the widget as the window system does. The dismissal count goes to 1, while the two
    // Laters from Escape and the button stay at 2.
    sheet->close();
    EXPECT_EQ(scene.presenter.dismissals, 1);
    EXPECT_EQ(scene.presenter.laters, 2) << "closing is not the user's Later";
}

} // namespace

#include "CourseChoiceSheetViewTests.moc"
