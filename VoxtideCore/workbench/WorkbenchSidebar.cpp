#include "workbench/WorkbenchSidebar.h"

#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "settings/AppPreferences.h"
#include "workbench/WorkbenchNavigator.h"

#include <algorithm>

namespace {

// Whether the group lists the first records of `all` (and counts all of them) as it is.
template <typename Record, typename Payload>
bool listsFirstOf(const SidebarDisclosure &disclosure, const std::vector<Record> &all, Payload payload)
{
    const size_t shown = std::min(all.size(), size_t(WorkbenchSidebar::groupLimit));
    if (disclosure.totalCount != qsizetype(all.size()) || disclosure.items.size() != shown)
        return false;
    for (size_t i = 0; i < shown; ++i) {
        const Record *listed = payload(disclosure.items[i]);
        if (listed == nullptr || !(*listed == all[i]))
            return false;
    }
    return true;
}

template <typename Record, typename MakeItem>
SidebarDisclosure firstOf(WorkbenchRoute category, const std::vector<Record> &all, MakeItem makeItem)
{
    SidebarDisclosure disclosure{std::move(category), {}, qsizetype(all.size())};
    const size_t shown = std::min(all.size(), size_t(WorkbenchSidebar::groupLimit));
    disclosure.items.reserve(shown);
    for (size_t i = 0; i < shown; ++i)
        disclosure.items.push_back(makeItem(all[i]));
    return disclosure;
}

SidebarDisclosure firstRecordings(const std::vector<Recording> &recordings)
{
    return firstOf(WorkbenchRoute::allRecordings(), recordings,
                   [](const Recording &recording) { return SidebarItem::recording(recording); });
}

SidebarDisclosure firstNotes(const std::vector<Note> &notes)
{
    return firstOf(WorkbenchRoute::allNotes(), notes, [](const Note &note) { return SidebarItem::note(note); });
}

// Lists the first of `all` in the group unless it lists them already; whether it changed.
template <typename Record>
bool relist(SidebarDisclosure &disclosure, const std::vector<Record> &all,
            const Record *(SidebarItem::*payload)() const, SidebarDisclosure (*first)(const std::vector<Record> &))
{
    if (listsFirstOf(disclosure, all, [payload](const SidebarItem &item) { return (item.*payload)(); }))
        return false;
    disclosure = first(all);
    return true;
}

std::vector<SidebarLayout::Course> layoutCourses(const std::vector<RemoteCourseSpace> &courseSpaces,
                                                 const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    std::vector<SidebarLayout::Course> courses;
    courses.reserve(courseSpaces.size());
    for (const RemoteCourseSpace &courseSpace : courseSpaces) {
        SidebarLayout::Course course{courseSpace.id, {}};
        const auto notebooks = notebooksByCourse.constFind(courseSpace.id);
        if (notebooks != notebooksByCourse.cend()) {
            course.notebookIDs.reserve(qsizetype(notebooks->size()));
            for (const RemoteNotebook &notebook : *notebooks)
                course.notebookIDs.append(notebook.id);
        }
        courses.push_back(std::move(course));
    }
    return courses;
}

} // namespace

WorkbenchSidebar::WorkbenchSidebar(const WorkbenchRecordingsState &recordings, const WorkbenchNotesState &notes,
                                   const WorkbenchLibraryState &library, AppPreferences &preferences,
                                   WorkbenchNavigator &navigator, OpenDetail openDetail, QObject *parent)
    : QObject(parent)
    , m_recordingsState(recordings)
    , m_notesState(notes)
    , m_libraryState(library)
    , m_preferences(preferences)
    , m_navigator(navigator)
    , m_openDetail(std::move(openDetail))
    , m_recordings(firstRecordings(recordings.recordings.get()))
    , m_notes(firstNotes(notes.notes.get()))
    , m_courseSpaces(library.courseSpaces.get())
    , m_notebooksByCourse(library.notebooksByCourse.get())
    , m_courses(layoutCourses(m_courseSpaces, m_notebooksByCourse))
    , m_recordingsExpanded(preferences.allRecordingsExpanded())
    , m_notesExpanded(preferences.allNotesExpanded())
{
    rebuildRows();
    // Each area announces a change of any of its values; most leave the sidebar as it is.
    connect(&recordings, &WorkbenchStateArea::changed, this, &WorkbenchSidebar::recordingsChanged);
    connect(&notes, &WorkbenchStateArea::changed, this, &WorkbenchSidebar::notesChanged);
    connect(&library, &WorkbenchStateArea::changed, this, &WorkbenchSidebar::libraryChanged);
    connect(&preferences, &AppPreferences::changed, this, &WorkbenchSidebar::preferenceChanged);
    connect(&navigator, &WorkbenchNavigator::changed, this, &WorkbenchSidebar::updateHighlight);
}

WorkbenchSidebar::~WorkbenchSidebar() = default;

void WorkbenchSidebar::setRenameHooks(std::function<bool()> isRenaming, std::function<void()> commitPendingRename)
{
    m_isRenaming = std::move(isRenaming);
    m_commitPendingRename = std::move(commitPendingRename);
}

bool WorkbenchSidebar::isExpanded(const SidebarGroup &group) const
{
    switch (group.kind) {
    case SidebarGroup::Kind::recordings:
        return m_recordingsExpanded;
    case SidebarGroup::Kind::notes:
        return m_notesExpanded;
    case SidebarGroup::Kind::course:
        return m_expandedCourseIDs.contains(group.courseSpaceID);
    }
    return false;
}

