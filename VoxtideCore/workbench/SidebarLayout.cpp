/*
 * Flattens the library's groups and the courses into one ordered list of rows, and passes an arrow
 * key to a SidebarRowIndex built over such a list. Each row pairs its target with the group it
 * belongs to, if any, and a flag that is true just for the header of a group with children.
 * Nothing is kept between calls, so the same arguments give the same rows.
 */
#include "workbench/SidebarLayout.h"

#include "workbench/SidebarRowIndex.h"

namespace SidebarLayout {

namespace {

// The header and its items carry the same group, so a change of group between neighbouring rows
// marks where the group ends. With three items this appends four rows when expanded and one when
// collapsed.
void appendLibraryGroup(std::vector<SidebarVisibleRow> &rows, const SidebarDisclosure &disclosure,
                        const SidebarGroup &group, bool isExpanded)
{
    // An empty group cannot be expanded, so it is a plain row.
    if (disclosure.items.empty()) {
        rows.push_back({SidebarRow::route(disclosure.category), std::nullopt, false});
        return;
    }
    rows.push_back({SidebarRow::route(disclosure.category), group, true});
    if (!isExpanded)
        return;
    for (const SidebarItem &item : disclosure.items)
        rows.push_back({SidebarRow::item(item.id()), group, false});
}

} // namespace

QSet<WorkbenchDetail> visibleDetails(const std::vector<SidebarItem> &items, bool isExpanded)
{
    QSet<WorkbenchDetail> details;
    if (!isExpanded)
        return details;
    for (const SidebarItem &item : items)
        details.insert(item.id());
    return details;
}

QString showAllTitle(qsizetype count)
{
    return QStringLiteral("Show all ") + QString::number(count);
}

std::vector<SidebarVisibleRow> libraryRows(const SidebarDisclosure &recordings, bool recordingsExpanded,
                                           const SidebarDisclosure &notes, bool notesExpanded)
{
    std::vector<SidebarVisibleRow> rows;
    rows.reserve(3 + recordings.items.size() + notes.items.size());
    rows.push_back({SidebarRow::route(WorkbenchRoute::live()), std::nullopt, false});
    appendLibraryGroup(rows, recordings, SidebarGroup::recordings(), recordingsExpanded);
    appendLibraryGroup(rows, notes, SidebarGroup::notes(), notesExpanded);
    rows.push_back({SidebarRow::route(WorkbenchRoute::recentlyDeleted()), std::nullopt, false});
    return rows;
}

// The course id goes into each notebook's route too, so a row names its course without its header.
// Three notebooks give four rows when expanded; with no notebooks, isExpanded has no effect.
std::vector<SidebarVisibleRow> courseRows(const Course &course, bool isExpanded)
{
    const SidebarRow courseRow = SidebarRow::route(WorkbenchRoute::course(course.id));
    if (course.notebookIDs.isEmpty())
        return {{courseRow, std::nullopt, false}};
    const SidebarGroup group = SidebarGroup::course(course.id);
    std::vector<SidebarVisibleRow> rows{{courseRow, group, true}};
    if (!isExpanded)
        return rows;
    rows.reserve(size_t(course.notebookIDs.size()) + 1);
    for (const QString &notebookID : course.notebookIDs)
        rows.push_back({SidebarRow::route(WorkbenchRoute::course(course.id, notebookID)), group, false});
    return rows;
}

std::vector<SidebarVisibleRow> visibleRows(const SidebarDisclosure &recordings, bool recordingsExpanded,
                                           const SidebarDisclosure &notes, bool notesExpanded,
                                           const std::vector<Course> &courses, const QSet<QString> &expandedCourseIDs)
{
    std::vector<SidebarVisibleRow> rows = libraryRows(recordings, recordingsExpanded, notes, notesExpanded);
    for (const Course &course : courses) {
        // An id in expandedCourseIDs that matches no listed course is simply never asked for.
        std::vector<SidebarVisibleRow> own = courseRows(course, expandedCourseIDs.contains(course.id));
        rows.insert(rows.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    return rows;
}

// The index is built anew on each call and dropped afterwards.
SidebarKeyResult keyResult(SidebarMoveDirection direction, const std::optional<SidebarRow> &highlight,
                           const std::vector<SidebarVisibleRow> &rows, const QSet<SidebarGroup> &expandedGroups,
                           bool isSearching)
{
    return SidebarRowIndex(rows).keyResult(direction, highlight, expandedGroups, isSearching);
}

} // namespace SidebarLayout
