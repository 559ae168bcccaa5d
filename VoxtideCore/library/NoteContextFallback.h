#pragma once

#include "model/RemoteCourseSpace.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// Which course and notebook new notes go to once a listing shows that the current ones are
// gone (deleted here, on another device, or moved to Recently Deleted).
struct NoteContextFallback
{
    enum class Kind {
        keep,     // the current course and notebook still stand
        noCourse, // no course is listed at all
        moveTo,   // switch to courseSpaceID and notebookID
    };

    Kind kind = Kind::keep;
    QString courseSpaceID;                // for moveTo
    std::optional<QString> notebookID;    // for moveTo; none when the course has no notebook

    [[nodiscard]] static NoteContextFallback keep() { return {}; }
    [[nodiscard]] static NoteContextFallback noCourse() { return {Kind::noCourse, {}, std::nullopt}; }
    [[nodiscard]] static NoteContextFallback moveTo(QString courseSpaceID, std::optional<QString> notebookID)
    {
        return {Kind::moveTo, std::move(courseSpaceID), std::move(notebookID)};
    }

    friend bool operator==(const NoteContextFallback &, const NoteContextFallback &) = default;
};

// The most recently updated of the list; between equal update times the greater id (in code
// point order). None for an empty list.
[[nodiscard]] std::optional<RemoteNotebook> mostRecentNotebook(const std::vector<RemoteNotebook> &notebooks);
[[nodiscard]] std::optional<RemoteCourseSpace>
mostRecentCourseSpace(const std::vector<RemoteCourseSpace> &courseSpaces);

// Keeps a listed course with a listed (or no) notebook; moves to the course's most recent
// notebook when only the notebook is gone; moves to the most recent course and its most
// recent notebook when the course is gone; no course when none is listed.
[[nodiscard]] NoteContextFallback
fallbackNoteContext(const std::optional<QString> &courseSpaceID, const std::optional<QString> &notebookID,
                    const std::vector<RemoteCourseSpace> &courseSpaces,
                    const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);
