// The model's side of the note context: where new notes go while the server does not
// know their course or notebook yet.

#include "notes/NotesModel.h"

#include "notes/NotesHost.h"
#include "workspace/AccountWorkspace.h"

#include "notes/NoteContext.h"

#include <algorithm>

QString NotesModel::localContainerID(const QString &name)
{
    return ::localContainerID(name);
}

bool NotesModel::hasNotesInLocalNoteContext() const
{
    const QString courseSpaceID = ::localContainerID(m_state.courseSpaceName.get());
    const QString notebookID = ::localContainerID(m_state.notebookName.get());
    const auto inLocalContext = [&](const Note &note) {
        return note.courseSpaceId == courseSpaceID && note.notebookId == notebookID;
    };
    return std::ranges::any_of(m_state.notes.get(), inLocalContext)
           || std::ranges::any_of(m_state.trashedNotes.get(), inLocalContext);
}
