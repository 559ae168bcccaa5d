// The model's side of the quick note: the stamp position of the running recording, edits
// from the panel reaching the quick note, its lazy creation, and the snapshot of the live
// recording a new quick note is anchored to.

#include "notes/NotesModel.h"

#include "notes/NotesHost.h"
#include "workspace/AccountWorkspace.h"

#include "model/AcademicSubject.h"
#include "model/AudioInputKind.h"
#include "model/Recording.h"
#include "workspace/WorkbenchClock.h"

#include <algorithm>
#include <span>
#include <utility>

QCoro::Task<void> NotesModel::applyQuickNoteEdit(Note note, QuickNoteDocumentProvider document)
{
    const ResumeGuard guard = m_workspace.guard(this);
    if (m_state.selectedNoteID.get() != note.id) {
        QCoro::Task<Note> opening = openNote(note);
        co_await std::move(opening);
        if (!guard.alive())
            co_return;
        // The flush or the selection may have gone another way meanwhile.
        if (m_state.selectedNoteID.get() != note.id)
            co_return;
    }
    if (!document)
        co_return;
    if (std::optional<RichTextDocument> edited = document()) {
        updateSelectedNoteDocument(*edited);
        m_state.noteDraft.set(std::move(*edited));
    }
}

QCoro::Task<std::optional<Note>> NotesModel::createQuickNote(Recording recording, qint64 atMs,
                                                                 QuickNoteDocumentProvider document)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const std::optional<QString> previous = m_state.selectedNoteID.get();
    QCoro::Task<void> creating = createNoteForRecording(std::move(recording), atMs);
    co_await std::move(creating);
    if (!guard.alive())
        co_return std::nullopt;
    const std::optional<QString> selected = m_state.selectedNoteID.get();
    // No note was made: the selection did not move.
    if (!selected || selected == previous)
        co_return std::nullopt;
    if (document) {
        if (std::optional<RichTextDocument> edited = document()) {
            updateSelectedNoteDocument(*edited);
            m_state.noteDraft.set(std::move(*edited));
        }
    }
    const std::vector<Note> &notes = m_state.notes.get();
    const auto created = std::find_if(notes.begin(), notes.end(), [&](const Note &note) { return note.id == *selected; });
    if (created == notes.end())
        co_return std::nullopt;
    co_return *created;
}

