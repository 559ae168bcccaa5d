/*
 * Keeps its own copies of what the sidebar shows and compares them with the model whenever one of
 * the state areas announces a write. A difference is laid out again in m_rows, for the library
 * segment or for the courses that changed, and then announce() sends changed() before it works out
 * the highlight. Clicks and keys commit a pending rename, then change an expansion, call the
 * window's detail callback or write a new navigation. The highlight is not set by them directly:
 * updateHighlight() derives it from the navigation and the visible details, so those must be up to
 * date first.
 */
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
    // Records past the limit are compared by count alone. With 25 records the first ten must match
    // and totalCount must be 25, so an edit of the eleventh leaves the group as it is, while
    // adding a 26th lists it again.
    const size_t shown = std::min(all.size(), size_t(WorkbenchSidebar::groupLimit));
    if (disclosure.totalCount != qsizetype(all.size()) || disclosure.items.size() != shown)
        return false;
    for (size_t i = 0; i < shown; ++i) {
        // A null payload, as for an item of the other kind, counts as a difference.
        const Record *listed = payload(disclosure.items[i]);
        if (listed == nullptr || !(*listed == all[i]))
            return false;
    }
    return true;
}

template <typename Record, typename MakeItem>
SidebarDisclosure firstOf(WorkbenchRoute category, const std::vector<Record> &all, MakeItem makeItem)
{
    // The count covers all records while the items stop at the limit: 25 records give totalCount
    // 25 and ten items, 4 records give 4 and four.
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
    // The comparison comes first so that an unrelated write to the area costs a few equality tests
    // and no new layout. The lambda turns the member function pointer into something callable with
    // an item.
    if (listsFirstOf(disclosure, all, [payload](const SidebarItem &item) { return (item.*payload)(); }))
        return false;
    disclosure = first(all);
    return true;
}

// The course's notebooks as the library lists them; none when it has no entry.
const std::vector<RemoteNotebook> &notebooksOf(const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse,
                                               const QString &courseID)
{
    // Static because the function returns a reference: an empty vector local to the call would be
    // gone by the time the caller reads it. Otherwise the reference points into the hash and holds
    // until the hash changes.
    static const std::vector<RemoteNotebook> none;
    const auto notebooks = notebooksByCourse.constFind(courseID);
    return notebooks == notebooksByCourse.cend() ? none : *notebooks;
}

SidebarLayout::Course layoutCourse(const QString &courseID,
                                   const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    SidebarLayout::Course course{courseID, {}};
    const std::vector<RemoteNotebook> &notebooks = notebooksOf(notebooksByCourse, courseID);
    course.notebookIDs.reserve(qsizetype(notebooks.size()));
    for (const RemoteNotebook &notebook : notebooks)
        course.notebookIDs.append(notebook.id);
    return course;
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
    , m_recordingsExpanded(preferences.allRecordingsExpanded())
    , m_notesExpanded(preferences.allNotesExpanded())
{
    // The order matters. The expanded groups and library rows read the flags and lists initialised
    // above, and updateHighlight() needs the visible details that relistLibrary() collects. With
    // nothing listed before, relistCourses() lays out all courses.
    collectExpandedGroups();
    relistLibrary();
    relistCourses({}, {});
    updateHighlight();
    // Each area announces a change of any of its values; most leave the sidebar as it is.
    connect(&recordings, &WorkbenchStateArea::changed, this, &WorkbenchSidebar::recordingsChanged);
    connect(&notes, &WorkbenchStateArea::changed, this, &WorkbenchSidebar::notesChanged);
    connect(&library, &WorkbenchStateArea::changed, this, &WorkbenchSidebar::libraryChanged);
    connect(&preferences, &AppPreferences::changed, this, &WorkbenchSidebar::preferenceChanged);
    // Navigation does not alter the rows, so it goes straight to the highlight without a changed()
    // signal.
    connect(&navigator, &WorkbenchNavigator::changed, this, &WorkbenchSidebar::updateHighlight);
}

WorkbenchSidebar::~WorkbenchSidebar() = default;

void WorkbenchSidebar::setRenameHooks(std::function<bool()> isRenaming, std::function<void()> commitPendingRename)
{
    // Either hook may be empty, as both are until this call; the callers test them before use.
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
    // Builds the set from nothing, with room for the two library groups beside the courses. Later
    // changes insert or remove a single group instead, so whoever changes a flag or a course ID
    // must change this set too.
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
        // Asking for the state the course already has ends here, without a layout or a signal.
        if (expanded == m_expandedCourseIDs.contains(group.courseSpaceID))
            return;
        if (expanded) {
            m_expandedCourseIDs.insert(group.courseSpaceID);
            m_expandedGroups.insert(group);
        } else {
            m_expandedCourseIDs.remove(group.courseSpaceID);
            m_expandedGroups.remove(group);
        }
        // courseRows() reads m_expandedCourseIDs, so the set has to be changed before the rows are
        // laid out.
        relistCourse(group.courseSpaceID);
        announce();
        return;
    }
}

