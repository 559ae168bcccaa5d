// Filing an existing recording or note elsewhere: a cloud recording is moved by the
// service, whose answer the lists and the metadata file follow; a note is moved locally
// first and synced after.

#include "workbench/WorkbenchModel.h"

#include "foundation/Attempt.h"
#include "library/LibraryRefusal.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"

#include <algorithm>
#include <exception>

namespace {

// The placement of the service's answer on a copy of this computer's recording.
void takePlacement(Recording &recording, const RemoteRecording &answer)
{
    // Placement alone is taken, so the title, transcript and other local fields of the copy
    // survive the move.
    recording.courseSpaceId = answer.courseSpaceId;
    recording.notebookId = answer.notebookId;
}

} // namespace

// The service moves first, and its answer, not the requested ids, is then written to the list, the
// detail copy and the metadata file. A failure leaves all three as they were.
QCoro::Task<void> WorkbenchModel::moveRecording(Recording recording, std::optional<QString> courseSpaceID,
                                                std::optional<QString> notebookID,
                                                std::optional<WorkbenchErrorSink> errors)
{
    // A recording that is not in the cloud, or an anonymous workspace, has nothing for the service
    // to move, so the call ends silently.
    if (m_workspace->isAnonymousWorkspace() || !isCloudRecording(recording.id))
        co_return;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace->bannerSink());
    // A notebook only ever goes with its course: "Remove from Course" clears both.
    if (!courseSpaceID)
        notebookID.reset();

    const ResumeGuard guard = m_workspace->guard(this);
    const SessionAPIClient client = m_workspace->apiClient();
    const QString id = recording.id;
    QCoro::Task<Attempted<RemoteRecording>> moving
        = attempt(client.moveRecording(id, std::move(courseSpaceID), std::move(notebookID)));
    auto [answer, failure] = co_await std::move(moving);
    // An answer for the account signed in before is dropped.
    if (!guard.current())
        co_return;

    if (failure) {
        if (isCancellationError(failure))
            co_return;
        // The code decides between three outcomes. A purge in progress is reported and nothing is
        // reloaded. A recording already in the trash gives no message, just a reload that brings
        // the lists up to date. A trashed or unfound course is reported and followed by the same
        // reload; other failures are reported as they are, without one.
        const std::optional<LibraryErrorCode> code = libraryFailureCode(failure);
        if (code == LibraryErrorCode::purgeInProgress) {
            sink.report(QStringLiteral("This recording is being permanently deleted."));
            co_return;
        }
        if (code != LibraryErrorCode::recordingTrashed) {
            if (code != LibraryErrorCode::containerTrashed && !isNotFoundError(failure)) {
                sink.reportFailure(failure, QStringLiteral("Unable to move the recording: "));
                co_return;
            }
            sink.report(QStringLiteral("That course was deleted. Choose another."));
        }
        QCoro::Task<void> reloading = reloadTrashedContainers();
        co_await std::move(reloading);
        co_return;
    }

    // A listing asked for before the move must not undo it.
    stampRecordingChange(id);
    // The row is looked up by id after the wait, since the list may have changed meanwhile. False
    // means nothing was changed, as when the recording has left the list.
    m_recordings.recordings.modify([&](std::vector<Recording> &listed) {
        const auto found = std::ranges::find_if(listed, [&](const Recording &r) { return r.id == id; });
        if (found == listed.end())
            return false;
        takePlacement(*found, *answer);
        return true;
    });
    // The detail copies are held apart from the list, so a recording can be in one and not in the
    // other; each is updated on its own.
    m_recordings.detailRecordings.modify([&](QHash<QString, Recording> &detail) {
        const auto found = detail.find(id);
        if (found == detail.end())
            return false;
        takePlacement(*found, *answer);
        return true;
    });
    // The file comes last and its failure is merely logged: the service has already moved the
    // recording, so the move still counts as done.
    try {
        if (std::optional<Recording> stored = LocalRecordingStore::load(id)) {
            takePlacement(*stored, *answer);
            LocalRecordingStore::save(*stored);
        }
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "a moved recording's metadata file keeps its old place: %s", error.what());
    }
}

// Pending edits are flushed, then the note as listed is given its new place and saved, and the
// stored result replaces the row. The passed note serves for its id and owner; its content may be
// older than the list's.
QCoro::Task<void> WorkbenchModel::moveNote(Note note, RemoteNotebook notebook, std::optional<WorkbenchErrorSink> errors)
{
    if (!isNoteOfShownWorkspace(note.ownerId))
        co_return;
    // Gives a position, or -1 when the note is not listed. A position holds just until the next
    // co_await, after which the list may have shifted, so it is asked for again.
    const auto listedIndex = [this](const QString &id) {
        const std::vector<Note> &notes = m_notes.notes.get();
        const auto found = std::ranges::find_if(notes, [&](const Note &n) { return n.id == id; });
        return found == notes.end() ? -1 : qsizetype(found - notes.begin());
    };
    if (listedIndex(note.id) < 0)
        co_return;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace->bannerSink());
    const ResumeGuard guard = m_workspace->guard(this);
    // Edits still waiting to be saved are written first, so that a later debounced save does not
    // land on top of the move with the old placement.
    QCoro::Task<void> flushing = flushNoteSaves();
    co_await std::move(flushing);
    if (!guard.alive())
        co_return;

    // The note may have been deleted or reordered during the flush.
    const qsizetype index = listedIndex(note.id);
    if (index < 0)
        co_return;
    Note moved = m_notes.notes.get()[std::size_t(index)];
    moved.courseSpaceId = notebook.courseSpaceId;
    moved.notebookId = notebook.id;
    moved.updatedAt = m_platform.clock().now();

    std::optional<Note> saved;
    std::exception_ptr failure;
    try {
        QCoro::Task<Note> saving = m_noteStore.saveInTransaction(std::move(moved), std::nullopt, true);
        saved = co_await std::move(saving);
    } catch (...) {
        // The exception is kept so that the guard is checked before anything is reported, on
        // success and failure alike.
        failure = std::current_exception();
    }
    if (!guard.alive())
        co_return;
    if (failure) {
        sink.reportFailure(failure, QStringLiteral("Unable to move note: "));
        co_return;
    }

    // Found by id once more, because the save suspended; a note gone from the list by now is not
    // put back.
    m_notes.notes.modify([&](std::vector<Note> &notes) {
        const auto found = std::ranges::find_if(notes, [&](const Note &n) { return n.id == saved->id; });
        if (found == notes.end())
            return false;
        *found = *saved;
        return true;
    });
    // The draft is a separate copy of the selected note's document, so it is refreshed from what
    // was stored. With another note selected, its draft must stay untouched.
    if (m_notes.selectedNoteID.get() == saved->id)
        m_notes.noteDraft.set(saved->document);
    startPendingNoteCount();
    scheduleNoteSync();
}