void WorkbenchSidebar::collectExpandedGroups()
{
    m_expandedGroups.clear();
    m_expandedGroups.reserve(m_expandedCourseIDs.size() + 2);
    for (const QString &id : m_expandedCourseIDs)
        m_expandedGroups.insert(SidebarGroup::course(id));
    if (m_recordingsExpanded)
        m_expandedGroups.insert(SidebarGroup::recordings());
    if (m_notesExpanded)
        m_expandedGroups.insert(SidebarGroup::notes());
}

void WorkbenchSidebar::setGroupExpanded(const SidebarGroup &group, bool expanded)
{
    commitPendingRename();
    switch (group.kind) {
    case SidebarGroup::Kind::recordings:
        // The store announces the key, which brings the rows along.
        m_preferences.setAllRecordingsExpanded(expanded);
        return;
    case SidebarGroup::Kind::notes:
        m_preferences.setAllNotesExpanded(expanded);
        return;
    case SidebarGroup::Kind::course:
        if (expanded == m_expandedCourseIDs.contains(group.courseSpaceID))
            return;
        if (expanded)
            m_expandedCourseIDs.insert(group.courseSpaceID);
        else
            m_expandedCourseIDs.remove(group.courseSpaceID);
        rebuildRows();
        return;
    }
}

void WorkbenchSidebar::activate(const SidebarRow &row)
{
    Q_EMIT focusRequested();
    commitPendingRename();
    // A click on the highlighted row keeps a detail open on its route and the search.
    if (m_highlight && *m_highlight == row)
        return;
    open(row);
}

void WorkbenchSidebar::handleMove(SidebarMoveDirection direction)
{
    if (m_isRenaming && m_isRenaming())
        return;
    const std::optional<SidebarRow> before = m_highlight;
    const SidebarKeyResult result =
        m_rows.keyResult(direction, before, expandedGroups(), !m_navigator.navigation().isSearchBlank());
    if (result.toggle)
        setGroupExpanded(result.toggle->group, result.toggle->expand);
    if (result.highlight && (!before || *result.highlight != *before))
        activate(*result.highlight);
}

bool WorkbenchSidebar::handleReturn()
{
    if ((m_isRenaming && m_isRenaming()) || !m_highlight)
        return false;
    open(*m_highlight);
    return true;
}

void WorkbenchSidebar::showAll(const WorkbenchRoute &category)
{
    commitPendingRename();
    navigateTo(category);
}

void WorkbenchSidebar::open(const SidebarRow &row)
{
    commitPendingRename();
    if (const auto *detail = std::get_if<WorkbenchDetail>(&row.payload)) {
        if (m_openDetail)
            m_openDetail(*detail);
        return;
    }
    navigateTo(std::get<WorkbenchRoute>(row.payload));
}

void WorkbenchSidebar::navigateTo(const WorkbenchRoute &route)
{
    WorkbenchNavigation navigation = m_navigator.navigation();
    const QString previousSearch = std::exchange(navigation.searchText, QString());
    navigation.searchTextChanged(previousSearch);
    navigation.route = route;
    navigation.path.clear();
    navigation.librarySelection.reset();
    m_navigator.setNavigation(std::move(navigation));
}

void WorkbenchSidebar::commitPendingRename()
{
    if (m_commitPendingRename)
        m_commitPendingRename();
}

void WorkbenchSidebar::recordingsChanged()
{
    if (relist(m_recordings, m_recordingsState.recordings.get(), &SidebarItem::recordingPayload, firstRecordings))
        rebuildRows();
}

void WorkbenchSidebar::notesChanged()
{
    if (relist(m_notes, m_notesState.notes.get(), &SidebarItem::notePayload, firstNotes))
        rebuildRows();
}

void WorkbenchSidebar::libraryChanged()
{
    const std::vector<RemoteCourseSpace> &courseSpaces = m_libraryState.courseSpaces.get();
    const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse = m_libraryState.notebooksByCourse.get();
    if (courseSpaces == m_courseSpaces && notebooksByCourse == m_notebooksByCourse)
        return;
    m_courseSpaces = courseSpaces;
    m_notebooksByCourse = notebooksByCourse;
    m_courses = layoutCourses(m_courseSpaces, m_notebooksByCourse);
    rebuildRows();
}

void WorkbenchSidebar::preferenceChanged(const QString &key)
{
    bool *flag = nullptr;
    bool stored = false;
    if (key == PreferenceKey::allRecordingsExpanded) {
        flag = &m_recordingsExpanded;
        stored = m_preferences.allRecordingsExpanded();
    } else if (key == PreferenceKey::allNotesExpanded) {
        flag = &m_notesExpanded;
        stored = m_preferences.allNotesExpanded();
    }
    if (flag == nullptr || *flag == stored)
        return;
    *flag = stored;
    rebuildRows();
}

void WorkbenchSidebar::rebuildRows()
{
    collectExpandedGroups();
    m_rows = SidebarRowIndex(SidebarLayout::visibleRows(m_recordings, m_recordingsExpanded, m_notes, m_notesExpanded,
                                                        m_courses, m_expandedCourseIDs));
    m_visibleDetails = SidebarLayout::visibleDetails(m_recordings.items, m_recordingsExpanded)
                           .unite(SidebarLayout::visibleDetails(m_notes.items, m_notesExpanded));
    Q_EMIT changed();
    updateHighlight();
}

void WorkbenchSidebar::updateHighlight()
{
    std::optional<SidebarRow> highlight = m_navigator.navigation().highlightedSidebarRow(m_visibleDetails);
    if (highlight == m_highlight)
        return;
    const std::optional<SidebarRow> previous = std::exchange(m_highlight, std::move(highlight));
    Q_EMIT highlightChanged(previous);
}
