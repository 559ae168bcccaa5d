#pragma once

#include "style/WorkbenchStyle.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

// The sidebar's geometry and colours, shared by the painted list rows and the rows that are
// widgets of their own (the footer's "Help & Support"): every row is 30 high with its
// content inset by 16 per level of nesting plus 20, rows and headers stand 2 apart, and a
// selected row is a chip in the text colour with its content in the canvas colour.
namespace SidebarLook {

inline constexpr int rowHeight = 30;
inline constexpr int rowSpacing = 2;
inline constexpr int columnPadding = 8;
inline constexpr int iconFrameWidth = 18;
inline constexpr int contentSpacing = 8;
inline constexpr int trailingPadding = 8;
inline constexpr int chevronWidth = 16;
inline constexpr int sectionHeaderTopPadding = 12;
inline constexpr int sectionHeaderMinimumHeight = 24;
inline constexpr int sectionHeaderPadding = 8;
inline constexpr int headerButtonSize = 20;

[[nodiscard]] constexpr int contentInset(int depth) { return depth * 16 + 20; }
[[nodiscard]] constexpr int chevronInset(int depth) { return depth * 16 + 4; }

[[nodiscard]] WorkbenchStyle::AdaptiveColor mutedShade();
[[nodiscard]] WorkbenchStyle::AdaptiveColor onInkShade();
[[nodiscard]] WorkbenchStyle::AdaptiveColor headerShade();
[[nodiscard]] WorkbenchStyle::AdaptiveColor hoverShade();
// The column's own background: black (dark) or white (light).
[[nodiscard]] WorkbenchStyle::AdaptiveColor backgroundShade();

// One row as the shell's row button draws it.
struct Row
{
    QString title;
    QString systemImage; // none for a "Show all" entry
    std::optional<QString> trailing;
    std::optional<qsizetype> badge;
    int depth = 0;
    bool isSelected = false;
    bool isHovered = false;
    // A "Show all" entry: its title in the smaller font and the muted shade.
    bool isShowAll = false;
    // The group header's chevron, pointing down while expanded.
    std::optional<bool> disclosureExpanded;
};

// Draws `row` into `rect`, 30 high, the full width of the rect; `widget` gives the
// appearance.
void paintRow(QPainter &painter, const QRectF &rect, const Row &row, const QWidget *widget);
// A section header's title, in the bottom 24 of `rect` (the 12 above it are its padding).
void paintSectionHeader(QPainter &painter, const QRectF &rect, const QString &title, const QWidget *widget);

} // namespace SidebarLook
