/*
 * Decides where new notes go by checking the current course and notebook against the listed ones.
 * The course is checked first, and its notebooks are looked at only if it is still listed;
 * otherwise a replacement course is chosen and then a notebook within it. Both choices use the
 * same template, so courses and notebooks follow one rule for recency and ties.
 */
#include "library/NoteContextFallback.h"

#include "model/ScalarValueOrder.h"

#include <algorithm>

namespace {

// Works for any type with an id and updatedAt. The id breaks ties so that the choice does not hang
// on the order of the list: with equal times, "a" and "b" give "b" either way round. A pointer
// tracks the choice, and one element is copied at the end.
template <typename T>
std::optional<T> mostRecent(const std::vector<T> &items)
{
    const T *chosen = nullptr;
    for (const T &item : items) {
        // A later element replaces the choice only when strictly newer, or as new with a
        // greater id: the first of two equal elements stays.
        if (!chosen || item.updatedAt > chosen->updatedAt
            || (item.updatedAt == chosen->updatedAt && compareByScalarValues(item.id, chosen->id) > 0))
            chosen = &item;
    }
    if (!chosen)
        return std::nullopt;
    return *chosen;
}

std::optional<QString> mostRecentNotebookID(const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse,
                                            const QString &courseSpaceID)
{
    // value() gives an empty list for a course without an entry, which ends as no notebook rather
    // than an error.
    const std::optional<RemoteNotebook> notebook = mostRecentNotebook(notebooksByCourse.value(courseSpaceID));
    if (!notebook)
        return std::nullopt;
    return notebook->id;
}

} // namespace

std::optional<RemoteNotebook> mostRecentNotebook(const std::vector<RemoteNotebook> &notebooks)
{
    return mostRecent(notebooks);
}

std::optional<RemoteCourseSpace> mostRecentCourseSpace(const std::vector<RemoteCourseSpace> &courseSpaces)
{
    return mostRecent(courseSpaces);
}

NoteContextFallback fallbackNoteContext(const std::optional<QString> &courseSpaceID,
                                        const std::optional<QString> &notebookID,
                                        const std::vector<RemoteCourseSpace> &courseSpaces,
                                        const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    // With no current course there is nothing to replace, so the result is keep even when courses
    // are listed.
    if (!courseSpaceID)
        return NoteContextFallback::keep();
    const bool courseListed = std::any_of(courseSpaces.begin(), courseSpaces.end(),
                                          [&](const RemoteCourseSpace &course) { return course.id == *courseSpaceID; });
    if (courseListed) {
        // A course without a chosen notebook is a valid state and is kept, even if the course has
        // notebooks.
        if (!notebookID)
            return NoteContextFallback::keep();
        const std::vector<RemoteNotebook> notebooks = notebooksByCourse.value(*courseSpaceID);
        const bool notebookListed = std::any_of(notebooks.begin(), notebooks.end(), [&](const RemoteNotebook &notebook) {
            return notebook.id == *notebookID;
        });
        if (notebookListed)
            return NoteContextFallback::keep();
        return NoteContextFallback::moveTo(*courseSpaceID, mostRecentNotebookID(notebooksByCourse, *courseSpaceID));
    }
    // From here the old notebook is ignored, because it belonged to a course that is no longer
    // listed.
    const std::optional<RemoteCourseSpace> course = mostRecentCourseSpace(courseSpaces);
    if (!course)
        return NoteContextFallback::noCourse();
    return NoteContextFallback::moveTo(course->id, mostRecentNotebookID(notebooksByCourse, course->id));
}
