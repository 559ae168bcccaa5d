// The model's side of the note context: where new notes go while the server does not
// know their course or notebook yet.

#include "workbench/WorkbenchModel.h"

#include "notes/NoteContext.h"

#include <algorithm>

QString WorkbenchModel::localContainerID(const QString &name)
{
    // The leading :: is needed: without it the name would find this member, which would call
    // itself forever.
    return ::localContainerID(name);
}

std::optional<std::vector<RemoteNotebook>> WorkbenchModel::notebooks(const QString &courseID) const
{
    // The per-course entry wins over the list of the current course. No value means the notebooks
    // are not known, while an empty list means the course has none.
    const QHash<QString, std::vector<RemoteNotebook>> &byCourse = m_library.notebooksByCourse.get();
    if (const auto found = byCourse.constFind(courseID); found != byCourse.constEnd())
        return *found;
    if (m_notes.courseSpaceID.get() == courseID)
        return m_library.notebooks.get();
    return std::nullopt;
}

bool WorkbenchModel::hasNotesInLocalNoteContext() const
{
    // The ids are derived from the current names, and a note must match both; trashed notes count
    // too.
    const QString courseSpaceID = ::localContainerID(m_notes.courseSpaceName.get());
    const QString notebookID = ::localContainerID(m_notes.notebookName.get());
    const auto inLocalContext = [&](const Note &note) {
        return note.courseSpaceId == courseSpaceID && note.notebookId == notebookID;
    };
    return std::ranges::any_of(m_notes.notes.get(), inLocalContext)
           || std::ranges::any_of(m_notes.trashedNotes.get(), inLocalContext);
}
