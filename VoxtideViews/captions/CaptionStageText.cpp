#include "captions/CaptionStageText.h"

#include <QPainter>
#include <QTextOption>

#include <cmath>

CaptionStageText::CaptionStageText(const QString &text, const QFont &font, qreal width,
                                   const QList<QTextLayout::FormatRange> &formats)
    : m_layout(text, font)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    if (!formats.isEmpty())
        m_layout.setFormats(formats);
    m_layout.setCacheEnabled(true);
    m_layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout.endLayout();
    m_height = int(std::ceil(y));
}

void CaptionStageText::draw(QPainter &painter, QPointF topLeft, const QColor &color) const
{
    painter.setPen(color);
    m_layout.draw(&painter, topLeft);
}

void CaptionStageText::draw(QPainter &painter, QPointF topLeft, const QPen &pen) const
{
    painter.setPen(pen);
    m_layout.draw(&painter, topLeft);
}

void CaptionStageText::drawCentredIn(QPainter &painter, const QRectF &box, const QColor &color) const
{
    if (m_layout.lineCount() == 0)
        return;
    // The line's own height, unrounded, as drawText() centres it.
    const QTextLine line = m_layout.lineAt(0);
    const qreal lineHeight = line.ascent() + line.descent();
    const QPointF at(box.left(), box.top() + (box.height() - lineHeight) / 2);
    const bool clips = !box.contains(QRectF(at, QSizeF(line.naturalTextWidth(), lineHeight)));
    if (clips) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    painter.setPen(color);
    m_layout.draw(&painter, at);
    if (clips)
        painter.restore();
}
