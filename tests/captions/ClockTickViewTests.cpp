// One second of a recording as the windows see it: the main window, the floating captions
// window and the tray's menu. Only the clocks move on (and what reads the time); no view
// runs its whole refresh, and everything else stays as it is.

#include "captions/CaptionsPanel.h"
#include "captions/CaptionsPanelBar.h"
#include "captions/CaptionsPanelContent.h"
#include "captions/ListeningIndicator.h"
#include "foundation/RefreshScheduler.h"
#include "kit/RecordingDot.h"
#include "kit/RollingClockText.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "LiveCaptionsTestSupport.h"
#include "shell/LiveSessionPhase.h"
#include "shell/MenuBarStatus.h"
#include "shell/RecordingClock.h"
#include "shell/WorkbenchRecordingControls.h"
#include "style/AnimationTicker.h"
#include "support/ManualFrames.h"
#include "support/PaintCounter.h"
#include "support/AccessibilityEventLog.h"
#include "workspace/ModelTestAccess.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>

#include <map>
#include <set>

using namespace WorkbenchWindowTest;
using namespace LiveCaptionsTest;

namespace {

class ClockTickTest : public LiveCaptionsWindowTest
{
protected:
    void SetUp() override
    {
        LiveCaptionsWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The window's first load (the stored sign-in, the workspace, the note draft) ends
        // when it ends; what it changes is no second of the clock's.
        ASSERT_TRUE(waitUntil([&] { return window->hasCompletedInitialLoad(); }));
        panel = std::make_unique<CaptionsPanel>(*session, desktop);
        panel->show();
        tray = std::make_unique<MenuBarStatus>(model());
        settle();
    }

    void TearDown() override
    {
        tray.reset();
        panel.reset();
        LiveCaptionsWindowTest::TearDown();
    }

    struct ViewRefreshes
    {
        QString view; // the class of the view the scheduler refreshes
        qint64 runs = 0;
    };

    // Every coalesced refresh the two windows' views have run so far, per view.
    [[nodiscard]] std::map<const RefreshScheduler *, ViewRefreshes> refreshesSoFar() const
    {
        std::map<const RefreshScheduler *, ViewRefreshes> refreshes;
        for (const QWidget *root : {static_cast<const QWidget *>(window.get()), static_cast<const QWidget *>(panel.get())}) {
            for (const RefreshScheduler *scheduler : root->findChildren<RefreshScheduler *>())
                refreshes[scheduler] = {QString::fromLatin1(scheduler->parent()->metaObject()->className()),
                                        scheduler->runCount()};
        }
        return refreshes;
    }

