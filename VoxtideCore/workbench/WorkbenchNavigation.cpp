/*
 * Works out, on plain values, what a window shows and how a request moves it. The questions about
 * the displayed recording and the captions let an open detail page win over a running search, and
 * turn to the route only when neither is there. Wherever the path is cleared, the library
 * selection is reset with it, so no row stays selected for a page that has closed. The hashes read
 * the same fields as the defaulted comparisons, so equal routes, details and rows hash alike.
 */
#include "workbench/WorkbenchNavigation.h"

#include <QHashFunctions>

WorkbenchRoute WorkbenchRoute::course(QString courseSpaceID, std::optional<QString> notebookID)
{
    WorkbenchRoute route(Kind::course);
    route.m_courseSpaceID = std::move(courseSpaceID);
    route.m_notebookID = std::move(notebookID);
    return route;
}

size_t qHash(const WorkbenchRoute &route, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, int(route.kind()));
    // Only a course route carries ids; the other kinds differ by kind alone.
    if (route.kind() != WorkbenchRoute::Kind::course)
        return seed;
    seed = hash(seed, route.courseSpaceID());
    if (const std::optional<QString> &notebookID = route.notebookID()) {
        // The 1 here and the 0 below mark whether a notebook follows, since a course page and a
        // notebook with an empty id compare unequal.
        seed = hash(seed, 1);
        return hash(seed, *notebookID);
    }
    return hash(seed, 0);
}

WorkbenchRoute WorkbenchDetail::listRoute() const
{
    return kind == Kind::recording ? WorkbenchRoute::allRecordings() : WorkbenchRoute::allNotes();
}

size_t qHash(const WorkbenchDetail &detail, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, int(detail.kind));
    return hash(seed, detail.id);
}

size_t qHash(const SidebarRow &row, size_t seed)
{
    QtPrivate::QHashCombine hash;
    // The 0 or 1 stands for the alternative held, so a route and a detail start from different
    // seeds.
    if (const auto *route = std::get_if<WorkbenchRoute>(&row.payload))
        return qHash(*route, hash(seed, 0));
    return qHash(std::get<WorkbenchDetail>(row.payload), hash(seed, 1));
}

bool WorkbenchNavigation::isSearchBlank() const
{
    return searchText.trimmed().isEmpty();
}

WorkbenchNavigation::AnimatedLayout WorkbenchNavigation::animatedLayout() const
{
    return {route, path, isInspectorPresented, !isSearchBlank()};
}

void WorkbenchNavigation::push(const WorkbenchDetail &detail)
{
    // Only the top page is compared: with A and B open, pushing B does nothing, while pushing A
    // stacks it a second time. The selection stays at A throughout.
    if (!path.isEmpty() && path.last() == detail)
        return;
    if (path.isEmpty())
        librarySelection = detail;
    path.append(detail);
}

void WorkbenchNavigation::showRoute(const WorkbenchRoute &destination)
{
    const QString previousSearch = searchText;
    searchText.clear();
    // This closes the pages only if the trimmed search was not blank already; otherwise it returns
    // early, so the path and selection are still cleared below.
    searchTextChanged(previousSearch);
    route = destination;
    path.clear();
    librarySelection.reset();
}

void WorkbenchNavigation::dropRemovedNotebooks(const QHash<QString, QStringList> &previous,
                                         const QHash<QString, QStringList> &current)
{
    for (auto course = previous.cbegin(); course != previous.cend(); ++course) {
        const QStringList remaining = current.value(course.key());
        for (const QString &notebookID : course.value()) {
            if (remaining.contains(notebookID))
                continue;
            if (route != WorkbenchRoute::course(course.key(), notebookID))
                continue;
            // With n1 and n2 before and only n1 now, a route on n2 becomes the course page. That
            // route has no notebook, so no later turn of the loops matches it.
            route = WorkbenchRoute::course(course.key());
            if (isSearchBlank()) {
                path.clear();
                librarySelection.reset();
            }
        }
    }
}

void WorkbenchNavigation::searchTextChanged(const QString &previousText)
{
    if (previousText.trimmed() == searchText.trimmed())
        return;
    path.clear();
    librarySelection.reset();
}

std::optional<SidebarRow> WorkbenchNavigation::highlightedSidebarRow(const QSet<WorkbenchDetail> &visibleDetails) const
{
    if (!isSearchBlank())
        return std::nullopt;
    // The first detail takes the highlight only while its own list is the route and its row is
    // visible. A recording opened from a course page leaves the course's row highlighted.
    if (!path.isEmpty() && path.first().listRoute() == route && visibleDetails.contains(path.first()))
        return SidebarRow::item(path.first());
    return SidebarRow::route(route);
}

bool WorkbenchNavigation::isShowingLivePage() const
{
    return route.kind() == WorkbenchRoute::Kind::live && path.isEmpty() && isSearchBlank();
}

std::optional<QString> WorkbenchNavigation::displayedRecordingID(bool includeLive,
                                                           const std::optional<QString> &activeRecordingID) const
{
    if (!path.isEmpty()) {
        // Only the top page counts: a note opened over a recording gives none, even on the live
        // route.
        if (path.last().kind == WorkbenchDetail::Kind::recording)
            return path.last().id;
        return std::nullopt;
    }
    if (route.kind() == WorkbenchRoute::Kind::live && isSearchBlank() && includeLive)
        return activeRecordingID;
    return std::nullopt;
}

bool WorkbenchNavigation::isShowingNote(const QString &id) const
{
    return !path.isEmpty() && path.last() == WorkbenchDetail::note(id);
}

bool WorkbenchNavigation::showsCaptions(bool isRecording) const
{
    if (!path.isEmpty())
        return path.last().kind == WorkbenchDetail::Kind::recording;
    return route.kind() == WorkbenchRoute::Kind::live && isSearchBlank() && isRecording;
}

bool WorkbenchNavigation::captionsCommandAvailable(bool isRecording, bool liveBlocked, bool detailBlocked) const
{
    // With a page open only detailBlocked matters; without one, only liveBlocked does.
    if (!path.isEmpty())
        return path.last().kind == WorkbenchDetail::Kind::recording && !detailBlocked;
    return route.kind() == WorkbenchRoute::Kind::live && isSearchBlank() && !liveBlocked && isRecording;
}
