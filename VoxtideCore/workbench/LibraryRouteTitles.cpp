/*
 * Works out page titles from a route and the lists loaded so far, without keeping anything.
 * libraryRouteTitle() answers the fixed pages itself and passes course routes to
 * courseRouteTitle(), which looks up ids in the lists and falls back step by step when one is
 * missing.
 */
#include "workbench/LibraryRouteTitles.h"

#include <algorithm>

LibraryPageTitle courseRouteTitle(const QString &courseSpaceID, const std::optional<QString> &notebookID,
                                  const std::vector<RemoteCourseSpace> &courseSpaces,
                                  const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    const auto course = std::find_if(courseSpaces.begin(), courseSpaces.end(),
                                     [&](const RemoteCourseSpace &each) { return each.id == courseSpaceID; });
    // Kept apart from the notebook search, because a notebook can be listed under a course that is
    // not; its name is then shown with an empty subtitle.
    const bool courseFound = course != courseSpaces.end();
    if (notebookID) {
        const auto notebooks = notebooksByCourse.constFind(courseSpaceID);
        if (notebooks != notebooksByCourse.cend()) {
            const auto notebook = std::find_if(notebooks->begin(), notebooks->end(),
                                               [&](const RemoteNotebook &each) { return each.id == *notebookID; });
            if (notebook != notebooks->end())
                return {notebook->name, courseFound ? course->name : QString()};
        }
    }
    // Also reached when the route names a notebook that was not found, so the title is the
    // course's name until that notebook is listed.
    if (courseFound)
        return {course->name, QString()};
    return {QStringLiteral("Course"), QString()};
}

LibraryPageTitle libraryRouteTitle(const WorkbenchRoute &route, const std::vector<RemoteCourseSpace> &courseSpaces,
                                   const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    switch (route.kind()) {
    case WorkbenchRoute::Kind::allRecordings:
        return {QStringLiteral("All recordings"), QString()};
    case WorkbenchRoute::Kind::allNotes:
        return {QStringLiteral("All notes"), QString()};
    case WorkbenchRoute::Kind::course:
        return courseRouteTitle(route.courseSpaceID(), route.notebookID(), courseSpaces, notebooksByCourse);
    // Listed without a default, so that compilers can warn when a new kind of route has no title
    // here.
    case WorkbenchRoute::Kind::live:
    case WorkbenchRoute::Kind::recentlyDeleted:
        break;
    }
    return {};
}

LibraryPageTitle searchPageTitle(const QString &query)
{
    return {QStringLiteral("Search"), QStringLiteral("\u201C") + query + QStringLiteral("\u201D")};
}
