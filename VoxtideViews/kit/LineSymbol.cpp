/*
 * Draws one named symbol centred in a square of fixed size, whose side is the height of the
 * widget's font. The font is set only to be measured: both the size hint and the symbol's
 * rectangle come from it. The colour is resolved at each paint.
 */
#include "kit/LineSymbol.h"

#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QPainter>

#include <cmath>

LineSymbol::LineSymbol(QWidget *parent)
    : QWidget(parent)
{
    setFont(textStyleFont(TextStyle::body));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LineSymbol::setSymbol(const QString &name, qreal scale)
{
    m_name = name;
    m_scale = scale;
    update();
}

void LineSymbol::setColor(std::optional<StyleColor> color)
{
    m_color = color;
    update();
}

QSize LineSymbol::sizeHint() const
{
    const int line = fontMetrics().height();
    return {line, line};
}

QRectF LineSymbol::symbolRect(const QWidget &widget, qreal scale)
{
    // Rounded to whole units: a height of 17 at scale 0.8 gives 13.6, so the side is 14 and the
    // margin in a 17-wide widget 1.5.
    const qreal side = std::round(widget.fontMetrics().height() * scale);
    return {(widget.width() - side) / 2, (widget.height() - side) / 2, side, side};
}

void LineSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color ? ViewEnvironment::color(*m_color)
                                 : ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary);
    SymbolIcon::paint(painter, symbolRect(*this, m_scale), m_name, color);
}
