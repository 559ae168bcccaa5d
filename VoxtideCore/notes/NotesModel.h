#pragma once

#include "foundation/AsyncSerialGate.h"
#include "model/LibraryRestoreOutcome.h"
#include "model/Note.h"
#include "model/NoteListOptions.h"
#include "model/RemoteCourseSpace.h"
#include "model/RichTextDocument.h"
#include "notes/WorkbenchNotesState.h"
#include "notestore/NoteConflictResolution.h"
#include "workspace/TaskHandle.h"
#include "workspace/WorkbenchErrorSink.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AccountWorkspace;
class InsightsModel;
class LocalNoteStore;
class NoteSyncCoordinator;
class NotesHost;
struct Recording;
class WorkbenchClock;

// The notes of the main window: the list of the account shown and its trash, the note being
// edited with its draft (each edit written 0.5 s after the last, then synced), new notes and
// quick notes, where new notes go (the note context), note sync with its conflicts, and
// moving, deleting and bringing back a note. A change of account clears it all.
//
// Main thread only; owned by the WorkbenchModel. `workspace`, `host`, `noteStore`, `insights`
// and `clock` outlive it.
class NotesModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesModel)
    friend struct ModelTestAccess;

public:
    NotesModel(AccountWorkspace &workspace, NotesHost &host, LocalNoteStore &noteStore, const InsightsModel &insights,
               WorkbenchClock &clock, QObject *parent = nullptr);
    ~NotesModel() override;

    [[nodiscard]] const WorkbenchNotesState &state() const { return m_state; }
    // Pushes and pulls the notes of the account whose token it holds.
    [[nodiscard]] NoteSyncCoordinator &noteSync() { return *m_noteSync; }

    // --- note editing (each edit is written 0.5 s after the last one, then synced) ---------
    // The selected note as `notes` holds it; none without a selection or when it is gone.
    [[nodiscard]] std::optional<Note> selectedNote() const;
    // Applies the editor's document to the selected note, marks it unsaved and restarts
    // its save. The same document with the same text changes nothing. noteDraft is left
    // to the caller.
    void updateSelectedNoteDocument(const RichTextDocument &document);
    // Sets the selected note's title as given (not trimmed, not compared) and restarts its
    // save.
    void renameSelectedNote(const QString &title);
    // Links the selected note to the running recording at its current position, or
    // unlinks it. Linking without a running recording only says so in the banner.
    void setSelectedNoteRecordingLink(bool linked);
    // Whether a note created while a recording is active is linked to it.
    void setLinkNewNotesToRecording(bool link);
    // The editor's text of the selected note: applied to the note as an edit.
    void editNoteDraft(const RichTextDocument &document);
    // (Re)starts the note's save: it writes the note as `notes` holds it then, 0.5 s
    // after the last call. A failed write stays unsaved and is tried again after 2 s,
    // doubling up to a minute, until a write succeeds or a new edit restarts the save.
    void scheduleNoteSave(const QString &noteID);
    // Writes at once every note whose save is pending, one after another; a failure is
    // shown and the others still go. Then recounts the queued changes. Schedules no sync.
    [[nodiscard]] QCoro::Task<void> flushNoteSaves();
    // Flushes the pending saves, then selects the note (as `notes` holds it, else as
    // given) and loads its document into the draft. Returns the note selected.
    [[nodiscard]] QCoro::Task<Note> openNote(Note note);
    // Selects the note and loads its document into the draft; writes nothing.
    void selectNote(const Note &note);
    // The draft becomes the selected note's document as listed (the blank document without
    // one).
    void loadSelectedNoteDraft();
    // (Re)starts the one delayed sync: syncNotes() 50 ms after the last call.
    void scheduleNoteSync();

    // --- notes reload and sync -------------------------------------------------------------
    // One sync run of the signed-in account, never two at once: the note context checked,
    // then push and pull, the notes and conflicts reloaded and the queued changes
    // recounted. Without a confirmed course only a pull runs. Failures go to
    // noteSyncError (a refusal of the account also to the restriction card), never to the
    // banner. Never throws.
    [[nodiscard]] QCoro::Task<void> syncNotes();
    // Whether local notes may be pushed: the note context exists on the server (created
    // when missing, local notes moved into it). Never throws.
    [[nodiscard]] QCoro::Task<bool> reconcileNoteContainers();
    // Shows the store's live notes of the current owner, newest first. A note with an
    // unsaved edit, a pending save or a save that ended after the load began keeps its
    // copy here, and the draft of such a selected note stays as it is. Applies only what
    // changed. A store that cannot be read changes nothing. Never throws.
    [[nodiscard]] QCoro::Task<void> reloadNotes();
    // Shows the stored conflicts of the current owner, oldest first; none when the store
    // cannot be read. Never throws.
    [[nodiscard]] QCoro::Task<void> reloadNoteConflicts();
    // Recounts the signed-in account's queued note changes (0 signed out or on failure).
    [[nodiscard]] QCoro::Task<void> refreshPendingNoteMutationCount();
    // The same recount, started in the background.
    void startPendingNoteCount();
    // Whether a note belongs to the workspace shown: the signed-in account's, or without
    // an account id the anonymous owner's and "local-user"'s.
    [[nodiscard]] bool isNoteOfShownWorkspace(const QString &ownerID) const;
    // The same test, for a walk through many notes: the account's id is read once (it comes
    // from the access token's claims, decoded at every read).
    [[nodiscard]] std::function<bool(const QString &ownerID)> shownWorkspaceOwnerTest() const;

    // --- conflicts and history -------------------------------------------------------------
    // Settles a conflict as chosen, after writing the pending saves, in one store
    // transaction; then shows the notes and conflicts again and syncs (at once when the note
    // is still the one being edited and no edit came meanwhile). A conflict already gone from
    // the store was settled by a sync: nothing is asked or reported. A failure is shown in
    // noteSyncError and changes nothing. Never throws. This computer's version of a note
    // whose course is gone goes through the library instead.
    [[nodiscard]] QCoro::Task<void> resolveNoteConflict(NoteConflictSnapshot conflict, NoteConflictResolution resolution);
    // Shows the note's history, newest first: the stored revisions, with the server's
    // entries that match none of them added (and kept in the store) while signed in. A load
    // that another one overtook shows nothing. Never fails: what cannot be read is left out.
    [[nodiscard]] QCoro::Task<void> loadNoteHistory(Note note);
    // Makes the revision the note's text as a new revision: on the server while signed in
    // (a refusal that needs another course comes back as needsDestination), else, or when
    // the server fails otherwise, from the store's row; then the note is shown, synced and
    // its history loaded again. A note edited meanwhile keeps the edit in its editor.
    // Failures go to the banner ("Unable to restore note history: "). Never throws.
    [[nodiscard]] QCoro::Task<LibraryRestoreOutcome> restoreNoteRevision(NoteRevisionSnapshot revision, Note note,
                                                                         std::optional<QString> courseSpaceID = std::nullopt,
                                                                         std::optional<QString> notebookID = std::nullopt);

    // --- note creation -----------------------------------------------------------------------
    // Creates an "Untitled note" in the note context, selects it and schedules a sync; a
    // current account restriction refuses with its line in the banner.
    [[nodiscard]] QCoro::Task<void> createNote(std::optional<NoteAnchor> anchor);
    // The New note command: linked to the running recording when one runs and new notes
    // are linked, else unlinked.
    [[nodiscard]] QCoro::Task<void> createNoteForActiveRecording();
    // A note linked to `recording` at `atMs`, with the captions shown there.
    [[nodiscard]] QCoro::Task<void> createNoteForRecording(Recording recording, qint64 atMs);
    // A note made from the loaded summary of the recording; nothing when another
    // recording's summary, or none, is loaded.
    [[nodiscard]] QCoro::Task<void> saveSummaryAsNote(QString recordingID);
    // Makes the preferred notebook of the course, else its latest updated one (the
    // greater id among equals), the note context; with none known, the default notebook
    // waits to be created.
    void resolveNoteContext(const QString &courseID, const std::optional<QString> &preferredNotebookID);
    void applyNoteContext(const RemoteNotebook &notebook);
    void deferDefaultNotebook();
    // The course and notebook ids a new note gets now: the server's for a confirmed
    // context of a signed-in account, else the device-only ids of the names.
    [[nodiscard]] std::pair<QString, QString> newNoteContainerIDs() const;

    // The workspace refresh's step: the notes and their trash shown as stored, the note
    // context ensured, shown again, synced, shown again with their conflicts, and the
    // queued changes counted. A store that cannot be read is reported in the banner
    // (and left as it is) rather than shown as an empty list. Never throws.
    [[nodiscard]] QCoro::Task<void> refresh();
    // Before the token changes to another owner: the scheduled sync stops, and the edits
    // not yet written are written under the owner they were made for.
    [[nodiscard]] QCoro::Task<void> settleBeforeOwnerChange();

    // --- note context ---------------------------------------------------------------------
    // The id a course or notebook name stands for while the server does not know it.
    [[nodiscard]] static QString localContainerID(const QString &name);
    // Some note, live or trashed, still sits in the device-only containers of the note
    // context's names.
    [[nodiscard]] bool hasNotesInLocalNoteContext() const;
    // The course the library opened for new notes: its notebook is to be resolved, and the
    // notes list shows the course.
    void openCourseForNewNotes(const RemoteCourseSpace &course);
    // The listed course, and the listed notebook of it, new notes go to.
    void settleOnCourse(const RemoteCourseSpace &course);
    void settleOnNotebook(const RemoteCourseSpace &course, const RemoteNotebook &notebook);
    // The shown names follow what the library lists under the context's ids.
    void followListedNames(const QString &courseName, const std::optional<QString> &notebookName);
    // Signed out, a course or notebook is only a name: new notes go to its device-only ids.
    void rememberCourseName(const QString &name);
    void rememberNotebookName(const QString &name);
    // Notes cannot be synced until a course is chosen or created.
    void setNeedsCourseChoice(bool needed);
    // Says why notes could not be synced or placed.
    void showSyncError(const QString &text);
    void setNoteListScope(NoteListScope scope);

    // --- trash, moves and deletions ---------------------------------------------------------
    // The store's trashed notes of the current owner, with the server's note trash added
    // (and cached in the store) when signed in; newest trashedAt first.
    [[nodiscard]] QCoro::Task<void> reloadTrashedNotes();
    // The store's trashed notes of every owner; none, with a warning, when it cannot be read.
    [[nodiscard]] QCoro::Task<std::vector<Note>> readTrashedNotes();
    // Files a note of the shown workspace in `notebook`: its pending edits written first,
    // then one store write that takes the new placement and queues it for the service,
    // then a sync.
    [[nodiscard]] QCoro::Task<void> moveNote(Note note, RemoteNotebook notebook,
                                             std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Moves a note of the shown workspace to "Recently Deleted" after writing its latest
    // edits; the selection moves to the first note left.
    [[nodiscard]] QCoro::Task<void> deleteNote(Note note, std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Deletes a trashed note for good: on the service when it is the signed-in account's
    // and synced there, then from the store with its history, queued changes and
    // conflicts. True when the store no longer holds it.
    [[nodiscard]] QCoro::Task<bool> permanentlyDeleteNote(Note note,
                                                          std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // A restored note becomes the first and selected note, leaves the trash, and is synced.
    void applyRestoredNote(const Note &note);

    // --- quick note --------------------------------------------------------------------------
    // The quick-note panel's document of the moment it is asked for; none leaves the note
    // as it is. Called at most once, when the model is ready to apply it.
    using QuickNoteDocumentProvider = std::function<std::optional<RichTextDocument>()>;
    // Makes `note` the selected note (opening it first, which flushes the pending saves,
    // when another or none is selected), then applies the provider's document as an edit
    // and as the draft. Nothing is applied when the selection did not switch.
    [[nodiscard]] QCoro::Task<void> applyQuickNoteEdit(Note note, QuickNoteDocumentProvider document);
    // Creates the recording's quick note at `atMs` as createNoteForRecording does, then
    // applies the provider's document to it. None when no note was made (a restriction or
    // a store failure, already in the banner).
    [[nodiscard]] QCoro::Task<std::optional<Note>> createQuickNote(Recording recording, qint64 atMs,
                                                                   QuickNoteDocumentProvider document);

    [[nodiscard]] static QString noteItemKey(const QString &id) { return QStringLiteral("note:") + id; }

private:
    void resetForNewOwner();
    // The notebook of the course named `courseName` becomes where new notes go.
    void takeNotebook(const QString &courseName, const RemoteNotebook &notebook);
    // reloadNotes(), then reloadTrashedNotes().
    [[nodiscard]] QCoro::Task<void> reloadNotesAndTrash();
    // reloadNotes(), handing back why the store could not be read; none when it was.
    [[nodiscard]] QCoro::Task<std::optional<QString>> reloadNotesOrFailure();
    // When the note was the selected one, the first note left is selected and shown (the
    // blank document when none is left).
    void selectFirstNoteInPlaceOf(const QString &noteID);
    // hasUnsavedNoteEdits as the saves stand: a save waits, runs or waits to retry, or a
    // flush is writing.
    void publishUnsavedNoteEdits();
    // The save of a note after `delay`, acting only while `generation` is current.
    QCoro::Task<void> saveNoteLater(QString noteID, qint64 generation, TaskHandle handle,
                                    std::chrono::milliseconds delay);
    QCoro::Task<void> syncNotesLater(TaskHandle handle);
    // Writes one note in one store transaction; throws what the store throws.
    [[nodiscard]] QCoro::Task<Note> storeSaveNote(Note note);
    // Writes an edited note in one turn of the store. When the stored copy no longer holds
    // the content the edits were made from (`base`: a pull or another writer changed it
    // meanwhile), the edit is written all the same and the stored copy is kept beside it
    // as a conflict to review, so that neither side's words are lost. Returns the saved
    // note and whether a conflict was recorded; throws what the store throws.
    struct EditedNoteWrite
    {
        Note saved;
        bool conflictRecorded = false;
    };
    [[nodiscard]] QCoro::Task<EditedNoteWrite> storeSaveEditedNote(Note note, std::optional<NoteEditBase> base);
    // storeSaveEditedNote of the note as `copy` holds it, from the content its unsaved edits
    // began with; what the store threw comes back instead of being thrown.
    struct EditedNoteOutcome
    {
        std::optional<EditedNoteWrite> write;
        std::exception_ptr failure;
    };
    [[nodiscard]] QCoro::Task<EditedNoteOutcome> writeEditedNote(Note copy);
    // Notes the content an edit of the note starts from, unless an earlier unsaved edit did.
    void rememberNoteEditBase(const Note &note);
    // Changes note `index` of the notes by `change`, an edit of the user's: what the note held
    // first is kept as its edits' base, and the note is written after the pause.
    void editNoteAt(qsizetype index, const std::function<void(Note &)> &change);
    // After a write of `written`: its content is the base of edits still unsaved, if any.
    void settleNoteEditBase(const QString &noteID, const Note &written, bool stillUnsaved);
    // Takes the saved revision and time into the in-memory copy, nothing else.
    void mergeSavedNote(const Note &saved);
    // Counts a returned write of the note (see m_noteWriteSerial).
    void recordNoteWrite(const QString &noteID);
    // A failed write of the note's current generation, tried again after the back-off.
    void retryNoteSaveLater(const QString &noteID, qint64 generation);
    // Writes a new note, shows it first and selects it; `failurePrefix` or
    // `failureText` names a failed write.
    [[nodiscard]] QCoro::Task<void> insertNewNote(Note note, QString failurePrefix, std::optional<QString> failureText);
    [[nodiscard]] Note makeNewNote(std::optional<NoteAnchor> anchor, QString title, std::vector<RichBlock> blocks) const;

    AccountWorkspace &m_workspace;
    NotesHost &m_host;
    LocalNoteStore &m_noteStore;
    const InsightsModel &m_insights;
    WorkbenchClock &m_clock;
    WorkbenchNotesState m_state;
    std::unique_ptr<NoteSyncCoordinator> m_noteSync;
    // The saves and the sync under way, and what tells a newer edit or write from an
    // older one.
    // Incremented on every editor change of the selected note.
    qint64 m_noteDraftGeneration = 0;
    // The pending debounced save of each note, and the generation of its saves.
    QHash<QString, TaskHandle> m_noteSaveTasks;
    QHash<QString, qint64> m_noteSaveGenerations;
    // The writes a flush has under way: their notes' saves are out of m_noteSaveTasks.
    int m_noteWritesInFlush = 0;
    // The scheduled sync; a new schedule cancels the old one.
    TaskHandle m_noteSyncTask;
    // The delayed sync came while a run was under way: another follows that run.
    bool m_noteSyncRequestedDuringRun = false;
    // The wait before a failed save of a note is tried again: 2 s, doubling up to a
    // minute; an edit starts the note's saves afresh.
    QHash<QString, std::chrono::milliseconds> m_noteSaveRetryDelays;
    // Counts the writes of notes that returned; per note, the count at its last write. A
    // reload keeps the in-memory copy of a note written after its load began (what it
    // loaded may predate the write).
    qint64 m_noteWriteSerial = 0;
    // Per note with unsaved edits, the content they were made from.
    QHash<QString, NoteEditBase> m_noteEditBases;
    QHash<QString, qint64> m_noteWrittenAtSerial;
    // Counts the history loads: only the latest one shows its list.
    qint64 m_noteHistoryLoads = 0;
    // One resolve of the note context on the server at a time: it lists, then creates what
    // is missing, so two at once would create the course and notebook twice.
    AsyncSerialGate m_noteContextResolveGate;
};
