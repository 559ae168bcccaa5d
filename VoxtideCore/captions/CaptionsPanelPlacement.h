#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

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

// What a first opening keeps clear of, in stored coordinates: the main windows' toolbars,
// whose buttons the student needs, and the part of the primary screen that windows may use
// (without the desktop's panels); the primary screen's whole frame when none is given.
struct Surroundings
{
    QList<QRectF> keepClear;
    std::optional<QRectF> usableArea;
};

// 520 × 180 with its top-right corner 24 left of and below the primary screen's top-right
// corner; at the origin without a screen.
[[nodiscard]] QRectF defaultFrame(const QList<QRectF> &screens);

// The remembered frame for this arrangement while remembering is on and the frame is half
// visible; otherwise the default frame. Where the default frame would cover something to
// keep clear, the first of the primary screen's other corners (24 in from its usable area:
// bottom-right, top-left, bottom-left) that covers none of it; the default frame when none is
// free.
[[nodiscard]] QRectF initialFrame(const QList<QRectF> &screens, const AppPreferences &preferences,
                                  const Surroundings &surroundings = {});

[[nodiscard]] QRectF toStored(const QRectF &windowSystemRect, const QRectF &primaryScreen);
[[nodiscard]] QRectF fromStored(const QRectF &storedRect, const QRectF &primaryScreen);

} // namespace CaptionsPanelPlacement
