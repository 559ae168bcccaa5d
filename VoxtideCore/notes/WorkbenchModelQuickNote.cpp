// The model's side of the quick note: the stamp position of the running recording, edits
// from the panel reaching the quick note, its lazy creation, and the snapshot of the live
// recording a new quick note is anchored to.

#include "workbench/WorkbenchModel.h"

#include "model/AcademicSubject.h"
#include "model/AudioInputKind.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchPlatform.h"


#include <algorithm>
#include <span>
#include <utility>

// None unless the given recording is the one running now, so a finished recording gets no stamp
// position.
std::optional<qint64> WorkbenchModel::quickNoteStampPositionMs(const QString &recordingID) const
{
    if (!m_session.isRecording.get() || !m_session.activeRecordingID || *m_session.activeRecordingID != recordingID)
        return std::nullopt;
    // A position below zero is raised to the start: -20 becomes 0.
    return std::max<qint64>(currentRecordingPositionMs(), 0);
}

// The provider is called after the note has been opened, so it gives the document as it is then,
// not as it was before the wait.
QCoro::Task<void> WorkbenchModel::applyQuickNoteEdit(Note note, QuickNoteDocumentProvider document)
{
    const ResumeGuard guard = m_workspace->guard(this);
    if (m_notes.selectedNoteID.get() != note.id) {
        QCoro::Task<Note> opening = openNote(note);
        co_await std::move(opening);
        if (!guard.alive())
            co_return;
        // The flush or the selection may have gone another way meanwhile.
        if (m_notes.selectedNoteID.get() != note.id)
            co_return;
    }
    if (!document)
        co_return;
    if (std::optional<RichTextDocument> edited = document()) {
        // The model gets the document first because the next line moves it away.
        updateSelectedNoteDocument(*edited);
        m_notes.noteDraft.set(std::move(*edited));
    }
}

// createNoteForRecording() returns nothing, so a new note is recognized by the selection having
// moved away from the one remembered before the call.
QCoro::Task<std::optional<Note>> WorkbenchModel::createQuickNote(Recording recording, qint64 atMs,
                                                                 QuickNoteDocumentProvider document)
{
    const ResumeGuard guard = m_workspace->guard(this);
    const std::optional<QString> previous = m_notes.selectedNoteID.get();
    QCoro::Task<void> creating = createNoteForRecording(std::move(recording), atMs);
    co_await std::move(creating);
    if (!guard.alive())
        co_return std::nullopt;
    const std::optional<QString> selected = m_notes.selectedNoteID.get();
    // No note was made: the selection did not move.
    if (!selected || selected == previous)
        co_return std::nullopt;
    if (document) {
        if (std::optional<RichTextDocument> edited = document()) {
            updateSelectedNoteDocument(*edited);
            m_notes.noteDraft.set(std::move(*edited));
        }
    }
    // Looked up after the edit was applied, and copied out of the list, so the caller's note does
    // not depend on later changes to it. A note no longer listed gives none.
    const std::vector<Note> &notes = m_notes.notes.get();
    const auto created = std::find_if(notes.begin(), notes.end(), [&](const Note &note) { return note.id == *selected; });
    if (created == notes.end())
        co_return std::nullopt;
    co_return *created;
}

// None while nothing is recorded.
std::optional<Recording> WorkbenchModel::liveRecordingSnapshot() const
{
    if (!m_session.isRecording.get() || !m_session.activeRecordingID)
        return std::nullopt;
    Recording snapshot;
    // Without a recording object, a stand-by is filled from the active id, the current time and
    // the capture settings, with duration 0.
    if (m_session.activeRecording) {
        snapshot = *m_session.activeRecording;
    } else {
        snapshot.id = *m_session.activeRecordingID;
        snapshot.createdAt = m_platform.clock().now();
        snapshot.durationMs = 0;
        snapshot.sourceLanguage = m_capture.sourceLanguage.get();
        snapshot.targetLanguages = {m_capture.selectedOutput.get()};
        snapshot.inputKind = AudioInputKind::microphone;
        snapshot.subject = AcademicSubject::general;
    }
    // Replaces whatever segments the recording object carried with the captions so far. They are
    // copied, so the snapshot stays as it is while captions keep arriving.
    const std::span<const TranscriptSegment> live = m_captions.transcriptSegments.get().segments();
    snapshot.transcriptSegments = QList<TranscriptSegment>(live.begin(), live.end());
    return snapshot;
}
