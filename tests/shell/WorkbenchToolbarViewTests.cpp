// The main window's toolbar: the recording controls and clock of the leading group, the
// way back to a running recording, and the trailing items with the languages popover.

#include "audio/AudioSourceMenu.h"
#include "captions/CaptionStageView.h"
#include "captions/LivePage.h"
#include "kit/FinishingIndicator.h"
#include "kit/RecordingDot.h"
#include "kit/RollingClockText.h"
#include "kit/WorkbenchButton.h"
#include "model/AcademicSubject.h"
#include "settings/SettingsFormMenuPicker.h"
#include "settings/SettingsFormRow.h"
#include "settings/SettingsFormStyle.h"
#include "settings/SettingsFormText.h"
#include "settings/TranslationSettingsForm.h"
#include "shell/RecordingClock.h"
#include "shell/WorkbenchPrimaryItems.h"
#include "shell/WorkbenchRecordingControls.h"
#include "shell/WorkbenchToolbar.h"
#include "support/AccessibilityEventLog.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAccessible>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QToolTip>

using namespace WorkbenchWindowTest;

namespace {

// Counts the name and description changes announced while it lives, and what was said.
class ToolbarTextChangeCounter
{
    Q_DISABLE_COPY_MOVE(ToolbarTextChangeCounter)

public:
    ToolbarTextChangeCounter() = default;
    [[nodiscard]] int of(const QObject *object) const
    {
        return int(m_log.of(QAccessible::NameChanged, object).size()
                   + m_log.of(QAccessible::DescriptionChanged, object).size());
    }
    [[nodiscard]] QStringList announced(const QWidget *window) const { return m_log.announced(window); }

private:
    AccessibilityEventLog m_log;
};

// --- the clock on its own ----------------------------------------------------------

TEST(RecordingClockView, ShowsTheTimeTheMarkAndAnimatesOnlyWhileCountingOnScreen)
{
    ScreenshotStage stage(QSize(140, 40));
    auto *clock = new RecordingClock;
    stage.setContent(clock);
    stage.window().show();
    using Mark = RecordingClock::Indicator;
    const struct
    {
        LiveSessionPhase phase;
        qint64 elapsedMs;
        const char *text;
        const char *spoken;
        Mark mark;
        bool dotActive;
        bool textActive;
    } cases[] = {
        {LiveSessionPhase::idle, 0, "00:00", "Elapsed time 00:00", Mark::none, false, false},
        {LiveSessionPhase::capturing, 4'530'000, "75:30", "Elapsed time 75:30", Mark::recordingDot, true, true},
        {LiveSessionPhase::capturing, -5'000, "00:00", "Elapsed time 00:00", Mark::recordingDot, true, true},
        {LiveSessionPhase::capturing, 999, "00:00", "Elapsed time 00:00", Mark::recordingDot, true, true},
        {LiveSessionPhase::paused, 61'000, "Paused", "Paused at 01:01", Mark::pausedDot, false, false},
        {LiveSessionPhase::reconnecting, 125'500, "02:05", "Elapsed time 02:05, Reconnecting…", Mark::reconnecting, false, true},
        {LiveSessionPhase::finishing, 3'000, "00:03", "Elapsed time 00:03", Mark::none, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        clock->setState(c.phase, c.elapsedMs);
        EXPECT_EQ(clock->text(), s(c.text));
        EXPECT_EQ(clock->clockText()->text(), s(c.text));
        EXPECT_EQ(clock->accessibleName(), s(c.spoken));
        EXPECT_EQ(clock->indicator(), c.mark);
        EXPECT_EQ(clock->dot()->isVisibleTo(clock), c.mark == Mark::recordingDot || c.mark == Mark::pausedDot);
        EXPECT_EQ(clock->isDotActive(), c.dotActive);
        EXPECT_EQ(clock->isTextActive(), c.textActive);
    }

    // Under Reduce Motion, or with the window off screen, nothing moves.
    clock->setState(LiveSessionPhase::capturing, 10'000);
    stage.desktop().setReduceMotion(true);
    EXPECT_FALSE(clock->isDotActive());
    EXPECT_FALSE(clock->isTextActive());
    stage.desktop().setReduceMotion(false);
    EXPECT_TRUE(clock->isDotActive());
    stage.environment().setWindowOnScreen(false);
    EXPECT_FALSE(clock->isDotActive());
    EXPECT_FALSE(clock->isTextActive());
}

// --- the toolbar of a window -------------------------------------------------------

class ToolbarView : public WindowTest
{
protected:
    [[nodiscard]] WorkbenchRecordingControls &controls()
    {
        auto *controls = window->findChild<WorkbenchRecordingControls *>();
        EXPECT_NE(controls, nullptr);
        return *controls;
    }
    [[nodiscard]] WorkbenchPrimaryItems &items()
    {
        auto *items = window->findChild<WorkbenchPrimaryItems *>();
        EXPECT_NE(items, nullptr);
        return *items;
    }

    void setPhase(LiveSessionPhase phase, qint64 elapsedMs = 0)
    {
        WorkbenchSessionState &live = ModelTestAccess::session(model().live());
        live.isRecording.set(phase != LiveSessionPhase::idle);
        live.isTranslationPaused.set(phase == LiveSessionPhase::paused);
        live.isReconnecting.set(phase == LiveSessionPhase::reconnecting);
        live.isFinishingRecording.set(phase == LiveSessionPhase::finishing);
        ModelTestAccess::clock(model().live()).elapsedMs.set(elapsedMs);
        settle();
    }

    void openRecordingDetail()
    {
        window->navigation().push(WorkbenchDetail::recording(s("rec-1")));
        settle();
    }

    // The toolbar as a person sees it, `<name>-light.png` or `<name>-dark.png`.
    QImage shootToolbar(const QString &name, Appearance appearance)
    {
        desktop.setAppearance(appearance);
        settle();
        // Once the label's change and the digits' roll have played.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto still = [](const RecordingClock *clock) {
                    return !clock->isVisible() || !clock->clockText()->isRolling();
                };
                return controls().findChildren<QLabel *>().isEmpty() && still(controls().clock())
                    && still(controls().returnClock());
            },
            5000));
        QWidget *toolbar = window->findChild<WorkbenchToolbar *>();
        QImage image((QSizeF(toolbar->size()) * ScreenshotStage::scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ScreenshotStage::scale);
        image.fill(Qt::transparent);
        toolbar->render(&image);
        QDir().mkpath(ScreenshotStage::directory());
        image.save(QDir(ScreenshotStage::directory())
                       .filePath(name + (appearance == Appearance::dark ? s("-dark.png") : s("-light.png"))));
        return image;
    }

    // Where a widget of the toolbar sits in the window.
    [[nodiscard]] QRect frameOf(const QWidget &widget) const
    {
        return {widget.mapTo(window.get(), QPoint(0, 0)), widget.size()};
    }
};

using Tint = StartStopButtonLook::Tint;

TEST_F(ToolbarView, TheLeadingGroupFollowsThePhaseOnTheLivePage)
{
    const struct
    {
        const char *name;
        LiveSessionPhase phase;
        qint64 elapsedMs;
        const char *label;   // empty: the finishing indicator
        const char *symbol;
        Tint tint;
        bool enabled;
        const char *help;
        const char *spoken;
        bool pauseShown;
        const char *clockHelp;
    } cases[] = {
        {"toolbar-idle", LiveSessionPhase::idle, 0, "Start", "record.circle", Tint::ink, true,
         "Start recording (Ctrl+R)", "Start recording", false, "Elapsed recording time"},
        {"toolbar-capturing", LiveSessionPhase::capturing, 754'000, "Stop", "stop.fill", Tint::recordingRed, true,
         "Stop recording (Ctrl+R)", "Stop recording", true, "Elapsed recording time"},
        {"toolbar-paused", LiveSessionPhase::paused, 754'000, "Stop", "stop.fill", Tint::recordingRed, true,
         "Stop recording (Ctrl+R)", "Stop recording", true, "Translation is paused"},
        {"toolbar-reconnecting", LiveSessionPhase::reconnecting, 4'530'000, "Stop", "stop.fill", Tint::recordingRed,
         true, "Stop recording (Ctrl+R)", "Stop recording", true, "Reconnecting to the translation service"},
        {"toolbar-finishing", LiveSessionPhase::finishing, 754'000, "", "", Tint::secondary, false,
         "Waiting for the last captions and the AI outline", "Finishing the recording", false,
         "Elapsed recording time"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setPhase(c.phase, c.elapsedMs);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QImage image = shootToolbar(s(c.name), appearance);
            WorkbenchButton *button = controls().startStopButton();
            ASSERT_TRUE(button->isVisible());
            EXPECT_EQ(button->objectName(), s("start-stop-recording"));
            EXPECT_EQ(button->text(), s(c.label));
            EXPECT_EQ(button->symbol(), s(c.symbol));
            EXPECT_EQ(controls().startStopFinishing()->isVisible(), *c.label == 0);
            EXPECT_EQ(controls().startStopLook().tint, c.tint);
            EXPECT_EQ(button->isEnabled(), c.enabled);
            EXPECT_EQ(button->toolTip(), s(c.help));
            EXPECT_EQ(button->accessibleName(), s(c.spoken));
            EXPECT_EQ(controls().pauseButton()->isVisible(), c.pauseShown);
            EXPECT_FALSE(controls().returnButton()->isVisible());

            RecordingClock *clock = controls().clock();
            EXPECT_TRUE(clock->isVisible());
            EXPECT_EQ(clock->phase(), c.phase);
            EXPECT_EQ(clock->elapsedMs(), c.elapsedMs);
            EXPECT_EQ(clock->toolTip(), s(c.clockHelp));

            // The group sits at the leading edge, its button vertically centred in the bar.
            const QRect frame = frameOf(*button);
            EXPECT_LT(frame.left(), 40);
            EXPECT_NEAR(frame.center().y(), WorkbenchToolbar::barHeight / 2, 2);
            // Red while a recording runs: the button's middle is mostly red.
            if (c.tint == Tint::recordingRed) {
                const QColor middle = ScreenshotStage::colorAt(image, QPointF(frame.left() + 4, frame.center().y()));
                EXPECT_GT(middle.red(), middle.green() + 80) << middle.name().toStdString();
            }
        }
    }
}

TEST_F(ToolbarView, ThePauseButtonSaysWhatItWillDoAndTogglesThePause)
{
    setPhase(LiveSessionPhase::capturing, 10'000);
    WorkbenchButton *pause = controls().pauseButton();
    EXPECT_EQ(pause->objectName(), s("pause-resume-translation"));
    EXPECT_EQ(pause->text(), s("Pause"));
    EXPECT_EQ(pause->symbol(), s("pause.fill"));
    EXPECT_EQ(pause->toolTip(), s("Pause (Ctrl+Shift+P)"));
    EXPECT_EQ(pause->accessibleName(), s("Pause recording and translation"));

    pause->click();
    settle();
    EXPECT_TRUE(model().live().session().isTranslationPaused.get());
    EXPECT_EQ(controls().clock()->text(), s("Paused"));
    EXPECT_EQ(pause->text(), s("Resume"));
    EXPECT_EQ(pause->symbol(), s("play.fill"));
    EXPECT_EQ(pause->toolTip(), s("Resume (Ctrl+Shift+P)"));
    EXPECT_EQ(pause->accessibleName(), s("Resume recording and translation"));
    EXPECT_EQ(controls().clock()->indicator(), RecordingClock::Indicator::pausedDot);
    EXPECT_FALSE(controls().clock()->isDotActive());

    // A pause outranks a reconnect.
    ModelTestAccess::session(model().live()).isReconnecting.set(true);
    settle();
    EXPECT_EQ(controls().clock()->text(), s("Paused"));
    EXPECT_EQ(controls().clock()->toolTip(), s("Translation is paused"));
}

TEST_F(ToolbarView, ARestrictionKeepsTheStartButtonDisabledAndExplainsWhy)
{
    const AccountRestriction restriction = AccountRestriction::make(AccountRestriction::Kind::suspended);
    ModelTestAccess::state(model().account()).accountRestrictions.modify(
        [&](AccountRestrictionState &state) { (void)state.record(restriction); });
    settle();
    WorkbenchButton *button = controls().startStopButton();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), restriction.titleAndReason());
    EXPECT_EQ(button->accessibleName(), s("Start recording"));
    EXPECT_EQ(button->text(), s("Start"));
}

// Built as a new window builds them, before anything shows: the finishing marks and the
// button back to a recording, which the first frame does not show, are left unmeasured
// (the test below has the button fit its label once it shows).
TEST_F(ToolbarView, ControlsBuiltForANewWindowLayOutOnlyWhatTheToolbarShows)
{
    WorkbenchRecordingControls fresh(*window);
    // Made without a parent, as the controls make them before placing them.
    const QSize unsized = QWidget().size();
    for (const QWidget *hidden : std::initializer_list<const QWidget *>{
             fresh.startStopFinishing(), fresh.returnFinishing(), fresh.returnClock()})
        EXPECT_EQ(hidden->size(), unsized) << hidden->metaObject()->className();
    EXPECT_EQ(fresh.returnButton()->minimumSize(), QSize(0, 0));
}

TEST_F(ToolbarView, AwayFromTheLivePageOnlyAButtonBackToTheRecordingShows)
{
    // Not recording: the leading group is empty away from the live page.
    openRecordingDetail();
    ASSERT_FALSE(window->navigation().navigation().isShowingLivePage());
    EXPECT_FALSE(controls().startStopButton()->isVisible());
    EXPECT_FALSE(controls().clock()->isVisible());
    EXPECT_FALSE(controls().returnButton()->isVisible());

    const struct
    {
        const char *name;
        LiveSessionPhase phase;
        const char *help;
        const char *spoken;
    } cases[] = {
        {"capturing", LiveSessionPhase::capturing, "Return to the live recording", "Return to live recording, 101:05"},
        {"paused", LiveSessionPhase::paused, "Return to the paused recording", "Return to paused recording, 101:05"},
        {"reconnecting", LiveSessionPhase::reconnecting, "Return to the recording while it reconnects",
         "Return to the recording, reconnecting"},
        {"finishing", LiveSessionPhase::finishing, "Return to the recording while it finishes",
         "Return to the recording, finishing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setPhase(c.phase, 6'065'000);
        WorkbenchButton *back = controls().returnButton();
        ASSERT_TRUE(back->isVisible());
        EXPECT_FALSE(controls().startStopButton()->isVisible());
        EXPECT_FALSE(controls().pauseButton()->isVisible());
        EXPECT_FALSE(controls().clock()->isVisible());
        EXPECT_EQ(back->toolTip(), s(c.help));
        EXPECT_EQ(back->accessibleName(), s(c.spoken));
        const bool finishing = c.phase == LiveSessionPhase::finishing;
        EXPECT_EQ(controls().returnFinishing()->isVisible(), finishing);
        EXPECT_EQ(controls().returnClock()->isVisible(), !finishing);
        if (!finishing) {
            EXPECT_EQ(controls().returnClock()->phase(), c.phase);
        }
        // The whole label fits the button.
        const QWidget *label = finishing ? static_cast<QWidget *>(controls().returnFinishing())
                                         : static_cast<QWidget *>(controls().returnClock());
        EXPECT_TRUE(back->rect().contains(QRect(label->mapTo(back, QPoint(0, 0)), label->size())));
    }

    setPhase(LiveSessionPhase::capturing, 6'065'000);
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shootToolbar(s("toolbar-return-to-recording"), appearance);

    // Back on the live page, with the inspector as it was.
    window->navigation().setInspectorPresented(false);
    window->navigation().setSearchText(s("  "));
    settle();
    controls().returnButton()->click();
    settle();
    const WorkbenchNavigation &navigation = window->navigation().navigation();
    EXPECT_TRUE(navigation.isShowingLivePage());
    EXPECT_EQ(navigation.librarySelection, std::nullopt);
    EXPECT_TRUE(navigation.searchText.isEmpty());
    EXPECT_FALSE(navigation.isInspectorPresented);
    EXPECT_TRUE(controls().startStopButton()->isVisible());
    EXPECT_FALSE(controls().returnButton()->isVisible());
}

TEST_F(ToolbarView, TheStartStopLabelFadesUnderReduceMotionAndIsReplacedOtherwise)
{
    EXPECT_EQ(controls().lastLabelTransition(), std::nullopt);
    setPhase(LiveSessionPhase::capturing);
    EXPECT_EQ(controls().lastLabelTransition(), WorkbenchRecordingControls::LabelTransition::symbolReplace);

    desktop.setReduceMotion(true);
    setPhase(LiveSessionPhase::idle);
    EXPECT_EQ(controls().lastLabelTransition(), WorkbenchRecordingControls::LabelTransition::opacity);
    // The fading picture of the old label goes away, and the button takes clicks again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controls().findChildren<QLabel *>().isEmpty(); }, 5000));
    EXPECT_EQ(controls().startStopButton()->text(), s("Start"));
}

TEST_F(ToolbarView, TheTrailingItemsShowOnTheLivePageAndTheInspectorToggleAlways)
{
    WorkbenchPrimaryItems &trailing = items();
    EXPECT_TRUE(trailing.audioSourceMenu()->isVisible());
    EXPECT_TRUE(trailing.captionsToggle()->isVisible());
    EXPECT_TRUE(trailing.languagesButton()->isVisible());
    EXPECT_TRUE(trailing.inspectorToggle()->isVisible());
    // In this order, at the trailing edge.
    const int audio = frameOf(*trailing.audioSourceMenu()->button()).left();
    const int captions = frameOf(*trailing.captionsToggle()).left();
    const int languages = frameOf(*trailing.languagesButton()).left();
    const QRect inspector = frameOf(*trailing.inspectorToggle());
    EXPECT_LT(audio, captions);
    EXPECT_LT(captions, languages);
    EXPECT_LT(languages, inspector.left());
    EXPECT_GT(inspector.right(), window->width() - 40);

    EXPECT_EQ(trailing.captionsToggle()->symbol(), s("pip"));
    EXPECT_EQ(trailing.captionsToggle()->toolTip(), s("Show the captions in a floating window (Ctrl+Alt+F)"));
    EXPECT_EQ(trailing.captionsToggle()->accessibleName(), s("Show floating captions"));
    window->setCaptionsPanelOpen(true);
    settle();
    EXPECT_EQ(trailing.captionsToggle()->toolTip(), s("Hide the floating captions (Ctrl+Alt+F)"));
    EXPECT_EQ(trailing.captionsToggle()->accessibleName(), s("Hide floating captions"));

    EXPECT_EQ(trailing.inspectorToggle()->symbol(), s("sidebar.trailing"));
    EXPECT_EQ(trailing.inspectorToggle()->toolTip(), s("Show or hide the inspector (Ctrl+Alt+I)"));
    EXPECT_EQ(trailing.inspectorToggle()->accessibleName(), s("Hide inspector"));
    trailing.inspectorToggle()->click();
    settle();
    EXPECT_FALSE(window->navigation().navigation().isInspectorPresented);
    EXPECT_EQ(trailing.inspectorToggle()->accessibleName(), s("Show inspector"));

    openRecordingDetail();
    EXPECT_FALSE(trailing.audioSourceMenu()->isVisible());
    EXPECT_FALSE(trailing.captionsToggle()->isVisible());
    EXPECT_FALSE(trailing.languagesButton()->isVisible());
    EXPECT_TRUE(trailing.inspectorToggle()->isVisible());
}

// The popover's form is made when it is first wanted, not on the way to the window's first
// frame; a recording already running when it is made still finds it locked.
TEST_F(ToolbarView, TheLanguagePopoverIsMadeOnItsFirstPresentation)
{
    settle();
    EXPECT_EQ(items().languagePopover(), nullptr);
    EXPECT_EQ(window->findChild<TranslationSettingsForm *>(), nullptr);

    setPhase(LiveSessionPhase::capturing);
    window->setLanguagePopoverPresented(true);
    settle();
    ASSERT_NE(items().languagePopover(), nullptr);
    EXPECT_TRUE(items().languagePopover()->isVisible());
    EXPECT_FALSE(items().languageForm()->isEnabled());

    setPhase(LiveSessionPhase::idle);
    settle();
    EXPECT_TRUE(items().languageForm()->isEnabled());
}

TEST_F(ToolbarView, TheLanguagesButtonOpensThePopoverUnderItAndIsLockedWhileRecording)
{
    ModelTestAccess::capture(model().live()).sourceLanguage.set(LanguageCode::english);
    ModelTestAccess::capture(model().live()).selectedOutput.set(LanguageCode::mandarin);
    settle();
    WorkbenchPrimaryItems &trailing = items();
    WorkbenchButton *button = trailing.languagesButton();
    EXPECT_EQ(button->objectName(), s("target-language-drawer"));
    EXPECT_EQ(button->text(), s("EN \u2192 普通话"));
    EXPECT_EQ(button->toolTip(), s("Languages and glossary"));
    EXPECT_EQ(button->accessibleName(),
              s("Languages: ") + nativeName(LanguageCode::english) + s(" to ") + nativeName(LanguageCode::mandarin));
    EXPECT_TRUE(button->isEnabled());

    button->click();
    settle();
    EXPECT_TRUE(window->isLanguagePopoverPresented());
    QWidget *popover = trailing.languagePopover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), WorkbenchPrimaryItems::popoverWidth);
    EXPECT_TRUE(trailing.languageForm()->isEnabled());
    // Below the button, around its middle.
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_GE(popover->geometry().top(), anchor.bottom());
    EXPECT_LT(popover->geometry().top(), anchor.bottom() + 12);
    EXPECT_TRUE(popover->geometry().left() <= anchor.center().x() && anchor.center().x() <= popover->geometry().right());
    // Over the window, though the button is near its edge.
    EXPECT_LE(popover->geometry().right(), window->frameGeometry().right());
    const QRect form(trailing.languageForm()->mapTo(popover, QPoint(0, 0)), trailing.languageForm()->size());
    EXPECT_EQ(form.left(), WorkbenchPrimaryItems::popoverPadding);
    EXPECT_EQ(popover->width() - form.right() - 1, WorkbenchPrimaryItems::popoverPadding);
    // The card is as tall as the form at the card's width, with no room left under it.
    const QWidget &formWidget = *trailing.languageForm();
    EXPECT_EQ(form.height(), formWidget.hasHeightForWidth() ? formWidget.heightForWidth(form.width())
                                                            : formWidget.sizeHint().height());
    EXPECT_EQ(popover->height() - form.bottom() - 1, WorkbenchPrimaryItems::popoverPadding);

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        desktop.setAppearance(appearance);
        settle();
        // The window's top with the popover where the window system puts it.
        const QSize size(window->width(), 520);
        QImage image((QSizeF(size) * ScreenshotStage::scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ScreenshotStage::scale);
        image.fill(Qt::transparent);
        window->render(&image, QPoint(), QRegion(QRect(QPoint(0, 0), size)));
        QPainter painter(&image);
        popover->render(&painter, window->mapFromGlobal(popover->mapToGlobal(QPoint(0, 0))), QRegion(),
                        QWidget::DrawChildren);
        painter.end();
        QDir().mkpath(ScreenshotStage::directory());
        image.save(QDir(ScreenshotStage::directory())
                       .filePath(s("toolbar-language-popover") + (appearance == Appearance::dark ? s("-dark.png")
                                                                                              : s("-light.png"))));
    }

    // A recording started meanwhile (by its shortcut) locks the form and the button.
    setPhase(LiveSessionPhase::capturing);
    EXPECT_FALSE(trailing.languageForm()->isEnabled());
    EXPECT_FALSE(button->isEnabled());

    // Escape closes it, and the window hears of it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popover, &escape);
    settle();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(window->isLanguagePopoverPresented());

    // The window's flag opens and closes it too.
    setPhase(LiveSessionPhase::idle);
    window->setLanguagePopoverPresented(true);
    settle();
    EXPECT_TRUE(popover->isVisible());
    window->setLanguagePopoverPresented(false);
    settle();
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(ToolbarView, TheLanguagePopoverHoldsEachLabelAndItsChoiceOnOneLine)
{
    // The longest subject beside the longest label of the narrow card.
    ModelTestAccess::capture(model().live()).subject.set(AcademicSubject::biologyChemistry);
    settle();
    items().languagesButton()->click();
    settle();
    QWidget *popover = items().languagePopover();
    ASSERT_TRUE(popover->isVisible());

    for (const char *name : {"source-language-picker", "subject-glossary-picker", "target-language-picker"}) {
        SCOPED_TRACE(name);
        auto *picker = popover->findChild<SettingsMenuPicker *>(s(name));
        ASSERT_NE(picker, nullptr);
        auto *row = qobject_cast<SettingsRow *>(picker->parentWidget());
        ASSERT_NE(row, nullptr);
        const SettingsFormText &label = row->label();
        const QFontMetrics metrics(label.font());
        // The label on one line, whole; the choice whole at the card's edge; room between.
        EXPECT_LT(label.height(), 2 * metrics.height()) << label.text().toStdString();
        EXPECT_GE(label.width(), metrics.horizontalAdvance(label.text()));
        EXPECT_GE(picker->width(), picker->sizeHint().width()) << picker->currentText().toStdString();
        EXPECT_GE(picker->x(), label.geometry().right() + 1 + SettingsFormStyle::rowTightestSpacing);
        EXPECT_EQ(picker->geometry().right(), row->width() - 1);
        const QRect inPopover(picker->mapTo(popover, QPoint()), picker->size());
        EXPECT_LE(inPopover.right(), popover->width() - WorkbenchPrimaryItems::popoverPadding);
    }
    EXPECT_EQ(popover->findChild<SettingsMenuPicker *>(s("subject-glossary-picker"))->currentText(),
              s("Biology & Chemistry"));
}

TEST_F(ToolbarView, TheLanguagesButtonExplainsItselfAlsoWhileARecordingLocksIt)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
    setPhase(LiveSessionPhase::capturing);
    WorkbenchButton *button = items().languagesButton();
    ASSERT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), s("Languages and glossary"));

    // The pointer comes to rest on the greyed button, as a person's would.
    QTest::mouseMove(window.get(), button->mapTo(window.get(), button->rect().center() - QPoint(4, 0)));
    QTest::mouseMove(window.get(), button->mapTo(window.get(), button->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000)) << "no tooltip came up";
    EXPECT_EQ(QToolTip::text(), s("Languages and glossary"));
    QToolTip::hideText();
}

