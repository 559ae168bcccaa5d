// The tray icon's menu drawn from the model, per state of the live session, and the routes
// its commands take through the application's windows.

#include "app/AppSession.h"
#include "foundation/AfterFirstPaint.h"
#include "captions/CaptionsPanel.h"
#include "kit/MenuPalette.h"
#include "kit/ViewEnvironment.h"
#include "shell/AppWindows.h"
#include "shell/MenuBarCommands.h"
#include "shell/MenuBarExtra.h"
#include "shell/MenuBarIcon.h"
#include "shell/MenuBarStatus.h"
#include "shell/StopRecordingConfirmation.h"
#include "support/PendingEvents.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QSystemTrayIcon>

#include <algorithm>

using namespace WorkbenchWindowTest;
using Kind = MenuBarMenuModel::Item::Kind;

namespace {

// The application's windows as the commands see them, with every call written down. Their
// numbers are far above those of the test's own windows, which take no request of theirs.
class FakeAppWindows final : public AppWindows
{
public:
    std::optional<MainWindow> existingMainWindow() override { return main; }
    // Returns a target just as the commands need it to address a request: the existing window's
    // number, or 90007 for a window yet to come, which a test can recognise in the pending
    // request.
    MainWindowRequest::Target showMainWindow() override
    {
        calls.append(s("show main window"));
        return main ? MainWindowRequest::Target::window(main->number) : MainWindowRequest::Target::newWindow({90007});
    }
    // Walks the windows on screen rather than the set, so window order decides: with 3 and 7 shown
    // in that order, a set holding both gives 3. A number in the set that isn't shown is never
    // returned.
    std::optional<int> firstShownWindow(const QSet<int> &numbers) override
    {
        for (int number : shown) {
            if (numbers.contains(number))
                return number;
        }
        return std::nullopt;
    }
    void bringToFront(int number) override { calls.append(s("front %1").arg(number)); }
    bool isCaptionsWindowVisible() override { return captionsVisible; }
    void openCaptionsWindow() override { calls.append(s("open captions")); }
    void closeCaptionsWindow() override { calls.append(s("close captions")); }
    void openSettings() override { calls.append(s("settings")); }
    // The answer is kept and not run, so a test can change the session while the alert is still up
    // and then confirm by calling pendingAlert.
    void confirmStop(std::function<void()> confirmed) override
    {
        calls.append(s("alert"));
        pendingAlert = std::move(confirmed);
    }
    void quit() override { calls.append(s("quit")); }

    // Empty stands for no main window. The second value in the tests' {90005, true} says whether
    // that window is showing a sheet.
    std::optional<MainWindow> main;
    QList<int> shown; // the windows on screen, in window order
    bool captionsVisible = false;
    QStringList calls;
    std::function<void()> pendingAlert;
};

class MenuBarExtraTest : public WindowTest
{
protected:
    // Sets all three flags on every call, so recording(true) also clears a pause or a finishing
    // stop left by an earlier case. The flags change one after another, and anything that follows
    // the model sees the states in between.
    void recording(bool recording, bool paused = false, bool finishing = false)
    {
        ModelTestAccess::session(model().live()).isRecording.set(recording);
        ModelTestAccess::session(model().live()).isTranslationPaused.set(paused);
        ModelTestAccess::session(model().live()).isFinishingRecording.set(finishing);
    }

    FakeAppWindows windows;
};

} // namespace

