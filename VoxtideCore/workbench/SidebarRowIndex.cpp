#include "workbench/SidebarRowIndex.h"

#include <algorithm>

namespace {

// The group a highlight that is not listed belongs to: an item's library group, a notebook's
// course; no other route has one.
std::optional<SidebarGroup> groupOfUnlisted(const SidebarRow &highlight)
{
    if (const auto *detail = std::get_if<WorkbenchDetail>(&highlight.payload))
        return detail->kind == WorkbenchDetail::Kind::note ? SidebarGroup::notes() : SidebarGroup::recordings();
    const WorkbenchRoute &route = std::get<WorkbenchRoute>(highlight.payload);
    if (route.kind() == WorkbenchRoute::Kind::course && route.notebookID())
        return SidebarGroup::course(route.courseSpaceID());
    return std::nullopt;
}

} // namespace

SidebarRowIndex::SidebarRowIndex(std::vector<SidebarVisibleRow> rows)
    : m_rows(std::move(rows))
{
    m_positions.reserve(qsizetype(m_rows.size()));
    for (qsizetype i = 0; i < qsizetype(m_rows.size()); ++i) {
        const SidebarVisibleRow &row = m_rows[size_t(i)];
        // The first row wins: a key looks for the first match, as the rows are scanned.
        if (!m_positions.contains(row.row))
            m_positions.insert(row.row, i);
        if (row.group) {
            QHash<SidebarGroup, qsizetype> &firsts = row.isGroupHeader ? m_headers : m_firstChildren;
            if (!firsts.contains(*row.group))
                firsts.insert(*row.group, i);
        }
    }
}

std::optional<qsizetype> SidebarRowIndex::position(const SidebarRow &row) const
{
    const auto found = m_positions.constFind(row);
    if (found == m_positions.cend())
        return std::nullopt;
    return *found;
}

SidebarKeyResult SidebarRowIndex::keyResult(SidebarMoveDirection direction, const std::optional<SidebarRow> &highlight,
                                            const QSet<SidebarGroup> &expandedGroups, bool isSearching) const
{
    const SidebarKeyResult unchanged{highlight, std::nullopt};
    if (isSearching || m_rows.empty())
        return unchanged;
    const std::optional<qsizetype> at = highlight ? position(*highlight) : std::nullopt;
    const qsizetype last = qsizetype(m_rows.size()) - 1;
    const auto rowAt = [this](qsizetype i) { return m_rows[size_t(i)].row; };

    switch (direction) {
    case SidebarMoveDirection::up:
    case SidebarMoveDirection::down: {
        std::optional<qsizetype> base = at;
        if (!base && highlight) {
            if (const std::optional<SidebarGroup> group = groupOfUnlisted(*highlight)) {
                if (const auto header = m_headers.constFind(*group); header != m_headers.cend())
                    base = *header;
            }
        }
        if (!base)
            return {rowAt(0), std::nullopt};
        const qsizetype step = direction == SidebarMoveDirection::up ? -1 : 1;
        return {rowAt(std::clamp<qsizetype>(*base + step, 0, last)), std::nullopt};
    }
    case SidebarMoveDirection::left: {
        if (!at || !m_rows[size_t(*at)].group)
            return unchanged;
        const SidebarVisibleRow &row = m_rows[size_t(*at)];
        if (row.isGroupHeader) {
            if (expandedGroups.contains(*row.group))
                return {highlight, SidebarToggle{*row.group, false}};
            return unchanged;
        }
        if (const auto header = m_headers.constFind(*row.group); header != m_headers.cend())
            return {rowAt(*header), std::nullopt};
        return unchanged;
    }
    case SidebarMoveDirection::right: {
        if (!at || !m_rows[size_t(*at)].group || !m_rows[size_t(*at)].isGroupHeader)
            return unchanged;
        const SidebarGroup &group = *m_rows[size_t(*at)].group;
        if (!expandedGroups.contains(group))
            return {highlight, SidebarToggle{group, true}};
        if (const auto child = m_firstChildren.constFind(group); child != m_firstChildren.cend())
            return {rowAt(*child), std::nullopt};
        return unchanged;
    }
    }
    return unchanged;
}
