/*
 * Decides where the captions panel opens and converts its rectangle between window system and
 * stored coordinates. Stored rectangles have their origin at the primary screen's lower left
 * corner with y growing upwards, and the first screen in a list is taken as the primary one.
 * initialFrame() tries the frame remembered under layoutKey(), provided isHalfVisible() accepts
 * it, then defaultFrame(), then the other corners when the default would cover an area to keep
 * clear.
 */
#include "captions/CaptionsPanelPlacement.h"

#include "settings/AppPreferences.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace CaptionsPanelPlacement {

QString layoutKey(const QList<QRectF> &screens)
{
    std::vector<std::array<qint64, 4>> lists;
    lists.reserve(size_t(screens.size()));
    // std::llround rounds halves away from zero.
    for (const QRectF &screen : screens)
        lists.push_back({std::llround(screen.x()), std::llround(screen.y()), std::llround(screen.width()),
                         std::llround(screen.height())});
    // Sorted by x, then y, width and height, so that the same screens listed in another order give
    // the same key.
    std::ranges::sort(lists);
    QStringList parts;
    parts.reserve(qsizetype(lists.size()));
    for (const auto &[x, y, width, height] : lists)
        parts.append(QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(width).arg(height));
    return parts.join(u';');
}

bool isHalfVisible(const QRectF &frame, const QList<QRectF> &screens)
{
    const double area = frame.width() * frame.height();
    // Written as a negation so that a NaN area is rejected too.
    if (!(area > 0) || screens.isEmpty())
        return false;
    return std::ranges::any_of(screens, [&](const QRectF &screen) {
        const QRectF shared = frame.intersected(screen);
        // One screen alone has to show half: 30% on each of two screens is not enough, while an
        // even split across two is.
        return !shared.isEmpty() && shared.width() * shared.height() >= area * 0.5;
    });
}

QRectF defaultFrame(const QList<QRectF> &screens)
{
    if (screens.isEmpty())
        return {0, 0, defaultWidth, defaultHeight};
    // Stored rectangles grow upwards: bottom() is the top edge.
    const QRectF &primary = screens.first();
    // The upper right corner, inset from both edges. QRectF's right() and bottom() are exactly x +
    // width and y + height, without QRect's offset of one.
    return {primary.right() - defaultInset - defaultWidth, primary.bottom() - defaultInset - defaultHeight,
            defaultWidth, defaultHeight};
}

namespace {

bool coversAny(const QRectF &frame, const QList<QRectF> &areas)
{
    // Rectangles that merely share an edge do not intersect, so a panel may sit flush against an
    // area.
    return std::ranges::any_of(areas, [&](const QRectF &area) { return frame.intersects(area); });
}

// The default window in the other corners of `usable`, in the order tried.
std::array<QRectF, 3> otherCorners(const QRectF &usable)
{
    const double left = usable.left() + defaultInset;
    const double right = usable.right() - defaultInset - defaultWidth;
    const double bottom = usable.top() + defaultInset;
    const double top = usable.bottom() - defaultInset - defaultHeight;
    // Lower right first, then upper left, then lower left; the upper right is what defaultFrame()
    // has already offered.
    return {QRectF(right, bottom, defaultWidth, defaultHeight), QRectF(left, top, defaultWidth, defaultHeight),
            QRectF(left, bottom, defaultWidth, defaultHeight)};
}

} // namespace

QRectF initialFrame(const QList<QRectF> &screens, const AppPreferences &preferences, const Surroundings &surroundings)
{
    if (preferences.captionsPanelRemembersPosition()) {
        const CaptionPanelFrames frames = preferences.captionsPanelFrames();
        const auto found = frames.constFind(layoutKey(screens));
        // A remembered frame is taken even where it covers an area to keep clear; those areas
        // steer only the default placement.
        if (found != frames.constEnd() && isHalfVisible(*found, screens))
            return *found;
    }
    const QRectF standard = defaultFrame(screens);
    if (screens.isEmpty() || !coversAny(standard, surroundings.keepClear))
        return standard;
    // Limited to the first screen. If the two do not overlap, the result is empty, no corner fits
    // and the default stands.
    const QRectF usable = surroundings.usableArea.value_or(screens.first()).intersected(screens.first());
    for (const QRectF &corner : otherCorners(usable)) {
        if (usable.contains(corner) && !coversAny(corner, surroundings.keepClear))
            return corner;
    }
    // Every corner is too large for the usable area or covers something, so the default is used
    // despite the overlap.
    return standard;
}

// The mirror image about the primary screen's bottom edge, in both directions.
QRectF toStored(const QRectF &windowSystemRect, const QRectF &primaryScreen)
{
    // The lower edge becomes the stored y: on a primary screen at 0,0 that is 1080 high, a window
    // at y 50 with height 200 is stored at 1080 - 250 = 830.
    return {windowSystemRect.x() - primaryScreen.x(),
            primaryScreen.y() + primaryScreen.height() - (windowSystemRect.y() + windowSystemRect.height()),
            windowSystemRect.width(), windowSystemRect.height()};
}

QRectF fromStored(const QRectF &storedRect, const QRectF &primaryScreen)
{
    // The same flip undoes itself: 1080 - (830 + 200) gives y 50 again. Both directions need the
    // same primary rectangle for that.
    return {storedRect.x() + primaryScreen.x(),
            primaryScreen.y() + primaryScreen.height() - (storedRect.y() + storedRect.height()), storedRect.width(),
            storedRect.height()};
}

} // namespace CaptionsPanelPlacement
