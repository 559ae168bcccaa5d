#pragma once

#include "workbench/SidebarDisclosure.h"
#include "workbench/SidebarItem.h"
#include "workbench/SidebarKeyResult.h"
#include "workbench/SidebarVisibleRow.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How the sidebar's groups flatten into the list of rows the arrow keys walk, and what a key
// does in it. Pure functions; the window's sidebar holds the state they are given.
namespace SidebarLayout {

// A course space as the sidebar lists it: its id and its notebooks' ids in display order.
struct Course final
{
    QString id;
    QStringList notebookIDs;

    friend bool operator==(const Course &, const Course &) = default;
};

// The items' detail pages when the group is expanded; none when it is collapsed.
[[nodiscard]] QSet<WorkbenchDetail> visibleDetails(const std::vector<SidebarItem> &items, bool isExpanded);

// "Show all " and the count: the entry at the end of a shortened group.
[[nodiscard]] QString showAllTitle(qsizetype count);

// The library's rows: the live row; each library group as a header with its items when
// expanded, or as a plain row when it lists nothing; Recently deleted.
[[nodiscard]] std::vector<SidebarVisibleRow> libraryRows(const SidebarDisclosure &recordings, bool recordingsExpanded,
                                                         const SidebarDisclosure &notes, bool notesExpanded);

// A course's rows: its header with its notebooks when expanded, or a plain row when it has none.
[[nodiscard]] std::vector<SidebarVisibleRow> courseRows(const Course &course, bool isExpanded);

// The library's rows, then each course's.
[[nodiscard]] std::vector<SidebarVisibleRow> visibleRows(const SidebarDisclosure &recordings, bool recordingsExpanded,
                                                         const SidebarDisclosure &notes, bool notesExpanded,
                                                         const std::vector<Course> &courses,
                                                         const QSet<QString> &expandedCourseIDs);

// SidebarRowIndex::keyResult over `rows`; a caller that asks more than once per list keeps
// the index instead.
[[nodiscard]] SidebarKeyResult keyResult(SidebarMoveDirection direction, const std::optional<SidebarRow> &highlight,
                                         const std::vector<SidebarVisibleRow> &rows,
                                         const QSet<SidebarGroup> &expandedGroups, bool isSearching);

} // namespace SidebarLayout
