#pragma once

#include "model/LanguageCode.h"
#include "model/Note.h"
#include "model/RemoteCourseSpace.h"

#include <QString>

#include <optional>
#include <vector>

// What the notes ask of the rest of the main window: the running recording a new note may
// be linked to, the language the window translates into, and the courses and notebooks the
// library lists, which decide where notes go on the server.
//
// Main thread only.
class NotesHost
{
public:
    virtual ~NotesHost() = default;

    // --- the live session ---------------------------------------------------------------
    // A live recording runs.
    [[nodiscard]] virtual bool isRecording() const = 0;
    // Where the running recording stands now, with the captions shown at this moment.
    [[nodiscard]] virtual NoteAnchor activeRecordingAnchor() const = 0;
    // The language the live session translates into.
    [[nodiscard]] virtual LanguageCode selectedOutputLanguage() const = 0;

    // --- the library ----------------------------------------------------------------------
    // The course and notebook lists have been loaded in full for the account shown.
    [[nodiscard]] virtual bool libraryListsLoaded() const = 0;
    // The listed courses, in name order.
    [[nodiscard]] virtual const std::vector<RemoteCourseSpace> &courseSpaces() const = 0;
    // Some course waits in "Recently Deleted".
    [[nodiscard]] virtual bool hasTrashedCourseSpace() const = 0;
    // The notebooks known for a course; none when the course is unknown.
    [[nodiscard]] virtual std::optional<std::vector<RemoteNotebook>> notebooks(const QString &courseID) const = 0;
    // The server now holds a course or notebook the lists do not show yet: the next library
    // reload is a full one, and no listing asked for earlier may undo it.
    virtual void containerCreatedOnServer() = 0;
};
