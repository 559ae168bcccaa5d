/*
 * Measures and paints two small marks of a recording's row: an outlined pill around one word, and
 * a sparkles symbol followed by the naming text. Neither is a widget: the holder asks for size(),
 * picks a top left and calls paint() with its own painter. Measuring and painting share one font
 * per mark and sizes are rounded up, so the text fits the room reserved for it. Colours are asked
 * of the environment at each paint, while fonts and the naming mark's size are kept in statics.
 */
#include "library/RecordingCapsule.h"

#include "kit/AIGradient.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "library/LibraryRowStyle.h"
#include "library/LibraryRowTexts.h"
#include "style/WorkbenchStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal capsuleHorizontalPadding = 7;
constexpr qreal capsuleVerticalPadding = 2;
constexpr qreal capsuleLineWidth = 1;
constexpr qreal namingSpacing = 3;

// The outline of an unselected mode capsule: a quiet grey.
WorkbenchStyle::AdaptiveColor quietOutlineShade()
{
    return WorkbenchStyle::AdaptiveColor::shades({1, 0.24}, {0, 0.22});
}

// Fonts do not change while the application runs; kept for good, since a font must not
// outlive the application object.
const QFont &namingFont()
{
    static const auto *const font = new QFont(textStyleFont(TextStyle::caption));
    return *font;
}

} // namespace

const QFont &RecordingCapsule::font()
{
    // The lambda sets the weight before the pointer to const is initialised, so no caller can get
    // the font without it.
    static const auto *const font = [] {
        auto *made = new QFont(textStyleFont(TextStyle::caption2));
        made->setWeight(QFont::DemiBold);
        return made;
    }();
    return *font;
}

RecordingCapsule::RecordingCapsule(Kind kind, bool isSelected)
    : m_kind(std::move(kind))
    , m_isSelected(isSelected)
{
    // Read from m_kind, since the parameter has been moved from. An advance of 40.3 and a height
    // of 13.2 give 41 + 14 = 55 by 14 + 4 = 18.
    const QFontMetricsF metrics(font());
    m_size = {std::ceil(metrics.horizontalAdvance(m_kind.text)) + 2 * capsuleHorizontalPadding,
              std::ceil(metrics.height()) + 2 * capsuleVerticalPadding};
}

void RecordingCapsule::paint(QPainter &painter, QPointF topLeft, const ViewEnvironment &environment) const
{
    const QRectF bounds(topLeft, size());
    const bool isCategory = m_kind.kase == Kind::Case::category;
    QColor textColor;
    if (!isCategory)
        textColor = environment.color(rowSecondaryColor(m_isSelected));
    else if (m_isSelected)
        textColor = environment.color(libraryCanvasShade());
    else
        textColor = environment.labelColor(ViewEnvironment::LabelLevel::primary);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    painter.setPen(textColor);
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, m_kind.text);

    // Stroked inside the bounds: the line's centre half its width in.
    const QRectF line = bounds.adjusted(capsuleLineWidth / 2, capsuleLineWidth / 2, -capsuleLineWidth / 2,
                                        -capsuleLineWidth / 2);
    // A radius of half the line's height makes the ends semicircles: a pill 18 high has a line
    // rectangle 17 high and a radius of 8.5.
    QPainterPath capsule;
    capsule.addRoundedRect(line, line.height() / 2, line.height() / 2);
    QPen pen;
    pen.setWidthF(capsuleLineWidth);
    if (isCategory) {
        pen.setBrush(aiGradient(bounds));
    } else if (m_isSelected) {
        QColor outline = environment.color(libraryCanvasShade());
        // Scales the shade's own alpha instead of replacing it: 0.5 becomes 0.31.
        outline.setAlphaF(outline.alphaF() * 0.62f);
        pen.setColor(outline);
    } else {
        pen.setColor(environment.color(quietOutlineShade()));
    }
    painter.setPen(pen);
    // A brush left set by the caller would fill the pill over the word already drawn.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule);
    painter.restore();
}

QString RecordingNamingMark::text()
{
    return recordingNamingText();
}

QSizeF RecordingNamingMark::size() const
{
    // One text in one font: measured once.
    static const QSizeF measured = [] {
        const QFontMetricsF metrics(namingFont());
        const qreal symbol = std::ceil(metrics.height());
        return QSizeF(symbol + namingSpacing + std::ceil(metrics.horizontalAdvance(text())),
                      std::ceil(metrics.height()));
    }();
    return measured;
}

void RecordingNamingMark::paint(QPainter &painter, QPointF topLeft, const ViewEnvironment &environment) const
{
    const QSizeF whole = size();
    // Takes size() apart again, so the two must change together: 68 by 14 gives a symbol 14 square
    // and a label 68 - 14 - 3 = 51 wide.
    const qreal symbolSide = whole.height();
    const QRectF symbol(topLeft, QSizeF(symbolSide, symbolSide));
    painter.save();
    SymbolIcon::paint(painter, symbol.adjusted(1, 1, -1, -1), u"sparkles", QBrush(aiGradient(symbol)));
    painter.setFont(namingFont());
    painter.setPen(environment.color(rowSecondaryColor(m_isSelected)));
    const QRectF label(topLeft.x() + symbolSide + namingSpacing, topLeft.y(), whole.width() - symbolSide - namingSpacing,
                       whole.height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    painter.restore();
}
