#pragma once

class QWidget;

// Whether a top-level window shows on every virtual desktop, as the floating captions do
// by default. On X11 this is the window's _NET_WM_DESKTOP: all desktops (0xFFFFFFFF) or
// the current one, written on the window before it is mapped and asked of the window
// manager once it is. Elsewhere it does nothing. Creates the native window when there is
// none yet. Main thread only.
void setOnAllDesktops(QWidget &window, bool onAll);
