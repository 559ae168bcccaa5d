/*
 * Paints one sidebar row or section header from plain values and supplies the shades they use. The
 * list's delegate and SidebarRowButton both go through paintRow, which keeps their rows alike.
 * Colours are resolved from the widget's environment at each paint, so nothing is cached here.
 * Both paint functions save the painter on entry and must restore it on every way out.
 */
#include "sidebar/SidebarLook.h"

#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace SidebarLook {

WorkbenchStyle::AdaptiveColor mutedShade()
{
    // In each of these shades the first pair is for the dark appearance and the second for the
    // light one; a pair's first number runs from 0 for black to 1 for white.
    return WorkbenchStyle::AdaptiveColor::shades({1.0, 0.62}, {0.0, 0.62});
}

WorkbenchStyle::AdaptiveColor onInkShade()
{
    // The same values as backgroundShade(), so content on a selected row matches the column around
    // it; change the two together.
    return WorkbenchStyle::AdaptiveColor::shades({0.0, 1.0}, {1.0, 1.0});
}

WorkbenchStyle::AdaptiveColor headerShade()
{
    return WorkbenchStyle::AdaptiveColor::shades({1.0, 0.55}, {0.0, 0.55});
}

WorkbenchStyle::AdaptiveColor hoverShade()
{
    return WorkbenchStyle::AdaptiveColor::shades({1.0, 0.06}, {0.0, 0.05});
}

WorkbenchStyle::AdaptiveColor backgroundShade()
{
    return WorkbenchStyle::AdaptiveColor::shades({0.0, 1.0}, {1.0, 1.0});
}

void paintRow(QPainter &painter, const QRectF &rect, const Row &row, const QWidget *widget)
{
    const ViewEnvironment &environment = ViewEnvironment::of(widget);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The height is fixed at 30 from the top, so a taller rect leaves the rest unpainted.
    const QRectF chrome(rect.left(), rect.top(), rect.width(), rowHeight);
    if (row.isSelected || row.isHovered) {
        QPainterPath shape;
        shape.addRoundedRect(chrome, WorkbenchStyle::cornerRadius, WorkbenchStyle::cornerRadius);
        // Selection wins over hover: a selected row under the pointer keeps the ink fill.
        painter.fillPath(shape, environment.color(row.isSelected ? WorkbenchStyle::ink() : hoverShade()));
    }
    const QColor primary = environment.color(row.isSelected ? onInkShade() : WorkbenchStyle::ink());
    const QColor secondary = environment.color(row.isSelected ? onInkShade() : mutedShade());

    // Tests whether there is a chevron at all; the value inside only decides its rotation.
    if (row.disclosureExpanded) {
        const QFont caption = textStyleFont(TextStyle::caption);
        const qreal side = QFontMetricsF(caption).capHeight() * 1.4;
        // The frame ends where the content starts: at depth 1 it runs from 20 to 36, and
        // contentInset(1) is 36.
        const QRectF frame(chrome.left() + chevronInset(row.depth), chrome.top(), chevronWidth, rowHeight);
        painter.save();
        // With the origin at the frame's centre, the quarter turn spins the symbol in place, from
        // right to down. The inner restore undoes this before the text is drawn.
        painter.translate(frame.center());
        if (*row.disclosureExpanded)
            painter.rotate(90);
        SymbolIcon::paint(painter, QRectF(-side / 2, -side / 2, side, side), u"chevron.right", secondary);
        painter.restore();
    }

    qreal x = chrome.left() + contentInset(row.depth);
    const qreal right = chrome.right() - trailingPadding;
    // This entry ends here, without symbol, trailing text or badge, so it needs its own restore.
    if (row.isShowAll) {
        painter.setFont(textStyleFont(TextStyle::subheadline));
        painter.setPen(secondary);
        const QString text = painter.fontMetrics().elidedText(row.title, Qt::ElideRight, int(right - x));
        painter.drawText(QRectF(x, chrome.top(), right - x, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.restore();
        return;
    }
    if (!row.systemImage.isEmpty()) {
        const qreal side = 15;
        // The 15 wide symbol sits in an 18 wide frame with 1.5 on each side. At depth 0 the title
        // then starts at 20 + 18 + 8 = 46.
        SymbolIcon::paint(painter,
                          QRectF(x + (iconFrameWidth - side) / 2, chrome.center().y() - side / 2, side, side),
                          row.systemImage, secondary);
        x += iconFrameWidth + contentSpacing;
    }
    // The trailing text and the badge keep their width; the title gives way.
    qreal trailingLeft = right;
    const QFont digits = monospacedDigitsFont(TextStyle::subheadline);
    const QFontMetricsF digitMetrics(digits);
    QString trailing;
    if (row.trailing)
        trailing = *row.trailing;
    // Both parts are drawn as one string: trailing "new" with a badge of 3 becomes "new 3".
    if (row.badge)
        trailing = trailing.isEmpty() ? QString::number(*row.badge)
                                      : trailing + QLatin1Char(' ') + QString::number(*row.badge);
    if (!trailing.isEmpty()) {
        const qreal width = digitMetrics.horizontalAdvance(trailing);
        trailingLeft = right - width;
        painter.setFont(digits);
        painter.setPen(secondary);
        // The box is one unit wider than the measured text; the extra lies in the trailing
        // padding.
        painter.drawText(QRectF(trailingLeft, chrome.top(), width + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         trailing);
        trailingLeft -= contentSpacing;
    }
    painter.setFont(textStyleFont(TextStyle::body));
    painter.setPen(primary);
    // In a narrow row the room can turn negative, so it stops at 0. With a width of 100 and a
    // trailing text of 50, trailingLeft is 92 - 50 - 8 = 34, left of x at 46.
    const QString title = painter.fontMetrics().elidedText(row.title, Qt::ElideRight, int(std::max(0.0, trailingLeft - x)));
    painter.drawText(QRectF(x, chrome.top(), std::max(0.0, trailingLeft - x), rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter.restore();
}

void paintSectionHeader(QPainter &painter, const QRectF &rect, const QString &title, const QWidget *widget)
{
    const ViewEnvironment &environment = ViewEnvironment::of(widget);
    painter.save();
    painter.setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    painter.setPen(environment.color(headerShade()));
    // Placed from the bottom, so any extra height ends up above the title. The title is not elided
    // here.
    const QRectF area(rect.left() + sectionHeaderPadding, rect.bottom() - sectionHeaderMinimumHeight,
                      rect.width() - 2 * sectionHeaderPadding, sectionHeaderMinimumHeight);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.restore();
}

} // namespace SidebarLook