TEST_F(MenuBarExtraTest, TheTrayMenuShowsTheEntriesOfTheState)
{
    MenuBarStatus status(model());
    QList<Kind> chosen;
    MenuBarExtra tray(status, [&](Kind kind) { chosen.append(kind); });

    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        const char *entries; // title [key] (+ enabled, - disabled), separators as "|"
    };
    // The cases run in this order on one model and one status, and each builds on what the last
    // one left. The paused case still reads 01:05 without setting the clock, and the finishing
    // case still offers to hide the captions, so moving a row changes what the others should
    // expect.
    const Case cases[] = {
        {"idle", [] {},
         "+Start Recording [Ctrl+R], -Pause [Ctrl+Shift+P], +Show Floating Captions [Ctrl+Alt+F], |, "
         "+Open Voxtide [], +Settings… [Ctrl+,], |, +Quit Voxtide [Ctrl+Q]"},
        {"recording 65 s",
         [&] {
             recording(true);
             ModelTestAccess::clock(model().live()).elapsedMs.set(65'000);
         },
         "+Stop Recording · 01:05 [Ctrl+R], +Pause [Ctrl+Shift+P], +Show Floating Captions [Ctrl+Alt+F], |, "
         "+Open Voxtide [], +Settings… [Ctrl+,], |, +Quit Voxtide [Ctrl+Q]"},
        {"paused, captions window open",
         [&] {
             recording(true, true);
             status.setPanelOpen(true);
         },
         "+Stop Recording · 01:05 [Ctrl+R], +Resume [Ctrl+Shift+P], +Hide Floating Captions [Ctrl+Alt+F], |, "
         "+Open Voxtide [], +Settings… [Ctrl+,], |, +Quit Voxtide [Ctrl+Q]"},
        {"paused and finishing", [&] { recording(true, true, true); },
         "-Start Recording [Ctrl+R], -Pause [Ctrl+Shift+P], +Hide Floating Captions [Ctrl+Alt+F], |, "
         "+Open Voxtide [], +Settings… [Ctrl+,], |, +Quit Voxtide [Ctrl+Q]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        QStringList entries;
        // No events are processed between arranging the state and reading the menu, so the menu
        // has to be up to date by the time it is asked for.
        for (const QAction *action : tray.menu().actions()) {
            if (action->isSeparator()) {
                entries.append(s("|"));
                continue;
            }
            // The sign goes in first, then title and keys together in a single pass, so a percent
            // sign in a title could not be taken for a placeholder. An entry without keys ends in
            // "[]".
            entries.append(s("%1%2 [%3]")
                               .arg(action->isEnabled() ? s("+") : s("-"))
                               .arg(action->text(), action->shortcut().toString(QKeySequence::NativeText)));
            EXPECT_EQ(action->shortcutContext(), Qt::WidgetShortcut) << "the menu bar owns the keys";
        }
        EXPECT_EQ(entries.join(s(", ")), s(c.entries));
    }

    // Choosing an entry hands its kind to the commands.
    tray.action(Kind::panel)->trigger();
    tray.action(Kind::quit)->trigger();
    EXPECT_EQ(chosen, (QList<Kind>{Kind::panel, Kind::quit}));
    // There is no icon on a desktop without a tray. In the last case the stop is finishing while
    // isRecording is still true, so the tooltip says "recording" although the menu's first entry
    // already reads "Start Recording".
    if (tray.trayIcon()) {
        EXPECT_EQ(tray.trayIcon()->toolTip(), s("Voxtide, recording"));
    }
}

// The tray is no part of the main window's first frame: its menu is made with its icon once
// that frame is on screen (or when asked for, where the desktop has no tray), in the state
// of that moment.
TEST_F(MenuBarExtraTest, TheTrayMenuIsMadeOnceTheFirstFrameIsOnScreen)
{
    // Looks for the menu among the application's top-level widgets, because asking the tray for it
    // would create it and spoil the count.
    const auto trayMenus = [] {
        return std::ranges::count_if(QApplication::topLevelWidgets(), [](const QWidget *widget) {
            return qobject_cast<const QMenu *>(widget) && widget->objectName() == s("tray-menu");
        });
    };
    // Menus of the same name may be around already, so the checks below count from here.
    const auto before = trayMenus();
    AfterFirstPaint::hold(std::chrono::hours(1));
    // The gate is shared by the whole process, so it is reset however this test is left; a gate
    // still held would keep back the work of later tests.
    const auto openGate = qScopeGuard([] { AfterFirstPaint::reset(); });
    MenuBarStatus status(model());
    MenuBarExtra tray(status, [](Kind) {});
    // The state changes while the gate is shut. The menu made afterwards has to show this
    // recording and its 65 seconds, not the idle state in which the tray was constructed.
    recording(true);
    ModelTestAccess::clock(model().live()).elapsedMs.set(65'000);
    processPendingEvents();
    EXPECT_EQ(trayMenus(), before) << "made before the first frame";

    AfterFirstPaint::open();
    processPendingEvents();
    // Opening the gate makes a menu only where there is an icon to carry it.
    EXPECT_EQ(trayMenus(), before + (tray.trayIcon() ? 1 : 0));
    if (tray.trayIcon()) {
        EXPECT_EQ(tray.trayIcon()->contextMenu(), &tray.menu());
    }
    // Asking for an action makes the menu if it isn't there yet. Either way exactly one exists
    // from here on: made by the gate with an icon, or by this call without one.
    EXPECT_EQ(tray.action(Kind::recording)->text(), s("Stop Recording · 01:05"));
    EXPECT_EQ(trayMenus(), before + 1);
    // Once made, the menu goes on following the clock instead of keeping the text of the moment it
    // was created.
    ModelTestAccess::clock(model().live()).elapsedMs.set(66'000);
    processPendingEvents();
    EXPECT_EQ(tray.action(Kind::recording)->text(), s("Stop Recording · 01:06"));
}

TEST_F(MenuBarExtraTest, ScreenshotsOfTheOpenTrayMenu)
{
    const MenusOpenAtOnce menus;
    // The tray's menu belongs to no window: it takes the main window's appearance as it opens.
    MenuBarStatus status(model());
    MenuBarExtra tray(status, [](Kind) {});
    tray.setAppearanceSource(window.get());
    recording(true);
    // 754 seconds are 12 full minutes, which is 720 seconds, and 34 more, hence 12:34.
    ModelTestAccess::clock(model().live()).elapsedMs.set(754'000);
    EXPECT_EQ(tray.action(Kind::recording)->text(), s("Stop Recording · 12:34"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        desktop.setAppearance(appearance);
        // The window has to finish switching before the menu opens, since the menu takes its
        // colours from the window at that moment.
        settle();
        tray.menu().popup(QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tray.menu().isVisible(); }, 5000));
        settle();
        // The window's appearance, on a raised surface where the window is black.
        EXPECT_EQ(tray.menu().palette().color(QPalette::Window),
                  menuPalette(ViewEnvironment::of(window.get())).color(QPalette::Window));
        EXPECT_EQ(tray.menu().palette().color(QPalette::WindowText), window->palette().color(QPalette::WindowText));
        EXPECT_NE(tray.menu().palette().color(QPalette::Window), QColor(Qt::black));
        // The image is sized in device pixels and then told its ratio, so the menu paints in its
        // own coordinates at full resolution: at a scale of 2, a menu of 200 by 150 fills 400 by
        // 300 pixels. A new QImage has undefined contents, so it is cleared before painting, and
        // whatever the menu leaves uncovered stays transparent.
        QImage image(tray.menu().size() * ScreenshotStage::scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ScreenshotStage::scale);
        image.fill(Qt::transparent);
        tray.menu().render(&image);
        // Saving doesn't create missing folders, so the directory has to exist first.
        QDir().mkpath(ScreenshotStage::directory());
        EXPECT_TRUE(image.save(QDir(ScreenshotStage::directory())
                                   .filePath(appearance == Appearance::dark ? s("tray-menu-recording-dark.png")
                                                                            : s("tray-menu-recording-light.png"))));
        // The menu is closed before the next round so that it opens afresh and picks up the other
        // appearance.
        tray.menu().hide();
        settle();
    }
}

TEST_F(MenuBarExtraTest, TheRecordingIconCarriesTheRedDotInItsTopRightCorner)
{
    const QImage idle = MenuBarIcon::image(false).pixmap(QSize(18, 18), 2).toImage();
    const QImage busy = MenuBarIcon::image(true).pixmap(QSize(18, 18), 2).toImage();
    // An 18 pt icon at a ratio of 2 has 36 pixels a side. The size is asserted first because the
    // position below only means the top right corner in an image of that size: pixel (32, 4) is
    // the point (16, 2).
    ASSERT_EQ(busy.size(), QSize(36, 36));
    const QColor dot = busy.pixelColor(32, 4);
    EXPECT_EQ(std::tuple(dot.red(), dot.green(), dot.blue()), std::tuple(229, 72, 77));
    EXPECT_NE(idle.pixelColor(32, 4), dot);
}

TEST_F(MenuBarExtraTest, StopRoutesFollowThePreferenceAndWhoIsAsking)
{
    using Route = MenuBarCommands::StopRoute;
    struct Case
    {
        const char *name;
        bool confirms;
        std::optional<AppWindows::MainWindow> main;
        QList<int> asking; // registered and shown
        Route route;
        const char *calls;
    };
    // The rows follow the order in which the route is decided. Without confirmation the stop
    // happens whatever the windows are doing; otherwise a window already asking comes first, then
    // a main window free of sheets, and the alert is left for the rest.
    const Case cases[] = {
        {"no confirmation: stops at once, even under a sheet", false, AppWindows::MainWindow{90005, true}, {},
         {Route::Kind::stopNow, std::nullopt}, ""},
        {"a window already asks: it comes forward", true, AppWindows::MainWindow{90005, false}, {90009},
         {Route::Kind::frontAskingWindow, 90009}, "front 90009"},
        {"the main window asks", true, AppWindows::MainWindow{90005, false}, {}, {Route::Kind::askInMainWindow, 90005},
         "show main window"},
        {"the main window shows a sheet: an alert asks", true, AppWindows::MainWindow{90005, true}, {},
         {Route::Kind::askInAlert, std::nullopt}, "alert"},
        {"no main window: an alert asks", true, std::nullopt, {}, {Route::Kind::askInAlert, std::nullopt}, "alert"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a running recording again, since the row without confirmation leaves it
        // finishing or ended.
        recording(true);
        session->preferences().setConfirmsBeforeStopping(c.confirms);
        for (int number : c.asking)
            session->setWindowAsksToStop(number, true);
        windows.main = c.main;
        windows.shown = c.asking;
        windows.calls.clear();

        // The commands object lives for this one call, so whatever a later stop has to know about
        // an earlier one is held by the session or the windows.
        EXPECT_EQ(MenuBarCommands(*session, windows).requestStop(), c.route);
        EXPECT_EQ(windows.calls.join(u','), s(c.calls));
        // No real window has the number 90005, so the request stays pending and can be compared
        // here.
        if (c.route.kind == Route::Kind::askInMainWindow) {
            EXPECT_EQ(session->pendingPresentation(), (MainWindowRequest{MainWindowPresentation::stopRecording(),
                                                                         MainWindowRequest::Target::window(90005)}));
        }
        // The stop goes on in the background and may be seen at either stage, still finishing or
        // already ended, so both count as stopped.
        if (c.route.kind == Route::Kind::stopNow) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return model().live().session().isFinishingRecording.get() || !model().live().session().isRecording.get(); },
                5000));
        }
        // Takes the asking window off the session's list; otherwise the next row would be sent to
        // 90009 instead of its own route.
        for (int number : c.asking)
            session->setWindowAsksToStop(number, false);
    }
}

