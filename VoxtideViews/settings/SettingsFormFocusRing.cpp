/*
 * Remembers whether the focus last arrived from the keyboard and, while it did, strokes a ring
 * just inside the given rectangle. The owner must forward both focus events and repaint itself, as
 * nothing here asks for an update.
 */
#include "settings/SettingsFormFocusRing.h"

#include "kit/KeyboardFocus.h"
#include "kit/ViewEnvironment.h"
#include "workbench/WorkbenchStyle.h"

#include <QFocusEvent>
#include <QPainter>

#include <algorithm>

void SettingsFormFocusRing::focusIn(const QFocusEvent &event)
{
    m_shown = isKeyboardFocus(event);
}

void SettingsFormFocusRing::paint(QPainter &painter, const QRectF &rect, qreal radius) const
{
    if (!m_shown)
        return;
    QColor ring = ViewEnvironment::color(WorkbenchStyle::accent());
    ring.setAlphaF(0.5f);
    painter.save();
    painter.setOpacity(1);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, with the radius reduced to match and held at 0 for corners
    // tighter than 1.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 1), std::max<qreal>(0, radius - 1));
    painter.restore();
}
