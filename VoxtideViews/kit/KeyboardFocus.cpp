#include "kit/KeyboardFocus.h"

#include "kit/ViewEnvironment.h"
#include "workbench/WorkbenchStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal focusRingWidth = 2;
constexpr float focusRingStrength = 0.5f;

QPen focusRingPen()
{
    // The accent reads the same in either appearance.
    QColor ring = ViewEnvironment::color(WorkbenchStyle::accent());
    ring.setAlphaF(focusRingStrength);
    return QPen(ring, focusRingWidth);
}

} // namespace

void paintKeyboardFocusRing(QPainter &painter, const QPainterPath &outline)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(outline, focusRingPen());
    painter.restore();
}

void paintKeyboardFocusRing(QPainter &painter, const QRectF &bounds, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(focusRingPen());
    painter.setBrush(Qt::NoBrush);
    // Half the line in, so that the whole line lies inside the control.
    const qreal inset = focusRingWidth / 2;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

void KeyboardFocusRing::paint(QPainter &painter, const QPainterPath &outline) const
{
    if (m_shown)
        paintKeyboardFocusRing(painter, outline);
}

void KeyboardFocusRing::paint(QPainter &painter, const QRectF &bounds, qreal radius) const
{
    if (m_shown)
        paintKeyboardFocusRing(painter, bounds, radius);
}
