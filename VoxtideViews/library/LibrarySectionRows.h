#pragma once

#include <QtGlobal>

class QPainter;
class QRectF;
class QString;
class ViewEnvironment;

// The rows of a library list that are no items, as every library list paints them: a
// section's title, and the text of a section without rows; and where the items' texts begin.
// The bounds are the row's across the list's whole width. Main thread only.

// An item's chip is inset from the list's edges; its texts sit inside it with the padding
// of an inset list's row.
inline constexpr qreal libraryRowChipInset = 8;
inline constexpr qreal libraryRowHorizontalPadding = 10;
[[nodiscard]] constexpr qreal libraryRowTextLeft()
{
    return libraryRowChipInset + libraryRowHorizontalPadding;
}

[[nodiscard]] int librarySectionHeaderHeight();
[[nodiscard]] int librarySectionEmptyTextHeight();
void paintLibrarySectionHeader(QPainter &painter, const QRectF &bounds, const QString &text,
                               const ViewEnvironment &environment);
void paintLibrarySectionEmptyText(QPainter &painter, const QRectF &bounds, const QString &text,
                                  const ViewEnvironment &environment);
