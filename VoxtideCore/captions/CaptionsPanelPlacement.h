#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class AppPreferences;

// Where the floating captions window opens, remembered per arrangement of screens.
//
// Frames and screens here are in the stored coordinates: points with the origin at the
// bottom-left corner of the primary screen and y growing upwards, so that remembered frames
// keep their meaning whatever the window system's own origin. toStored() and fromStored()
// convert at the edge from and to the window system's coordinates (y down), given the
// primary screen's geometry there.
namespace CaptionsPanelPlacement {

inline constexpr double defaultWidth = 520;
inline constexpr double defaultHeight = 180;
// The default window's top-right corner lies this far left of and below the primary
// screen's top-right corner.
inline constexpr double defaultInset = 24;

// "x,y,width,height" of every screen, each number rounded half away from zero, the screens
// sorted, joined with ";": the same arrangement gives the same key in any order.
[[nodiscard]] QString layoutKey(const QList<QRectF> &screens);

// Whether at least half of `frame`'s area lies on one of the screens.
[[nodiscard]] bool isHalfVisible(const QRectF &frame, const QList<QRectF> &screens);

// The remembered frame for this arrangement while remembering is on and the frame is half
// visible; otherwise 520 × 180 near the top-right corner of the first (primary) screen.
[[nodiscard]] QRectF initialFrame(const QList<QRectF> &screens, const AppPreferences &preferences);

[[nodiscard]] QRectF toStored(const QRectF &windowSystemRect, const QRectF &primaryScreen);
[[nodiscard]] QRectF fromStored(const QRectF &storedRect, const QRectF &primaryScreen);

} // namespace CaptionsPanelPlacement
