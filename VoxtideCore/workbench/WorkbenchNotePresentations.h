#pragma once

#include "notestore/NoteConflictSnapshot.h"

#include <optional>

// The note sheets and panels one main window has up: the conflict review (for the conflict
// it shows), the notes inspector and the note history. The window sets them when asked to
// show them; the sheets and panels clear them when they close.
//
// Plain value; the window holds one.
struct WorkbenchNotePresentations final
{
    std::optional<NoteConflictSnapshot> noteConflictPresented;
    bool isNotesInspectorPresented = false;
    bool isNoteHistoryPresented = false;

    friend bool operator==(const WorkbenchNotePresentations &, const WorkbenchNotePresentations &) = default;
};
