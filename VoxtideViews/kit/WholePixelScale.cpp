/*
 * Yields the scale of the painter's device transform only when whole pixels land on whole pixels.
 */
#include "kit/WholePixelScale.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

std::optional<int> wholePixelScale(const QPainter &painter)
{
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    // Scale 2 moved by 0.5 gives none.
    if (device.type() > QTransform::TxScale || scale != device.m22() || scale < 1 || scale != std::floor(scale)
        || device.dx() != std::floor(device.dx()) || device.dy() != std::floor(device.dy()))
        return std::nullopt;
    return int(scale);
}
