#pragma once

#include "workbench/SidebarKeyResult.h"
#include "workbench/SidebarVisibleRow.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

// The sidebar's visible rows with the positions an arrow key looks up: where a row is,
// where a group's header and its first child are. Built once per list of rows, so that a key
// costs a few lookups however long the list.
class SidebarRowIndex final
{
public:
    SidebarRowIndex() = default;
    explicit SidebarRowIndex(std::vector<SidebarVisibleRow> rows);

    [[nodiscard]] const std::vector<SidebarVisibleRow> &rows() const { return m_rows; }
    // The first position of the row; none when it is not listed.
    [[nodiscard]] std::optional<qsizetype> position(const SidebarRow &row) const;

    // What `direction` does from `highlight`: a search or an empty list change nothing; up
    // and down move by one without wrapping, from the highlight or, when it is not listed,
    // from the header of the group it belongs to, else to the first row; left collapses an
    // expanded header or goes from a child to its header; right expands a collapsed header or
    // goes from an expanded one to its first child.
    [[nodiscard]] SidebarKeyResult keyResult(SidebarMoveDirection direction, const std::optional<SidebarRow> &highlight,
                                             const QSet<SidebarGroup> &expandedGroups, bool isSearching) const;

private:
    std::vector<SidebarVisibleRow> m_rows;
    QHash<SidebarRow, qsizetype> m_positions;
    QHash<SidebarGroup, qsizetype> m_headers;
    QHash<SidebarGroup, qsizetype> m_firstChildren;
};