void WorkbenchSidebar::activate(const SidebarRow &row)
{
    // Sent before the early return below, so that a click on the row already highlighted still
    // brings the keyboard to the list. The highlight is compared after the commit, since the hook
    // runs outside code that may move it.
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
    // A copy, because a toggle can move m_highlight while this runs. The result is then judged
    // against the row the key was pressed on.
    const std::optional<SidebarRow> before = m_highlight;
    const SidebarKeyResult result =
        m_rows.keyResult(direction, before, expandedGroups(), !m_navigator.navigation().isSearchBlank());
    // The toggle is applied before the new highlight, so the rows already match the expansion when
    // the row is opened.
    if (result.toggle)
        setGroupExpanded(result.toggle->group, result.toggle->expand);
    if (result.highlight && (!before || *result.highlight != *before))
        activate(*result.highlight);
}

bool WorkbenchSidebar::handleReturn()
{
    // False leaves the key to whoever else handles it, such as the open rename field.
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
    // The payload holds either a detail or a route. A detail goes to the window's callback and
    // does nothing when none was given; a route is written to the navigator here.
    if (const auto *detail = std::get_if<WorkbenchDetail>(&row.payload)) {
        if (m_openDetail)
            m_openDetail(*detail);
        return;
    }
    navigateTo(std::get<WorkbenchRoute>(row.payload));
}

void WorkbenchSidebar::navigateTo(const WorkbenchRoute &route)
{
    // All edits are made on a copy and handed over in one call, so listeners do not see a new
    // route combined with the old path or search.
    WorkbenchNavigation navigation = m_navigator.navigation();
    const QString previousSearch = std::exchange(navigation.searchText, QString());
    // Called with the text from before the clearing, once searchText is already empty. The route,
    // path and selection are assigned afterwards, so their values stand whatever this call does to
    // them.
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
    if (!relist(m_recordings, m_recordingsState.recordings.get(), &SidebarItem::recordingPayload, firstRecordings))
        return;
    relistLibrary();
    announce();
}

void WorkbenchSidebar::notesChanged()
{
    if (!relist(m_notes, m_notesState.notes.get(), &SidebarItem::notePayload, firstNotes))
        return;
    relistLibrary();
    announce();
}

void WorkbenchSidebar::libraryChanged()
{
    const std::vector<RemoteCourseSpace> &courseSpaces = m_libraryState.courseSpaces.get();
    const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse = m_libraryState.notebooksByCourse.get();
    // Compares contents, since the area also announces writes that store an equal value or concern
    // something else.
    if (courseSpaces == m_courseSpaces && notebooksByCourse == m_notebooksByCourse)
        return;
    // The old lists are moved out while the new ones take their place, because relistCourses()
    // needs both to tell which courses stayed the same.
    const std::vector<RemoteCourseSpace> previous = std::exchange(m_courseSpaces, courseSpaces);
    const QHash<QString, std::vector<RemoteNotebook>> previousNotebooks =
        std::exchange(m_notebooksByCourse, notebooksByCourse);
    relistCourses(previous, previousNotebooks);
    // The items' texts name their courses and notebooks.
    relistLibrary();
    announce();
}

void WorkbenchSidebar::preferenceChanged(const QString &key)
{
    // Stays null for keys that are not about the two library groups, which ends the function
    // below. The same test drops an announcement whose stored value is the one already held.
    bool *flag = nullptr;
    bool stored = false;
    SidebarGroup group;
    if (key == PreferenceKey::allRecordingsExpanded) {
        flag = &m_recordingsExpanded;
        stored = m_preferences.allRecordingsExpanded();
        group = SidebarGroup::recordings();
    } else if (key == PreferenceKey::allNotesExpanded) {
        flag = &m_notesExpanded;
        stored = m_preferences.allNotesExpanded();
        group = SidebarGroup::notes();
    }
    if (flag == nullptr || *flag == stored)
        return;
    *flag = stored;
    if (stored)
        m_expandedGroups.insert(group);
    else
        m_expandedGroups.remove(group);
    relistLibrary();
    announce();
}