// A screen reader hears a control's name again each time it is announced as changed: the
// toolbar and the caption list announce a name only when it really changes, not with each
// second of a recording nor with each refresh.
TEST_F(ToolbarView, ASecondOfARecordingAndAnUnchangedRefreshAnnounceNoName)
{
    setPhase(LiveSessionPhase::capturing, 61'000);
    auto *page = window->findChild<LivePage *>();
    ASSERT_NE(page, nullptr);
    CaptionStageView *stage = page->stage();
    const struct
    {
        const char *name;
        QWidget *widget;
    } widgets[] = {
        {"start/stop", controls().startStopButton()},
        {"pause", controls().pauseButton()},
        {"return", controls().returnButton()},
        {"clock", controls().clock()},
        {"captions toggle", items().captionsToggle()},
        {"languages", items().languagesButton()},
        {"inspector toggle", items().inspectorToggle()},
        {"audio source", items().audioSourceMenu()->button()},
        {"caption list", stage},
    };
    QHash<const QWidget *, QString> before;
    for (const auto &w : widgets)
        before.insert(w.widget, w.widget->accessibleName());

    {
        ToolbarTextChangeCounter counter;
        // One second, then every part refreshed whole with nothing else changed, as a
        // caption update or a change of the session's state refreshes them.
        ModelTestAccess::clock(model().live()).elapsedMs.set(62'000);
        settle();
        controls().refresh();
        items().refresh();
        items().audioSourceMenu()->refresh();
        page->refreshNow();
        settle();
        for (const auto &w : widgets) {
            SCOPED_TRACE(w.name);
            // The clock reads out the time, which may have moved on with the second.
            EXPECT_EQ(counter.of(w.widget), w.widget->accessibleName() == before.value(w.widget) ? 0 : 1);
        }
        EXPECT_EQ(counter.of(controls().startStopButton()), 0);
        EXPECT_EQ(counter.of(stage), 0);
    }

    // A real change is still announced (the button's new label announces itself too).
    ToolbarTextChangeCounter counter;
    controls().pauseButton()->click();
    settle();
    EXPECT_EQ(controls().pauseButton()->accessibleName(), s("Resume recording and translation"));
    EXPECT_GE(counter.of(controls().pauseButton()), 1);
    EXPECT_EQ(counter.of(controls().startStopButton()), 0);
}

// A reconnection is said once as it begins, wherever the focus is, and the clock's name
// carries it for as long as it lasts.
TEST_F(ToolbarView, AReconnectionIsSaidOnceAsItBeginsAndTheClocksNameCarriesIt)
{
    setPhase(LiveSessionPhase::capturing, 65'000);
    ToolbarTextChangeCounter counter;
    setPhase(LiveSessionPhase::reconnecting, 65'000);
    EXPECT_EQ(controls().clock()->accessibleName(), s("Elapsed time 01:05, Reconnecting…"));
    const QStringList once{s("Reconnecting to the translation service")};
    EXPECT_EQ(counter.announced(window.get()), once);

    // A second of it, and a refresh with nothing new: said no more.
    ModelTestAccess::clock(model().live()).elapsedMs.set(66'000);
    settle();
    controls().refresh();
    settle();
    EXPECT_EQ(counter.announced(window.get()), once);
    EXPECT_EQ(controls().clock()->accessibleName(), s("Elapsed time 01:06, Reconnecting…"));

    // Back on line the clock reads the time alone; the next reconnection is said again.
    setPhase(LiveSessionPhase::capturing, 67'000);
    EXPECT_EQ(controls().clock()->accessibleName(), s("Elapsed time 01:07"));
    EXPECT_EQ(counter.announced(window.get()), once);
    setPhase(LiveSessionPhase::reconnecting, 68'000);
    EXPECT_EQ(counter.announced(window.get()), once + once);
}

// Stopping from the keyboard keeps the focus on the start/stop button through the finish,
// so that the next Space starts a recording again rather than acting on whatever control
// follows it; a focus the person has moved on meanwhile stays where they put it.
TEST_F(ToolbarView, TheFocusStaysOnTheStartStopButtonAcrossAStop)
{
    const struct
    {
        const char *name;
        bool movedDuringFinish;
    } cases[] = {
        {"left alone", false},
        {"moved on while finishing", true},
    };
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setPhase(LiveSessionPhase::capturing, 10'000);
        WorkbenchButton *button = controls().startStopButton();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(window->focusWidget(), button);
        ASSERT_EQ(button->accessibleName(), s("Stop recording"));

        setPhase(LiveSessionPhase::finishing, 10'000);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_NE(window->focusWidget(), items().captionsToggle());
        // Where the focus waits, a screen reader reads what the button would.
        EXPECT_EQ(window->focusWidget(), &controls());
        EXPECT_EQ(controls().accessibleName(), s("Finishing the recording"));
        if (c.movedDuringFinish)
            items().inspectorToggle()->setFocus(Qt::TabFocusReason);

        setPhase(LiveSessionPhase::idle);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->accessibleName(), s("Start recording"));
        EXPECT_EQ(window->focusWidget(), c.movedDuringFinish ? static_cast<QWidget *>(items().inspectorToggle())
                                                             : static_cast<QWidget *>(button));
    }
}

} // namespace
