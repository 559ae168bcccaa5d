#pragma once

#include "model/RemoteCourseSpace.h"
#include "workbench/WorkbenchNavigation.h"

#include <QHash>
#include <QString>

#include <vector>

// The navigation title and subtitle of the library's pages. Pure functions.
struct LibraryPageTitle
{
    QString title;
    QString subtitle; // empty: none

    friend bool operator==(const LibraryPageTitle &, const LibraryPageTitle &) = default;
};

// A course route's page: the notebook's name over its course's when the route is on a
// notebook that is listed; else the course's name; else "Course" until the course is listed.
[[nodiscard]] LibraryPageTitle courseRouteTitle(const QString &courseSpaceID, const std::optional<QString> &notebookID,
                                                const std::vector<RemoteCourseSpace> &courseSpaces,
                                                const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);

// The route pages of the library ("All recordings", "All notes", a course); empty for the
// pages that title themselves (the live page, Recently deleted).
[[nodiscard]] LibraryPageTitle libraryRouteTitle(const WorkbenchRoute &route,
                                                 const std::vector<RemoteCourseSpace> &courseSpaces,
                                                 const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);

// The search page: "Search" over the query between typographic quotes.
[[nodiscard]] LibraryPageTitle searchPageTitle(const QString &query);
