#pragma once

#include <QList>
#include <QRectF>

class QWidget;

// What the floating captions window asks of the window system, and the window tests the
// menus and the error monitor make. On X11 a pinned window is a utility window kept above
// the others (_NET_WM_WINDOW_TYPE_UTILITY, _NET_WM_STATE_ABOVE); unpinned it stays a
// utility window at the normal level. Main thread only.
namespace FloatingWindowConfigurator {

struct Settings
{
    bool isPinned = true;
    bool onAllSpaces = true; // on every virtual desktop
    double opacity = 1.0;    // 0.5 … 1.0

    friend bool operator==(const Settings &, const Settings &) = default;
};

// The window flags of the captions window for `isPinned`.
[[nodiscard]] Qt::WindowFlags windowFlags(bool isPinned);

// Applies the level, the virtual desktops, the transparency and the largest size (the
// screen's available width and half its height) to the top-level `window`, shown or not,
// without hiding it.
void configure(QWidget &window, const Settings &settings);

} // namespace FloatingWindowConfigurator

// The object name of the floating captions window.
inline constexpr char captionsWindowName[] = "captions";

// Whether one of `windows` is the captions window and is shown.
[[nodiscard]] bool captionsWindowIsVisible(const QList<QWidget *> &windows);
// Whether one of `windows` is a main window that can be seen: shown, not minimised and not
// covered completely by other windows.
[[nodiscard]] bool isMainWindowOnScreen(const QList<QWidget *> &windows);
// The top of each main window of `windows` that is shown, from its title bar down to the
// bottom of its toolbar, in the window system's coordinates: what the captions window must
// not hide when it first opens.
[[nodiscard]] QList<QRectF> mainWindowToolbars(const QList<QWidget *> &windows);
