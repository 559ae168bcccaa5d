#include "notes/WorkbenchNotesState.h"

#include "foundation/IdsNotIn.h"

#include <algorithm>

WorkbenchNotesState::WorkbenchNotesState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    needsCourseChoice.observe([this](bool old) {
        if (old && !needsCourseChoice.get() && noteSyncError.get() == chooseCourseToSyncText())
            noteSyncError.set(std::nullopt);
    });
    notes.observe([this](const std::vector<Note> &old) {
        if (const QSet<QString> removed = idsNotIn(old, notes.get(), &Note::id); !removed.isEmpty())
            Q_EMIT notesRemoved(removed);
    });
    selectedNoteID.observe([this](const std::optional<QString> &) { Q_EMIT selectedNoteIDChanged(); });
    noteDraft.observe([this](const RichTextDocument &) { Q_EMIT noteDraftChanged(); });
}

bool WorkbenchNotesState::removeNote(const QString &id)
{
    const bool listed = notes.modifyInPlace(
        [&](std::vector<Note> &list) { return std::erase_if(list, [&](const Note &n) { return n.id == id; }) > 0; });
    if (listed)
        Q_EMIT notesRemoved({id});
    return listed;
}

QString WorkbenchNotesState::chooseCourseToSyncText()
{
    return QStringLiteral("Choose or create a course to sync your notes.");
}