// The tray's stop asks the main window's own question: the window it names puts up the same
// "Stop the recording?" its own Stop asks and registers it, and a second stop from the tray
// brings that question forward instead of asking again.
TEST_F(MenuBarExtraTest, TheTraysStopAsksTheMainWindowsOwnQuestion)
{
    using Route = MenuBarCommands::StopRoute;
    // Here the fake reports the number of the test's real window, so that window recognises the
    // request as its own and takes it. That needs a window that has a number in the first place.
    ASSERT_TRUE(window->windowNumber().has_value());
    const int number = static_cast<int>(*window->windowNumber());
    session->preferences().setConfirmsBeforeStopping(true);
    recording(true);
    windows.main = AppWindows::MainWindow{number, false};
    windows.shown = {number};

    EXPECT_EQ(MenuBarCommands(*session, windows).requestStop(), (Route{Route::Kind::askInMainWindow, number}));
    // Nothing is settled in between: the question has to be up by the time requestStop() returns.
    auto *question = qobject_cast<StopRecordingConfirmation *>(window->stopConfirmation());
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(session->pendingPresentation(), std::nullopt) << "the window took the request";
    EXPECT_EQ(session->windowsAskingToStop(), QSet<int>{number});

    // The window registered itself when it put up the question, and the fake lists it as shown;
    // the two together turn the second stop into bringing it forward.
    EXPECT_EQ(MenuBarCommands(*session, windows).requestStop(), (Route{Route::Kind::frontAskingWindow, number}));
    settle();
    EXPECT_EQ(window->stopConfirmation(), question) << "the same question, not a second one";

    // Answering has to do three things: take the question down, remove the window from those
    // asking, and stop the recording. A number left behind would send later stops to a window that
    // no longer asks.
    question->stopButton()->click();
    settle();
    EXPECT_EQ(window->stopConfirmation(), nullptr);
    EXPECT_TRUE(session->windowsAskingToStop().isEmpty());
    EXPECT_TRUE(waitUntil(
        [&] { return model().live().session().isFinishingRecording.get() || !model().live().session().isRecording.get(); }));
}

