/*
 * Holds the rules for moving within one window and for deriving what it shows. A non-blank search
 * hides the route, and a detail on the path covers it, so most questions about the live page test
 * both. The path and librarySelection belong together: push() sets the selection with the first
 * detail, and the functions that clear the path reset it too. The hash functions let routes,
 * details and rows serve as keys in Qt's hashed containers.
 */
#include "workbench/MacNavigation.h"

#include <QHashFunctions>

MacRoute MacRoute::course(QString courseSpaceID, std::optional<QString> notebookID)
{
    MacRoute route(Kind::course);
    route.m_courseSpaceID = std::move(courseSpaceID);
    route.m_notebookID = std::move(notebookID);
    return route;
}

size_t qHash(const MacRoute &route, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, int(route.kind()));
    // The other kinds carry no ids, so the kind alone is enough for them.
    if (route.kind() != MacRoute::Kind::course)
        return seed;
    seed = hash(seed, route.courseSpaceID());
    if (const std::optional<QString> &notebookID = route.notebookID()) {
        // The marker keeps a course page, hashed with 0, apart from a route whose notebook id is
        // an empty string.
        seed = hash(seed, 1);
        return hash(seed, *notebookID);
    }
    return hash(seed, 0);
}

MacRoute MacDetail::listRoute() const
{
    return kind == Kind::recording ? MacRoute::allRecordings() : MacRoute::allNotes();
}

size_t qHash(const MacDetail &detail, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, int(detail.kind));
    return hash(seed, detail.id);
}

size_t qHash(const MacSidebarRow &row, size_t seed)
{
    QtPrivate::QHashCombine hash;
    // The 0 or 1 mixed in first tells the two payload types apart, as both begin their own hash
    // with a small kind number.
    if (const auto *route = std::get_if<MacRoute>(&row.payload))
        return qHash(*route, hash(seed, 0));
    return qHash(std::get<MacDetail>(row.payload), hash(seed, 1));
}

bool MacNavigation::isSearchBlank() const
{
    return searchText.trimmed().isEmpty();
}

MacNavigation::AnimatedLayout MacNavigation::animatedLayout() const
{
    return {route, path, isInspectorPresented, !isSearchBlank()};
}

void MacNavigation::push(const MacDetail &detail)
{
    // Only the top entry is compared: with A and B open, pushing B does nothing, while pushing A
    // gives A, B, A.
    if (!path.isEmpty() && path.last() == detail)
        return;
    if (path.isEmpty())
        librarySelection = detail;
    path.append(detail);
}

void MacNavigation::dropRemovedNotebooks(const QHash<QString, QStringList> &previous,
                                         const QHash<QString, QStringList> &current)
{
    for (auto course = previous.cbegin(); course != previous.cend(); ++course) {
        // For a course that is missing from `current`, value() returns an empty list, so each of
        // its notebooks counts as removed.
        const QStringList remaining = current.value(course.key());
        for (const QString &notebookID : course.value()) {
            if (remaining.contains(notebookID))
                continue;
            if (route != MacRoute::course(course.key(), notebookID))
                continue;
            route = MacRoute::course(course.key());
            // During a search the open details belong to its results, not to the route, so they
            // stay.
            if (isSearchBlank()) {
                path.clear();
                librarySelection.reset();
            }
        }
    }
}

void MacNavigation::searchTextChanged(const QString &previousText)
{
    // Going from "ab" to "ab " keeps the pages; going from "ab" to "abc" closes them.
    if (previousText.trimmed() == searchText.trimmed())
        return;
    path.clear();
    librarySelection.reset();
}

std::optional<MacSidebarRow> MacNavigation::highlightedSidebarRow(const QSet<MacDetail> &visibleDetails) const
{
    if (!isSearchBlank())
        return std::nullopt;
    // The first detail counts, not the page on top: with a note and then a recording opened from
    // All notes, the note's row is highlighted if visible. On a course route the destination's row
    // is chosen, because listRoute() never returns a course.
    if (!path.isEmpty() && path.first().listRoute() == route && visibleDetails.contains(path.first()))
        return MacSidebarRow::item(path.first());
    return MacSidebarRow::route(route);
}

bool MacNavigation::isShowingLivePage() const
{
    return route.kind() == MacRoute::Kind::live && path.isEmpty() && isSearchBlank();
}

std::optional<QString> MacNavigation::displayedRecordingID(bool includeLive,
                                                           const std::optional<QString> &activeRecordingID) const
{
    // An open detail covers the live page, so a note on top gives no recording even while one is
    // active.
    if (!path.isEmpty()) {
        if (path.last().kind == MacDetail::Kind::recording)
            return path.last().id;
        return std::nullopt;
    }
    if (route.kind() == MacRoute::Kind::live && isSearchBlank() && includeLive)
        return activeRecordingID;
    return std::nullopt;
}

bool MacNavigation::isShowingNote(const QString &id) const
{
    return !path.isEmpty() && path.last() == MacDetail::note(id);
}

bool MacNavigation::showsCaptions(bool isRecording) const
{
    if (!path.isEmpty())
        return path.last().kind == MacDetail::Kind::recording;
    return route.kind() == MacRoute::Kind::live && isSearchBlank() && isRecording;
}

bool MacNavigation::captionsCommandAvailable(bool isRecording, bool liveBlocked, bool detailBlocked) const
{
    // Each flag matters for its own page only: `detailBlocked` with a detail open, `liveBlocked`
    // and `isRecording` without one.
    if (!path.isEmpty())
        return path.last().kind == MacDetail::Kind::recording && !detailBlocked;
    return route.kind() == MacRoute::Kind::live && isSearchBlank() && !liveBlocked && isRecording;
}
