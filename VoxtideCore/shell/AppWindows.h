#pragma once

#include "app/MainWindowRequest.h"

#include <QSet>

#include <functional>
#include <optional>

// What the tray menu and the global shortcuts need of the application's windows, which
// only the application knows: they work whether or not a main window exists, so every
// action finds or opens the right window first. Windows are named by their numbers.
// Main thread only.
class AppWindows
{
public:
    virtual ~AppWindows() = default;

    struct MainWindow
    {
        int number = 0;
        bool hasSheet = false; // a sheet, dialog or card of the window is up
    };

    // The main window that would be raised: the frontmost visible or minimised one.
    [[nodiscard]] virtual std::optional<MainWindow> existingMainWindow() = 0;
    // Activates the application and raises the main window, or opens a new one; the target
    // that addresses it.
    virtual MainWindowRequest::Target showMainWindow() = 0;
    // The first window, in the application's window order, whose number is in `numbers`
    // and that is visible or minimised.
    [[nodiscard]] virtual std::optional<int> firstShownWindow(const QSet<int> &numbers) = 0;
    // Activates the application and brings the window forward (restoring it when it is
    // minimised); nothing when no window has that number any more.
    virtual void bringToFront(int number) = 0;

    [[nodiscard]] virtual bool isCaptionsWindowVisible() = 0;
    // Opens the floating captions window, remembering the window that had the focus.
    virtual void openCaptionsWindow() = 0;
    virtual void closeCaptionsWindow() = 0;

    virtual void openSettings() = 0;
    // Asks "Stop the recording?" on a later turn of the event loop, outside the caller;
    // runs `confirmed` when the user answers "Stop Recording".
    virtual void confirmStop(std::function<void()> confirmed) = 0;
    // The application's quit, which guards a running recording.
    virtual void quit() = 0;
};
