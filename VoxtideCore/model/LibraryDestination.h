#pragma once

#include <QString>
#include <optional>

// A place in the library the user picked: a course space and, optionally, one
// of its notebooks. It has no JSON form of its own; requests that carry it
// write "courseSpaceId" and "notebookId".
struct LibraryDestination
{
    QString courseSpaceID;
    std::optional<QString> notebookID;

    friend bool operator==(const LibraryDestination &, const LibraryDestination &) = default;
};