    std::unique_ptr<CaptionsPanel> panel;
    std::unique_ptr<MenuBarStatus> tray;
};

TEST_F(ClockTickTest, OneSecondOfARecordingMovesOnlyTheClocksOnAndRefreshesNoViewWhole)
{
    setPhase(LiveSessionPhase::capturing);
    ModelTestAccess::clock(model().live()).elapsedMs.set(61'000);
    settle();
    const std::map<const RefreshScheduler *, ViewRefreshes> before = refreshesSoFar();
    std::set<QString> counted;
    for (const auto &[scheduler, refreshes] : before)
        counted.insert(refreshes.view);
    // The views a second must leave alone are there to be counted, and so are the clocks.
    for (const char *view : {"WorkbenchView", "LivePage", "WorkbenchPrimaryItems", "AudioSourceMenu",
                             "WorkbenchBannerColumn", "WorkbenchRecordingControls", "CaptionsPanel"})
        ASSERT_TRUE(counted.contains(QString::fromLatin1(view))) << view;
    // The menus and the floating window's commands follow these.
    QSignalSpy windowActions(window.get(), &WorkbenchView::commandActionsChanged);
    QSignalSpy toolbarState(window.get(), &WorkbenchView::toolbarStateChanged);
    QSignalSpy panelActions(panel.get(), &CaptionsPanel::commandActionsChanged);
    QSignalSpy trayMenu(tray.get(), &MenuBarStatus::menuChanged);

    ModelTestAccess::clock(model().live()).elapsedMs.set(62'000);
    settle();

    // The views that show the time (the toolbar's recording controls, the floating window)
    // set the time alone.
    const std::map<const RefreshScheduler *, ViewRefreshes> after = refreshesSoFar();
    ASSERT_EQ(after.size(), before.size());
    for (const auto &[scheduler, refreshes] : after) {
        SCOPED_TRACE(refreshes.view.toStdString());
        EXPECT_EQ(refreshes.runs - before.at(scheduler).runs, 0) << "a whole refresh for one second";
    }
    EXPECT_EQ(windowActions.count(), 0);
    EXPECT_EQ(toolbarState.count(), 0);
    EXPECT_EQ(panelActions.count(), 0);
    ASSERT_EQ(trayMenu.count(), 1);

    // And the clocks read the new time.
    const auto *controls = window->findChild<WorkbenchRecordingControls *>();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->clock()->elapsedMs(), 62'000);
    EXPECT_EQ(controls->returnClock()->elapsedMs(), 62'000);
    EXPECT_EQ(controls->returnButton()->accessibleName(),
              ReturnButtonLook::of(LiveSessionPhase::capturing, 62'000).accessibleName);
    const QLabel *elapsed = panel->content().bar()->elapsedLabel();
    EXPECT_EQ(elapsed->text(), s("01:02"));
    EXPECT_EQ(elapsed->accessibleName(), elapsedTimeAccessibilityLabel(62'000, LiveSessionPhase::capturing));
    EXPECT_EQ(panel->shownState().elapsedMs, 62'000);
    EXPECT_EQ(tray->menu(), MenuBarMenuModel(true, false, false, MenuBarMenuModel::statusText(62'000, false), false,
                                             false));
}

// The clocks of both windows change with the frame that draws what moves there (in the
// main window the recording dot): a new second alone flushes neither window.
TEST_F(ClockTickTest, ANewSecondIsDrawnWithTheNextFrameInBothWindows)
{
    setPhase(LiveSessionPhase::capturing);
    ModelTestAccess::clock(model().live()).elapsedMs.set(61'000);
    auto *controls = window->findChild<WorkbenchRecordingControls *>();
    ASSERT_NE(controls, nullptr);
    RollingClockText &clockText = *controls->clock()->clockText();
    // The start button's change of label and the first roll are over.
    ASSERT_TRUE(waitUntil([&] {
        return controls->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).isEmpty() && !clockText.isRolling();
    }));
    settle();
    AnimationTicker::ManualTime time(AnimationTicker::now());
    settle();
    const QLabel *elapsed = panel->content().bar()->elapsedLabel();

    PaintCounter paints;
    ModelTestAccess::clock(model().live()).elapsedMs.set(62'000);
    settle();
    EXPECT_EQ(paints.flushesOf(*window), 0) << paints.describeIn(*window);
    EXPECT_EQ(paints.flushesOf(*panel), 0) << paints.describeIn(*panel);
    EXPECT_EQ(elapsed->text(), s("01:02")) << "the label holds the new second at once";

    time.advanceBy(oneFrameMs);
    settle();
    EXPECT_EQ(paints.flushesOf(*window), 1) << paints.describeIn(*window);
    EXPECT_GE(paints.of(&clockText), 1) << "the roll begins on the tick";
    EXPECT_GE(paints.of(controls->clock()->dot()), 1);
    EXPECT_EQ(paints.flushesOf(*panel), 1) << paints.describeIn(*panel);
    EXPECT_GE(paints.of(elapsed), 1);
}

// A screen reader hears a name again each time it is announced as changed: the floating
// window's bar and the listening lines announce theirs only when they change, not with each
// refresh nor with a change of the desktop's look.
TEST_F(ClockTickTest, AnUnchangedRefreshOfTheFloatingBarAndTheListeningLinesAnnouncesNoName)
{
    setPhase(LiveSessionPhase::capturing);
    ModelTestAccess::clock(model().live()).elapsedMs.set(61'000);
    settle();
    CaptionsPanelBar *bar = panel->content().bar();
    QList<QWidget *> quiet{bar};
    for (QWidget *indicator : panel->findChildren<ListeningIndicator *>())
        quiet.append(indicator);
    for (QWidget *indicator : window->findChildren<ListeningIndicator *>())
        quiet.append(indicator);
    ASSERT_GE(quiet.size(), 3) << "the bar and a listening line in each window";
    const auto isQuiet = [&quiet](const QObject *object) {
        const auto *about = object && object->isWidgetType() ? static_cast<const QWidget *>(object) : nullptr;
        for (const QWidget *widget : quiet) {
            if (about && (about == widget || widget->isAncestorOf(about)))
                return true;
        }
        return false;
    };

    AccessibilityEventLog log;
    ModelTestAccess::clock(model().live()).elapsedMs.set(62'000);
    settle();
    panel->refreshNow();
    for (QWidget *widget : quiet) {
        QEvent change(ViewEnvironment::changeEventType());
        QCoreApplication::sendEvent(widget, &change);
    }
    settle();
    QStringList announced;
    for (const AccessibilityEventLog::Entry &entry : log.of(QAccessible::NameChanged)) {
        if (isQuiet(entry.object))
            announced.append(entry.name);
    }
    EXPECT_EQ(announced, QStringList{s("Elapsed time 01:02")}) << "the time, once, and nothing else";
}

TEST_F(ClockTickTest, ARefreshRunTwiceInARowChangesNothing)
{
    setPhase(LiveSessionPhase::capturing);
    ModelTestAccess::clock(model().live()).elapsedMs.set(62'000);
    settle();
    auto *controls = window->findChild<WorkbenchRecordingControls *>();
    ASSERT_NE(controls, nullptr);
    const StartStopButtonLook look = controls->startStopLook();
    const std::optional<WorkbenchRecordingControls::LabelTransition> transition = controls->lastLabelTransition();

    controls->refresh();
    controls->refresh();
    panel->refreshNow();

    EXPECT_EQ(controls->startStopLook(), look);
    EXPECT_EQ(controls->lastLabelTransition(), transition) << "no label change to show";
    EXPECT_EQ(controls->clock()->elapsedMs(), 62'000);
    EXPECT_EQ(panel->content().bar()->elapsedLabel()->text(), s("01:02"));
}

} // namespace