// The floating captions and the tray take the same stop route: while the captions window asks
// "Stop the recording?", the tray's stop brings that question forward rather than asking a
// second one, and the answer there stops the recording.
TEST_F(MenuBarExtraTest, TheTraysStopBringsTheFloatingCaptionsQuestionForward)
{
    using Route = MenuBarCommands::StopRoute;
    CaptionsPanel panel(*session, desktop);
    panel.show();
    settle();
    session->preferences().setConfirmsBeforeStopping(true);
    recording(true);
    settle();

    // The question is opened from the captions window itself, not through the commands, so the
    // tray can learn of it only from the number registered with the session.
    panel.requestStop();
    StopRecordingConfirmation *question = panel.stopConfirmation();
    ASSERT_NE(question, nullptr);
    const int number = static_cast<int>(panel.winId());
    EXPECT_EQ(session->windowsAskingToStop(), QSet<int>{number});

    // This main window has no sheet and could ask. It is offered on purpose: the question already
    // open in the captions window has to win over it.
    windows.main = AppWindows::MainWindow{90005, false};
    windows.shown = {number};
    EXPECT_EQ(MenuBarCommands(*session, windows).requestStop(), (Route{Route::Kind::frontAskingWindow, number}));
    EXPECT_EQ(windows.calls.join(u','), s("front %1").arg(number)) << "no alert, no second question";
    EXPECT_EQ(panel.stopConfirmation(), question);

    question->stopButton()->click();
    settle();
    EXPECT_EQ(panel.stopConfirmation(), nullptr);
    EXPECT_TRUE(session->windowsAskingToStop().isEmpty());
    EXPECT_TRUE(waitUntil(
        [&] { return model().live().session().isFinishingRecording.get() || !model().live().session().isRecording.get(); }));
}

