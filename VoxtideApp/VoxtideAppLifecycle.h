#pragma once

#include "auth/AuthClock.h"
#include "kit/PortalDesktopAppearance.h"
#include "workspace/SystemWorkbenchPlatform.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class AppMenus;
class AppSession;
class LoginItemService;
class AppUpdater;
class UpdateCheckResult;
class CaptionsPanel;
class CallbackURLInbox;
class GlobalShortcutMonitor;
class QuitWhileRecording;
class SettingsWindow;
class SupportChatWindow;
class ViewEnvironment;
class WorkbenchView;

// The application's delegate: it builds the process's one AppSession (and with it the
// model, the sign-in manager and the preferences) on the desktop's services, before any
// window exists, and keeps it for the life of the process. When launching finishes it
// brings up the main window, starts restoring the stored sign-in, and answers the model's
// requests for the main window.
//
// Destroyed after the event loop has ended: the windows go first, then the session (the
// model before the sign-in manager and the preferences), then the services below them.
// Main thread only.
class VoxtideAppLifecycle final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VoxtideAppLifecycle)

public:
    // `inbox` receives the browser's sign-in redirect; it must outlive the delegate.
    explicit VoxtideAppLifecycle(CallbackURLInbox &inbox, QObject *parent = nullptr);
    ~VoxtideAppLifecycle() override;

    [[nodiscard]] AppSession &session() { return *m_session; }

    // The launch: an ordinary launch shows the main window and activates it; a launch by the
    // login item (the autostart entry's argument) opens no window and keeps the tray icon
    // for this run. Either way the launch-at-login preference takes the desktop's state, the
    // bootstrap starts without being waited for, and the model's requests for the main
    // window are answered from now on.
    void applicationDidFinishLaunching();
    [[nodiscard]] bool launchedAsLoginItem() const { return m_launchedAsLoginItem; }

    // Raises and activates the main window (a minimised one is restored as it was), or
    // opens a new one when none is open.
    void bringUpMainWindow();
    // The user opened the app again while it runs (a later launch without a link): the
    // main window comes forward, even when it is already on screen.
    void reopen();

    // A link to a moment of a recording that no sign-in claimed: the main window comes
    // forward and shows the recording there. One that arrives before the launch has
    // finished waits for the main window. False for any other link.
    bool openRecordingLink(const QUrl &url);

    // The main window open now, if any.
    [[nodiscard]] WorkbenchView *mainWindow() const;

    // The user's quit (Ctrl+Q in the menus, Quit in the tray): while a recording runs it asks
    // "Stop the recording and quit?" first; a stop that is settling is waited for.
    void requestQuit();
    // The desktop's request to end (SIGTERM, SIGINT): stops a running recording without
    // asking and ends once it is saved, or at the wait's bound.
    void terminationRequested();
    [[nodiscard]] QuitWhileRecording &quitWhileRecording() { return *m_quit; }
    // The global shortcuts, which the Shortcuts settings show.
    [[nodiscard]] GlobalShortcutMonitor &shortcutMonitor() { return *m_shortcuts; }

Q_SIGNALS:
    // A main window was made; the test report watches it.
    void mainWindowCreated(WorkbenchView *window);

private:
    // Opens the floating captions window (made the first time), or closes it; a recording
    // keeps running either way. The captions command's route decides which.
    void openCaptionsPanel();
    void closeCaptionsPanel();
    // Opens the support window, or brings forward the one open.
    void openSupportWindow();
    // Opens the settings window, or brings forward the one open.
    void openSettingsWindow();
    // The launch-at-login preference follows a change made in the desktop's own settings
    // while the app was in the background.
    void applicationBecameActive();
    // The window's appearance follows the appearance setting (light, dark or the desktop's).
    void followAppearanceSetting(QWidget &window, ViewEnvironment &environment);
    // What the user's check for updates found, over the main window.
    void showUpdateCheckResult(const UpdateCheckResult &result);

    std::optional<QUrl> m_launchRecordingLink;
    bool m_launchedAsLoginItem = false;
    // Made first, so that the settings portal is asked before the session and the window are
    // built and has usually answered by the time the window shows.
    PortalDesktopAppearance m_appearance;
    std::unique_ptr<LoginItemService> m_loginItem;
    SystemWorkbenchPlatform m_platform;
    SystemAuthClock m_clock;
    std::unique_ptr<AppSession> m_session;
    std::unique_ptr<QuitWhileRecording> m_quit;
    // The software updater, kept for the life of the process; goes after the menus.
    std::unique_ptr<AppUpdater> m_updater;
    // The menu bar of the main windows and the tray icon; goes before the quit and the session.
    std::unique_ptr<AppMenus> m_menus;
    // Acts through the tray's commands on the session: goes before both.
    std::unique_ptr<GlobalShortcutMonitor> m_shortcuts;
    // Deleted when it closes, and by the destructor if still open.
    QPointer<WorkbenchView> m_mainWindow;
    // The floating captions window, made the first time it is opened; hidden when closed.
    // Goes before the session it reads.
    std::unique_ptr<CaptionsPanel> m_captionsPanel;
    // Deleted when it closes (a new one starts the chat afresh), and by the destructor.
    QPointer<SupportChatWindow> m_supportWindow;
    // Deleted when it closes (its panes read the login item afresh when it opens again).
    QPointer<SettingsWindow> m_settingsWindow;
};
