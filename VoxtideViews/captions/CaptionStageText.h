#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QTextLayout>

class QPainter;

// A caption line wrapped at word boundaries (anywhere between CJK characters) onto as many
// lines as it needs: measured and drawn by one layout, so that a row is exactly as tall as
// what it draws. Main thread only.
class CaptionStageText final
{
public:
    CaptionStageText(const QString &text, const QFont &font, qreal width,
                     const QList<QTextLayout::FormatRange> &formats = {});
    CaptionStageText(const CaptionStageText &) = delete;
    CaptionStageText &operator=(const CaptionStageText &) = delete;

    // Whole pixels, so that rows stack on pixel rows.
    [[nodiscard]] int height() const { return m_height; }
    // A single line drawn as QPainter::drawText() draws it in `box` (left aligned, centred
    // vertically, clipped to the box when it does not fit): the same pixels, from a layout
    // kept between paints instead of one made for each call.
    void drawCentredIn(QPainter &painter, const QRectF &box, const QColor &color) const;
    void draw(QPainter &painter, QPointF topLeft, const QColor &color) const;
    // With a pen of any brush (a gradient through the glyphs).
    void draw(QPainter &painter, QPointF topLeft, const QPen &pen) const;

private:
    QTextLayout m_layout;
    int m_height = 0;
};