void WorkbenchSidebar::relistLibrary()
{
    // Both library groups share one segment, so a change in either lays out both. The visible
    // details are collected in the same step because the highlight depends on which items have a
    // row.
    m_rows.setLibraryRows(SidebarLayout::libraryRows(m_recordings, m_recordingsExpanded, m_notes, m_notesExpanded));
    m_visibleDetails = SidebarLayout::visibleDetails(m_recordings.items, m_recordingsExpanded)
                           .unite(SidebarLayout::visibleDetails(m_notes.items, m_notesExpanded));
}

std::vector<SidebarVisibleRow> WorkbenchSidebar::courseRows(const QString &courseID) const
{
    return SidebarLayout::courseRows(layoutCourse(courseID, m_notebooksByCourse),
                                     m_expandedCourseIDs.contains(courseID));
}

void WorkbenchSidebar::relistCourse(const QString &courseID)
{
    // A lookup by ID yields one segment, which would leave the second listing of the same course
    // stale. Passing empty lists keeps no segment, so all courses are laid out again.
    if (m_rows.listsACourseTwice()) {
        relistCourses({}, {});
        return;
    }
    // A course that is not listed has no segment; its expansion is still remembered and applies if
    // it appears later.
    if (const std::optional<qsizetype> segment = m_rows.courseSegment(courseID))
        m_rows.setCourseRows(*segment, courseRows(courseID));
}

void WorkbenchSidebar::relistCourses(const std::vector<RemoteCourseSpace> &previous,
                                     const QHash<QString, std::vector<RemoteNotebook>> &previousNotebooks)
{
    // A course listed as it was, with the same notebooks, keeps its segment: whoever shows
    // the rows then looks at the courses that changed only.
    std::vector<SidebarRowIndex::Segment> before = m_rows.takeCourses();
    // Maps a course ID to its old position, which relies on the segments standing in the order of
    // `previous`. The double bound also covers an empty `previous`: the map stays empty and
    // nothing is reused.
    QHash<QString, size_t> beforeAt;
    beforeAt.reserve(qsizetype(previous.size()));
    for (size_t i = 0; i < previous.size() && i < before.size(); ++i)
        beforeAt.insert(previous[i].id, i);
    std::vector<bool> kept(before.size(), false);
    std::vector<SidebarRowIndex::Segment> courses;
    courses.reserve(m_courseSpaces.size());
    for (const RemoteCourseSpace &course : m_courseSpaces) {
        const auto found = beforeAt.constFind(course.id);
        // Suppose A, B, C were listed and now C, A, D are. C and A take over segments 2 and 0, D
        // is laid out anew and the segment of B is dropped. `kept` stops a course listed twice
        // from taking a segment that was already moved away. Expansion is not compared, since
        // relistCourse() deals with that.
        if (found != beforeAt.cend() && !kept[*found] && previous[*found] == course
            && notebooksOf(previousNotebooks, course.id) == notebooksOf(m_notebooksByCourse, course.id)) {
            kept[*found] = true;
            courses.push_back(std::move(before[*found]));
            continue;
        }
        courses.push_back({course.id, 0, courseRows(course.id)});
    }
    m_rows.setCourses(std::move(courses));
}

void WorkbenchSidebar::announce()
{
    // Rows first, highlight second: a listener that handles highlightChanged() can then rely on
    // having seen the rows it refers to.
    Q_EMIT changed();
    updateHighlight();
}

void WorkbenchSidebar::updateHighlight()
{
    // Besides the navigation this depends on the visible details: collapsing a group takes its
    // items out of them, which can change the result without any navigation.
    std::optional<SidebarRow> highlight = m_navigator.navigation().highlightedSidebarRow(m_visibleDetails);
    if (highlight == m_highlight)
        return;
    // The new value is in place before the signal, so a slot that calls highlight() gets the
    // current row and finds the old one in the argument.
    const std::optional<SidebarRow> previous = std::exchange(m_highlight, std::move(highlight));
    Q_EMIT highlightChanged(previous);
}
