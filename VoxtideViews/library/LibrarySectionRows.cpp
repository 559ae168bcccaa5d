/*
 * Measures and paints the two text rows of a library list that are not items. Each height is built
 * from the same paddings and font as the matching paint function, so changing a constant or a font
 * here moves both together. The header hangs its line from the bottom edge of its row, the empty
 * text from the top edge.
 */
#include "library/LibrarySectionRows.h"

#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal headerTopPadding = 14;
constexpr qreal headerBottomPadding = 4;
constexpr qreal emptyTextVerticalPadding = 6;

QFont headerFont()
{
    return textStyleFont(TextStyle::subheadline, QFont::DemiBold);
}

QFont emptyTextFont()
{
    return textStyleFont(TextStyle::subheadline);
}

// One line of `text` in `font`, secondary, elided to the row's text width, its baseline at `baseline`.
void paintLine(QPainter &painter, const QRectF &bounds, qreal baseline, const QFont &font, const QString &text,
               const ViewEnvironment &environment)
{
    const QFontMetricsF metrics(font);
    // With insets of 18 on both sides, a list narrower than 36 would give a negative width; it
    // becomes 0 instead.
    const qreal width = std::max<qreal>(bounds.width() - 2 * libraryRowTextLeft(), 0);
    painter.save();
    painter.setFont(font);
    painter.setPen(environment.labelColor(ViewEnvironment::LabelLevel::secondary));
    painter.drawText(QPointF(libraryRowTextLeft(), baseline), metrics.elidedText(text, Qt::ElideRight, width));
    painter.restore();
}

} // namespace

int librarySectionHeaderHeight()
{
    // Rounded up so that a fractional line height is not cut: a font 16.5 high gives 14 + 16.5 + 4
    // = 34.5, hence 35.
    return int(std::ceil(headerTopPadding + QFontMetricsF(headerFont()).height() + headerBottomPadding));
}

int librarySectionEmptyTextHeight()
{
    return int(std::ceil(2 * emptyTextVerticalPadding + QFontMetricsF(emptyTextFont()).height()));
}

void paintLibrarySectionHeader(QPainter &painter, const QRectF &bounds, const QString &text,
                               const ViewEnvironment &environment)
{
    paintLine(painter, bounds, bounds.bottom() - headerBottomPadding - QFontMetricsF(headerFont()).descent(),
              headerFont(), text, environment);
}

void paintLibrarySectionEmptyText(QPainter &painter, const QRectF &bounds, const QString &text,
                                  const ViewEnvironment &environment)
{
    paintLine(painter, bounds, bounds.top() + emptyTextVerticalPadding + QFontMetricsF(emptyTextFont()).ascent(),
              emptyTextFont(), text, environment);
}
