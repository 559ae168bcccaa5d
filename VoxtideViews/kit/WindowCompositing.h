#pragma once

// Whether the window system blends translucent windows with what lies behind them. A
// window with rounded corners is drawn on a clear background; without a compositor the
// clear pixels show black, so such windows are drawn opaque with square corners instead.
// On X11 a compositor announces itself by owning the `_NET_WM_CM_S<screen>` selection; on
// other platforms one is taken to run. Main thread only.
namespace WindowCompositing {

// Asks the window system now (a round trip on X11).
[[nodiscard]] bool isActive();

} // namespace WindowCompositing
