/*
 * Paints a button as a bare symbol or, when none is set, as its text, in one colour that fades
 * while pressed or disabled. The same choice between symbol and text decides the size, so both
 * setters feed the next layout or paint.
 */
#include "kit/BorderlessButton.h"

#include "kit/LineSymbol.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QFocusEvent>
#include <QPainter>

BorderlessButton::BorderlessButton(QWidget *parent)
    : PaintedButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    // An arrow, whatever cursor the page under the glass shows.
    setCursor(Qt::ArrowCursor);
    setFont(textStyleFont(TextStyle::body));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BorderlessButton::setSymbol(const QString &symbol, qreal scale)
{
    m_symbol = symbol;
    m_symbolScale = scale;
    // The size hint changes when a symbol replaces the text, so the layout must ask again; a
    // repaint alone would keep the old size.
    updateGeometry();
    update();
}

QSize BorderlessButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    if (!m_symbol.isEmpty())
        return {metrics.height(), metrics.height()};
    // Text 40 wide asks for 44, and as it is drawn centred, 2 are left on each side.
    return {metrics.horizontalAdvance(text()) + 4, metrics.height()};
}

QSize BorderlessButton::minimumSizeHint() const
{
    return sizeHint();
}

void BorderlessButton::setForeground(std::optional<QColor> color)
{
    if (m_foreground == color)
        return;
    m_foreground = color;
    update();
}

void BorderlessButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The accent is looked up at each paint, so an unset foreground follows it without being
    // stored. The alphas below replace the colour's own, and disabled wins over pressed.
    QColor color = m_foreground.value_or(ViewEnvironment::color(WorkbenchStyle::accent()));
    if (!isEnabled())
        color.setAlphaF(0.4f);
    else if (isDown())
        color.setAlphaF(0.6f);
    if (!m_symbol.isEmpty()) {
        SymbolIcon::paint(painter, LineSymbol::symbolRect(*this, m_symbolScale), m_symbol, color);
    } else {
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    focusRing().paint(painter, QRectF(rect()), 4);
}