TEST_F(MenuBarExtraTest, TheStopAlertStopsOnlyWhatStillRunsAndNothingIsStoppedTwice)
{
    session->preferences().setConfirmsBeforeStopping(true);
    recording(true);
    // The fake has no main window here, so the route falls to the alert and its answer is held in
    // pendingAlert.
    EXPECT_EQ(MenuBarCommands(*session, windows).requestStop()->kind, MenuBarCommands::StopRoute::Kind::askInAlert);
    // The recording was stopped elsewhere while the alert was up.
    recording(false);
    // The answer arrives after the recording has ended, so the callback has to look at the session
    // again when it runs and not act on what was true when the alert opened.
    windows.pendingAlert();
    settle();
    EXPECT_FALSE(model().live().session().isFinishingRecording.get());

    // Nothing runs, or it is being finished: the stop route does nothing at all.
    for (const bool finishing : {false, true}) {
        // The first round sets every flag to false, so nothing runs; the second sets recording and
        // finishing together, a stop under way. Both must give no route and touch no window.
        recording(finishing, false, finishing);
        windows.calls.clear();
        EXPECT_EQ(MenuBarCommands(*session, windows).requestStop(), std::nullopt);
        EXPECT_TRUE(windows.calls.isEmpty());
    }
}

TEST_F(MenuBarExtraTest, StartRoutesFrontASheetOrAskForTheSignIn)
{
    // The main window shows a sheet: it comes forward and nothing starts.
    windows.main = AppWindows::MainWindow{90005, true};
    // The sheet decides before anything else: the route ends at bringing the window forward, and
    // no request is left for it to act on later.
    EXPECT_EQ(MenuBarCommands(*session, windows).startRecording(), MenuBarCommands::StartRoute::frontMainWindow);
    EXPECT_EQ(windows.calls.join(u','), s("show main window"));
    EXPECT_EQ(session->pendingPresentation(), std::nullopt);

    // Signed out, no main window: one is brought up and asked to show the sign-in. (The
    // test's window is hidden, so that it has no number and leaves the request waiting.)
    window->hide();
    settle();
    windows.main = std::nullopt;
    windows.calls.clear();
    // The route reads "start" although no recording comes of it: signed out, the start turns into
    // a request for the sign-in.
    EXPECT_EQ(MenuBarCommands(*session, windows).startRecording(), MenuBarCommands::StartRoute::start);
    EXPECT_EQ(windows.calls.join(u','), s("show main window"));
    // The request is addressed to the very target that showMainWindow() returned, so that the
    // window being brought up is the one to show the sign-in.
    EXPECT_EQ(session->pendingPresentation(),
              (MainWindowRequest{MainWindowPresentation::signIn(SignInReason::startTranslation),
                                 MainWindowRequest::Target::newWindow({90007})}));
    EXPECT_FALSE(model().live().session().isRecording.get());
}

