// The model's note edits: the editor's changes applied to the in-memory note at once,
// written to the note store 0.5 s after the last edit of that note, and synced 50 ms
// after the last write. The in-memory copy stays authoritative for content: a write only
// brings back the stored revision and time.

#include "notes/NotesModel.h"

#include "notes/NotesHost.h"
#include "workspace/AccountWorkspace.h"

#include "notestore/LocalNoteStore.h"
#include "notestore/NoteStoreEngine.h"
#include "workspace/FailureDescription.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>

namespace {

// Index of the first note with the id; -1 when there is none.
qsizetype indexOfNoteForEditing(const std::vector<Note> &notes, const QString &id)
{
    const auto found = std::find_if(notes.begin(), notes.end(), [&](const Note &note) { return note.id == id; });
    return found == notes.end() ? -1 : qsizetype(found - notes.begin());
}

// Index of the note being edited; -1 when there is none.
qsizetype indexOfSelectedNote(const WorkbenchNotesState &state)
{
    const std::optional<QString> &id = state.selectedNoteID.get();
    return id ? indexOfNoteForEditing(state.notes.get(), *id) : -1;
}

// The content the note's unsaved edits were made from; none when it has none.
std::optional<NoteEditBase> editBaseOf(const QHash<QString, NoteEditBase> &bases, const QString &id)
{
    const auto found = bases.constFind(id);
    return found == bases.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace

std::optional<Note> NotesModel::selectedNote() const
{
    const qsizetype index = indexOfSelectedNote(m_state);
    return index < 0 ? std::nullopt : std::optional(m_state.notes.get()[std::size_t(index)]);
}

void NotesModel::updateSelectedNoteDocument(const RichTextDocument &document)
{
    const qsizetype index = indexOfSelectedNote(m_state);
    if (index < 0)
        return;
    const Note &current = m_state.notes.get()[std::size_t(index)];
    QString text = document.plainText();
    // The editor reports unchanged documents too: they cost this comparison only.
    if (current.document == document && current.plainText == text)
        return;
    ++m_noteDraftGeneration;
    m_state.noteDraftDirtyIDs.insert(current.id);
    const QDateTime now = m_clock.now();
    editNoteAt(index, [&](Note &note) {
        note.document = document;
        note.plainText = std::move(text);
        note.updatedAt = now;
    });
}

void NotesModel::renameSelectedNote(const QString &title)
{
    const qsizetype index = indexOfSelectedNote(m_state);
    if (index < 0)
        return;
    const QDateTime now = m_clock.now();
    editNoteAt(index, [&](Note &note) {
        note.title = title;
        note.updatedAt = now;
    });
}

void NotesModel::setSelectedNoteRecordingLink(bool linked)
{
    const qsizetype index = indexOfSelectedNote(m_state);
    if (index < 0)
        return;
    if (linked && !m_host.isRecording()) {
        m_workspace.bannerSink().report(QStringLiteral("Start a translation before linking this note to a recording"));
        return;
    }
    std::optional<NoteAnchor> anchor;
    if (linked)
        anchor = m_host.activeRecordingAnchor();
    editNoteAt(index, [&](Note &note) {
        note.recordingId = anchor ? std::optional(anchor->recordingId) : std::nullopt;
        note.anchor = std::move(anchor);
    });
}

void NotesModel::editNoteAt(qsizetype index, const std::function<void(Note &)> &change)
{
    const Note &before = m_state.notes.get()[std::size_t(index)];
    const QString id = before.id;
    rememberNoteEditBase(before);
    m_state.notes.modifyInPlace([&](std::vector<Note> &notes) {
        change(notes[std::size_t(index)]);
        return true;
    });
    scheduleNoteSave(id);
}

void NotesModel::scheduleNoteSave(const QString &noteID)
{
    // An edit starts the note's saves afresh: no back-off from an earlier failure.
    m_noteSaveRetryDelays.remove(noteID);
    const qint64 generation = m_noteSaveGenerations.value(noteID, 0) + 1;
    m_noteSaveGenerations.insert(noteID, generation);
    if (const auto pending = m_noteSaveTasks.constFind(noteID); pending != m_noteSaveTasks.constEnd())
        pending->cancel();
    const TaskHandle handle = TaskHandle::make();
    m_noteSaveTasks.insert(noteID, handle);
    publishUnsavedNoteEdits();
    saveNoteLater(noteID, generation, handle, WorkbenchNotesState::noteSaveDelay);
}

void NotesModel::publishUnsavedNoteEdits()
{
    m_state.hasUnsavedNoteEdits.set(!m_noteSaveTasks.isEmpty() || m_noteWritesInFlush > 0);
}

QCoro::Task<Note> NotesModel::storeSaveNote(Note note)
{
    // One turn of the store: open, begin, save, commit (or roll back) without a pause.
    QCoro::Task<Note> saving = m_noteStore.saveInTransaction(std::move(note), std::nullopt, false);
    co_return co_await std::move(saving);
}

QCoro::Task<NotesModel::EditedNoteWrite> NotesModel::storeSaveEditedNote(Note note,
                                                                                  std::optional<NoteEditBase> base)
{
    QCoro::Task<EditedNoteWrite> writing
        = m_noteStore.perform([note = std::move(note), base = std::move(base)](NoteStoreEngine &engine) {
              engine.openIfNeeded();
              const std::optional<Note> stored = engine.note(note.id);
              // Changed elsewhere since the edits began, and not to what they say. With
              // local changes still queued, the stored copy is this computer's own (a pull
              // keeps queued local edits), so only a copy the server sent counts.
              // Compared as stored and sent: a copy that went through the server holds the
              // same document without the keys its block types do not keep (the editor reads
              // every line with a level and a checked state), which is no change at all.
              const auto sameContent = [](const QString &title, const RichTextDocument &document,
                                          const QString &otherTitle, const RichTextDocument &otherDocument) {
                  return title == otherTitle && document.toJson() == otherDocument.toJson();
              };
              const bool changedElsewhere = base && stored && !stored->deletedAt
                                            && engine.pendingMutations(note.id).empty()
                                            && !sameContent(stored->title, stored->document, base->title, base->document)
                                            && !sameContent(stored->title, stored->document, note.title, note.document);
              EditedNoteWrite write{engine.saveInTransaction(note, std::nullopt, false), false};
              if (changedElsewhere) {
                  const std::vector<PendingNoteMutation> queued = engine.pendingMutations(note.id);
                  if (!queued.empty()) {
                      engine.preserveConflict(queued.back().mutation.operationId, note.id, stored,
                                              NoteConflictReason::revisionMismatch);
                      write.conflictRecorded = true;
                  }
              }
              return write;
          });
    co_return co_await std::move(writing);
}

QCoro::Task<NotesModel::EditedNoteOutcome> NotesModel::writeEditedNote(Note copy)
{
    EditedNoteOutcome outcome;
    try {
        std::optional<NoteEditBase> base = editBaseOf(m_noteEditBases, copy.id);
        QCoro::Task<EditedNoteWrite> saving = storeSaveEditedNote(std::move(copy), std::move(base));
        outcome.write = co_await std::move(saving);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

void NotesModel::rememberNoteEditBase(const Note &note)
{
    if (!m_noteEditBases.contains(note.id))
        m_noteEditBases.insert(note.id, NoteEditBase{note.title, note.document});
}

void NotesModel::settleNoteEditBase(const QString &noteID, const Note &written, bool stillUnsaved)
{
    if (stillUnsaved)
        m_noteEditBases.insert(noteID, NoteEditBase{written.title, written.document});
    else
        m_noteEditBases.remove(noteID);
}

void NotesModel::mergeSavedNote(const Note &saved)
{
    const qsizetype index = indexOfNoteForEditing(m_state.notes.get(), saved.id);
    if (index < 0)
        return;
    m_state.notes.modifyInPlace([&](std::vector<Note> &notes) {
        Note &note = notes[std::size_t(index)];
        const qint64 revision = std::max(note.revision, saved.revision);
        const QDateTime updatedAt = saved.updatedAt >= note.updatedAt ? saved.updatedAt : note.updatedAt;
        if (revision == note.revision && updatedAt == note.updatedAt)
            return false;
        note.revision = revision;
        note.updatedAt = updatedAt;
        return true;
    });
}

void NotesModel::recordNoteWrite(const QString &noteID)
{
    m_noteWrittenAtSerial.insert(noteID, ++m_noteWriteSerial);
}

void NotesModel::retryNoteSaveLater(const QString &noteID, qint64 generation)
{
    const auto previous = m_noteSaveRetryDelays.constFind(noteID);
    const std::chrono::milliseconds delay
        = previous == m_noteSaveRetryDelays.constEnd()
              ? WorkbenchNotesState::firstNoteSaveRetryDelay
              : std::min(*previous * 2, WorkbenchNotesState::longestNoteSaveRetryDelay);
    m_noteSaveRetryDelays.insert(noteID, delay);
    const TaskHandle handle = TaskHandle::make();
    m_noteSaveTasks.insert(noteID, handle);
    publishUnsavedNoteEdits();
    saveNoteLater(noteID, generation, handle, delay);
}

QCoro::Task<void> NotesModel::saveNoteLater(QString noteID, qint64 generation, TaskHandle handle,
                                                std::chrono::milliseconds delay)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const bool slept = co_await m_clock.sleep(handle, delay);
    if (!guard.alive() || !slept || handle.isCancelled() || m_noteSaveGenerations.value(noteID) != generation)
        co_return;
    const qsizetype index = indexOfNoteForEditing(m_state.notes.get(), noteID);
    if (index < 0) {
        // The note went meanwhile: nothing is written, and nothing is left pending.
        if (m_noteSaveTasks.value(noteID) == handle)
            m_noteSaveTasks.remove(noteID);
        publishUnsavedNoteEdits();
        m_noteSaveRetryDelays.remove(noteID);
        co_return;
    }
    // The note as it is now, with every edit made up to this moment.
    const Note copy = m_state.notes.get()[std::size_t(index)];
    QCoro::Task<EditedNoteOutcome> saving = writeEditedNote(copy);
    const auto [write, failure] = co_await std::move(saving);
    if (!guard.alive())
        co_return;
    const bool current = m_noteSaveGenerations.value(noteID) == generation;
    const std::optional<Note> saved = write ? std::optional(write->saved) : std::nullopt;
    if (saved) {
        recordNoteWrite(noteID);
        settleNoteEditBase(noteID, copy, !current);
        if (write->conflictRecorded)
            (void)reloadNoteConflicts();
        // The store holds the edits: nothing of this save is left, also when the note went
        // from the list meanwhile.
        if (current && m_noteSaveTasks.value(noteID) == handle) {
            m_noteSaveTasks.remove(noteID);
            publishUnsavedNoteEdits();
        }
        if (indexOfNoteForEditing(m_state.notes.get(), noteID) < 0)
            co_return;
        // Edits made while the write ran stay: only the revision and the time come back.
        mergeSavedNote(*saved);
        if (current) {
            m_state.noteDraftDirtyIDs.remove(noteID);
            m_noteSaveRetryDelays.remove(noteID);
        }
        startPendingNoteCount();
        scheduleNoteSync();
        co_return;
    }
    qCWarning(workbenchLog) << "a note could not be saved; it is tried again";
    m_workspace.bannerSink().report(failureDescription(failure));
    if (!current || m_noteSaveTasks.value(noteID) != handle)
        co_return;
    // The edit is still only in memory: it is written again after a back-off, until a
    // write succeeds or a new edit restarts the save.
    retryNoteSaveLater(noteID, generation);
}

QCoro::Task<void> NotesModel::flushNoteSaves()
{
    const ResumeGuard guard = m_workspace.guard(this);
    const QStringList pending = m_noteSaveTasks.keys();
    for (const QString &id : pending) {
        // A save of the note already past its wait no longer clears anything.
        const qint64 generation = m_noteSaveGenerations.value(id, 0) + 1;
        m_noteSaveGenerations.insert(id, generation);
        if (const TaskHandle task = m_noteSaveTasks.take(id))
            task.cancel();
        m_noteSaveRetryDelays.remove(id);
        const qsizetype index = indexOfNoteForEditing(m_state.notes.get(), id);
        if (index < 0) {
            publishUnsavedNoteEdits();
            continue;
        }
        const Note copy = m_state.notes.get()[std::size_t(index)];
        ++m_noteWritesInFlush;
        QCoro::Task<EditedNoteOutcome> saving = writeEditedNote(copy);
        const auto [write, failure] = co_await std::move(saving);
        if (!guard.alive())
            co_return;
        --m_noteWritesInFlush;
        const std::optional<Note> saved = write ? std::optional(write->saved) : std::nullopt;
        if (!saved) {
            m_workspace.bannerSink().report(failureDescription(failure));
            // Unless an edit came meanwhile (it has its own save), the note is tried again.
            if (m_noteSaveGenerations.value(id) == generation && !m_noteSaveTasks.contains(id))
                retryNoteSaveLater(id, generation);
            publishUnsavedNoteEdits();
            continue;
        }
        publishUnsavedNoteEdits();
        recordNoteWrite(id);
        // An edit made while the flush wrote has a save of its own, made from this content.
        settleNoteEditBase(id, copy, m_noteSaveTasks.contains(id));
        if (write->conflictRecorded)
            (void)reloadNoteConflicts();
        mergeSavedNote(*saved);
        m_state.noteDraftDirtyIDs.remove(id);
    }
    startPendingNoteCount();
}

QCoro::Task<Note> NotesModel::openNote(Note note)
{
    const ResumeGuard guard = m_workspace.guard(this);
    QCoro::Task<void> flushing = flushNoteSaves();
    co_await std::move(flushing);
    if (!guard.alive())
        co_return note;
    const std::vector<Note> &notes = m_state.notes.get();
    const qsizetype index = indexOfNoteForEditing(notes, note.id);
    Note opened = index < 0 ? std::move(note) : notes[std::size_t(index)];
    m_state.selectedNoteID.set(opened.id);
    m_state.noteDraft.set(opened.document);
    co_return opened;
}

void NotesModel::scheduleNoteSync()
{
    m_noteSyncTask.cancel();
    m_noteSyncTask = TaskHandle::make();
    syncNotesLater(m_noteSyncTask);
}

QCoro::Task<void> NotesModel::syncNotesLater(TaskHandle handle)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const bool slept = co_await m_clock.sleep(handle, WorkbenchNotesState::noteSyncDelay);
    if (!guard.alive() || !slept || handle.isCancelled())
        co_return;
    if (m_noteSyncTask == handle)
        m_noteSyncTask = TaskHandle();
    // A run under way may have read the outbox before the write that asked for this
    // one: it asks again when it ends.
    if (m_state.isSyncingNotes.get()) {
        m_noteSyncRequestedDuringRun = true;
        co_return;
    }
    QCoro::Task<void> syncing = syncNotes();
    co_await std::move(syncing);
}

void NotesModel::startPendingNoteCount()
{
    // Runs on its own: it may end after whatever started it, and holds the model weakly.
    (void)refreshPendingNoteMutationCount();
}
