#pragma once

#include "shell/AppWindows.h"

#include <QObject>

#include <functional>
#include <memory>

class AppSession;
class AppUpdater;
class MenuBarExtra;
class MenuBarStatus;
class WorkbenchView;

// The application's menus: the menu bar it installs on each main window, and the tray icon
// with its menu, both drawn from the session and the main window. It is also what the
// tray's commands know of the application's windows.
//
// Main thread only; the session outlives it.
class AppMenus final : public QObject, public AppWindows
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppMenus)

public:
    struct Routes
    {
        // The main window open now, if any.
        std::function<WorkbenchView *()> mainWindow;
        // Raises the main window, or opens one.
        std::function<void()> bringUpMainWindow;
        // The user's quit, which guards a running recording.
        std::function<void()> quit;
        // Open the floating captions window (remembering the window that had the focus),
        // or close it; a recording keeps running either way.
        std::function<void()> openCaptionsWindow;
        std::function<void()> closeCaptionsWindow;
        // Opens the settings window, or brings forward the one open.
        std::function<void()> openSettings;
    };

    // `updater` outlives the menus; its check is the application menu's "Check for Updates…".
    AppMenus(AppSession &session, Routes routes, AppUpdater &updater, QObject *parent = nullptr);
    ~AppMenus() override;

    // Gives `window` the application's menu bar.
    void install(WorkbenchView &window);

    [[nodiscard]] MenuBarExtra &tray() { return *m_tray; }

    // AppWindows
    [[nodiscard]] std::optional<MainWindow> existingMainWindow() override;
    MainWindowRequest::Target showMainWindow() override;
    [[nodiscard]] std::optional<int> firstShownWindow(const QSet<int> &numbers) override;
    void bringToFront(int number) override;
    [[nodiscard]] bool isCaptionsWindowVisible() override;
    void openCaptionsWindow() override;
    void closeCaptionsWindow() override;
    void openSettings() override;
    void confirmStop(std::function<void()> confirmed) override;
    void quit() override;

private:
    AppSession &m_session;
    Routes m_routes;
    AppUpdater &m_updater;
    std::unique_ptr<MenuBarStatus> m_status;
    std::unique_ptr<MenuBarExtra> m_tray;
};
