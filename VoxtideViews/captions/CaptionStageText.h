#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <optional>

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
    // The text's advance on one line, as QFontMetricsF measures it: shaped on first use
    // and kept.
    [[nodiscard]] qreal advance() const;
    // A single line drawn as QPainter::drawText() draws it in `box` (left aligned, centred
    // vertically, clipped to the box when it does not fit): the same pixels, from a layout
    // kept between paints instead of one made for each call.
    void drawCentredIn(QPainter &painter, const QRectF &box, const QColor &color) const;
    void draw(QPainter &painter, QPointF topLeft, const QColor &color) const;
    // With a pen of any brush (a gradient through the glyphs).
    void draw(QPainter &painter, QPointF topLeft, const QPen &pen) const;
    // `brush` shown through the glyphs alone, as a pen of that brush draws them, for a
    // brush that is clear left of `reachLeft` and right of `reachRight` (in the painter's
    // coordinates). The glyphs' coverage is rendered once for the painter's device scale
    // and kept with the layout, so a brush that changes on every frame (a moving band)
    // costs a fill of the part of the text it reaches, not a draw of every glyph through it.
    void drawThrough(QPainter &painter, QPointF topLeft, const QBrush &brush, qreal reachLeft, qreal reachRight) const;

private:
    // The glyphs' coverage at a device scale, for a text that starts `fraction` of a device
    // pixel off the pixel grid: opaque white where they cover, over `pixels` (relative to
    // that pixel), and the image each draw composes the brush in.
    struct Coverage
    {
        qreal scale = 1;
        QPointF fraction;
        QRect pixels;
        QImage mask;
        QImage frame;
    };
    [[nodiscard]] Coverage coverage(qreal scale, QPointF fraction) const;

    QTextLayout m_layout;
    int m_height = 0;
    mutable std::optional<qreal> m_advance;
    mutable std::optional<Coverage> m_coverage;
};