TEST_F(MenuBarExtraTest, TrayEntriesAndShortcutsActOnTheModelNotOnTheMenuShown)
{
    struct Case
    {
        const char *name;
        std::function<void()> act;
        const char *calls;
    };
    windows.main = AppWindows::MainWindow{90005, false};
    // Entries and shortcuts go through the same commands, one by the entry's kind and the other by
    // its action. The recording state carries over from row to row, so the rows that depend on it
    // set it themselves.
    const Case cases[] = {
        {"captions entry, window closed", [&] { MenuBarCommands(*session, windows).perform(Kind::panel); },
         "open captions"},
        {"captions entry, window open",
         [&] {
             // Whether to open or close is read from the windows when the command runs. The flag
             // is put back afterwards because the captions shortcut further down expects a closed
             // window.
             windows.captionsVisible = true;
             MenuBarCommands(*session, windows).perform(Kind::panel);
             windows.captionsVisible = false;
         },
         "close captions"},
        {"Open Voxtide", [&] { MenuBarCommands(*session, windows).perform(Kind::open); }, "show main window"},
        {"Settings…", [&] { MenuBarCommands(*session, windows).perform(Kind::settings); }, "settings"},
        {"Quit Voxtide", [&] { MenuBarCommands(*session, windows).perform(Kind::quit); }, "quit"},
        {"the captions shortcut", [&] { MenuBarCommands(*session, windows).perform(ShortcutAction::toggleCaptionsPanel); },
         "open captions"},
        {"the recording shortcut while a stop finishes does nothing",
         [&] {
             // Recording is still true while the stop finishes, yet the toggle must neither stop a
             // second time nor start anew.
             recording(true, false, true);
             MenuBarCommands(*session, windows).perform(ShortcutAction::toggleRecording);
         },
         ""},
        {"the pause shortcut while nothing records does nothing",
         [&] {
             recording(false);
             MenuBarCommands(*session, windows).perform(ShortcutAction::togglePause);
         },
         ""},
        {"the recording entry reads the model: it started after the menu was drawn, so it stops",
         [&] {
             // With confirmation on and no sheet showing, the stop takes the route through the
             // main window, so bringing that window up is the one call expected.
             session->preferences().setConfirmsBeforeStopping(true);
             recording(true);
             MenuBarCommands(*session, windows).perform(Kind::recording);
         },
         "show main window"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        windows.calls.clear();
        c.act();
        EXPECT_EQ(windows.calls.join(u','), s(c.calls));
    }
}
