#include "kit/PaintedBackdrop.h"

#include "kit/ViewEnvironment.h"

#include <QPainter>
#include <QWidget>

void PaintedBackdrop::set(QWidget &view, std::optional<WorkbenchStyle::AdaptiveColor> color)
{
    if (color == m_color)
        return;
    m_color = std::move(color);
    // Opaque only while the fill covers every pixel: the painter fills the whole exposed
    // area first, in a colour of full opacity.
    view.setAttribute(Qt::WA_OpaquePaintEvent, m_color.has_value());
    view.update();
}

void PaintedBackdrop::fill(QPainter &painter, const QWidget &view, const QRect &area) const
{
    if (!m_color)
        return;
    QColor color = ViewEnvironment::of(&view).color(*m_color);
    // The view promised to cover every pixel: a backdrop is a colour of full opacity (the
    // page and bar fills are), and one with an alpha is laid at full strength rather than
    // over whatever the backing store held.
    color.setAlphaF(1.0);
    painter.fillRect(area, color);
}
