/*
 * Lays a text out once, when constructed, and then draws that same layout as often as asked: in a
 * colour or pen, centred in a box, or through a brush. Drawing through a brush goes by way of a
 * mask of the glyphs in device pixels, which is kept until the scale or the fraction of a pixel it
 * was drawn at changes. Height comes with the layout, while the unwrapped width and the mask are
 * made at first use.
 */
#include "captions/CaptionStageText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <QtMath>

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
        // At least 1, so that a zero or negative width still lays lines out.
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout.endLayout();
    // Rounded up, so that whole-pixel rows hold every line: three lines of 19.5 make 59.
    m_height = int(std::ceil(y));
}

qreal CaptionStageText::advance() const
{
    // The width on one line, whatever the wrapping, in the layout's base font.
    if (!m_advance)
        m_advance = QFontMetricsF(m_layout.font()).horizontalAdvance(m_layout.text());
    return *m_advance;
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

CaptionStageText::Coverage CaptionStageText::coverage(qreal scale, QPointF fraction) const
{
    // Without anything to draw the images stay null, and drawThrough() then finds no pixels to
    // fill.
    Coverage coverage{scale, fraction, {}, {}, {}};
    QRectF drawn;
    for (int i = 0; i < m_layout.lineCount(); ++i)
        drawn |= m_layout.lineAt(i).naturalTextRect();
    if (drawn.isEmpty())
        return coverage;
    // Antialiasing and overhanging glyphs reach a little past the lines' boxes.
    const int margin = int(std::ceil(3 * scale));
    // Relative to the whole device pixel of the text's origin. At scale 2 and fraction 0.5, a
    // width of 100 covers 0 to 201, and -6 to 207 with the margin.
    coverage.pixels = QRectF(fraction + drawn.topLeft() * scale, drawn.size() * scale)
                          .toAlignedRect()
                          .adjusted(-margin, -margin, margin, margin);
    coverage.mask = QImage(coverage.pixels.size(), QImage::Format_ARGB32_Premultiplied);
    coverage.mask.fill(Qt::transparent);
    {
        QPainter painter(&coverage.mask);
        // The glyphs on the same fraction of a pixel as on the device, so that they are the
        // same glyph images.
        painter.setTransform(QTransform(scale, 0, 0, scale, fraction.x() - coverage.pixels.left(),
                                        fraction.y() - coverage.pixels.top()));
        // Only the alpha of the mask is used later, so the colour just has to be opaque.
        painter.setPen(Qt::white);
        m_layout.draw(&painter, QPointF(0, 0));
    }
    // Left unfilled: drawThrough() fills the pixels it needs before it reads them.
    coverage.frame = QImage(coverage.pixels.size(), QImage::Format_ARGB32_Premultiplied);
    return coverage;
}

void CaptionStageText::drawThrough(QPainter &painter, QPointF topLeft, const QBrush &brush, qreal reachLeft,
                                   qreal reachRight) const
{
    // One text height to spare above and below, so only the left and right ends limit the brush.
    const QRectF reach(reachLeft, topLeft.y() - m_height, reachRight - reachLeft, 3 * qreal(m_height));
    const QTransform device = painter.deviceTransform();
    // The kept coverage fits a device that scales evenly and moves; any other draws each
    // glyph through the brush.
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) {
        painter.save();
        painter.setClipRect(reach, Qt::IntersectClip);
        draw(painter, topLeft, QPen(brush, 0));
        painter.restore();
        return;
    }
    const qreal scale = device.m11();
    const QPointF origin = device.map(topLeft);
    // Moving by whole pixels keeps the fraction, and so the mask. Rounding down keeps it from 0 up
    // to 1: -0.25 splits into -1 and 0.75.
    const QPoint whole(qFloor(origin.x()), qFloor(origin.y()));
    const QPointF fraction = origin - QPointF(whole);
    if (!m_coverage || m_coverage->scale != scale || m_coverage->fraction != fraction)
        m_coverage = coverage(scale, fraction);
    Coverage &kept = *m_coverage;
    // The device pixels the brush reaches over the text, relative to the frame.
    const QRect pixels = device.mapRect(reach).toAlignedRect().translated(-whole - kept.pixels.topLeft())
                             .intersected(kept.frame.rect());
    if (pixels.isEmpty())
        return;
    {
        QPainter frame(&kept.frame);
        // Replaces what the last call left in the frame instead of blending over it.
        frame.setCompositionMode(QPainter::CompositionMode_Source);
        // The brush as the device would draw it, moved with the frame.
        QBrush moved = brush;
        moved.setTransform(brush.transform() * device
                           * QTransform::fromTranslate(-whole.x() - kept.pixels.left(), -whole.y() - kept.pixels.top()));
        frame.fillRect(pixels, moved);
        // Scales the brush by the glyphs' alpha: a brush at 0.8 under a half-covered pixel leaves
        // 0.4.
        frame.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        frame.drawImage(pixels.topLeft(), kept.mask, pixels);
    }
    const QRect target = pixels.translated(whole + kept.pixels.topLeft());
    // The painter expects its own coordinates, so the target is mapped back; each frame pixel then
    // lands on one device pixel.
    painter.drawImage(device.inverted().mapRect(QRectF(target)), kept.frame, QRectF(pixels));
}

void CaptionStageText::drawCentredIn(QPainter &painter, const QRectF &box, const QColor &color) const
{
    if (m_layout.lineCount() == 0)
        return;
    // The line's own height, unrounded, as drawText() centres it.
    const QTextLine line = m_layout.lineAt(0);
    const qreal lineHeight = line.ascent() + line.descent();
    // Centred in height only: a line of 17.5 in a box of 30 starts 6.25 down, and one taller than
    // the box starts above it and is clipped.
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
