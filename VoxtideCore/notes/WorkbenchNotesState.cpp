/*
 * Observers set up in the constructor link the published values: replacing the note list is
 * compared old against new to announce the notes that left, while removeNote() erases in place and
 * announces its one id itself.
 */
#include "notes/WorkbenchNotesState.h"

#include "foundation/IdsNotIn.h"

#include <algorithm>

WorkbenchNotesState::WorkbenchNotesState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    needsCourseChoice.observe([this](bool old) {
        // A sync error with another text stays.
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
    const std::optional<std::size_t> at = positionOfNote(id);
    if (!at)
        return false;
    notes.modifyInPlace([&](std::vector<Note> &list) {
        list.erase(list.begin() + std::ptrdiff_t(*at));
        return true;
    });
    // Notes behind the erased one moved down a place, so the position hints are told before
    // notesRemoved goes out.
    m_notePositions.shifted();
    Q_EMIT notesRemoved({id});
    return true;
}

std::optional<std::size_t> WorkbenchNotesState::positionOfNote(const QString &id) const
{
    return m_notePositions.find(notes.get(), id);
}

QString WorkbenchNotesState::chooseCourseToSyncText()
{
    return QStringLiteral("Choose or create a course to sync your notes.");
}
