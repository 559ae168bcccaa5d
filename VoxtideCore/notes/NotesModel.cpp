// The notes model's life: what it is built from, how a change of account clears it, its step
// of the workspace refresh, and the note context as the library moves it.

#include "notes/NotesModel.h"

#include "workspace/WorkbenchClock.h"

#include "model/Defaults.h"
#include "notes/NoteContext.h"
#include "notes/NotesHost.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteSyncCoordinator.h"
#include "workspace/AccountWorkspace.h"

NotesModel::NotesModel(AccountWorkspace &workspace, NotesHost &host, LocalNoteStore &noteStore,
                       const InsightsModel &insights, WorkbenchClock &clock, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_host(host)
    , m_noteStore(noteStore)
    , m_insights(insights)
    , m_clock(clock)
    , m_noteSync(std::make_unique<NoteSyncCoordinator>(noteStore, workspace.apiClient()))
{
    connect(&m_workspace, &AccountWorkspace::accountChanged, this, &NotesModel::resetForNewOwner);
}

NotesModel::~NotesModel() = default;

void NotesModel::resetForNewOwner()
{
    m_state.notes.set({});
    m_state.trashedNotes.set({});
    m_state.noteConflicts.set({});
    m_state.noteHistory.set({});
    m_state.isLoadingNoteHistory.set(false);
    ++m_noteHistoryLoads;
    m_state.selectedNoteID.set(std::nullopt);
    m_state.noteDraft.set(Defaults::WorkbenchModel::noteDraft());
    m_state.noteDraftDirtyIDs.clear();
    // Saves still pending (a retry after a failed flush, an edit during it) belong to the
    // previous owner's notes, which are gone from the lists.
    for (const TaskHandle &save : std::as_const(m_noteSaveTasks))
        save.cancel();
    m_noteSaveTasks.clear();
    publishUnsavedNoteEdits();
    m_noteSaveRetryDelays.clear();
    m_noteEditBases.clear();

    m_state.courseSpaceID.set(std::nullopt);
    m_state.notebookID.set(std::nullopt);
    m_state.resolvedNoteContextNames.reset();
    m_state.isNotebookCreationDeferred = false;
}

QCoro::Task<void> NotesModel::settleBeforeOwnerChange()
{
    // A scheduled sync would push and pull under the token that is about to go.
    m_noteSyncTask.cancel();
    m_noteSyncTask = TaskHandle();
    // Edits not yet written are written now, under the owner they were made for.
    QCoro::Task<void> flushing = flushNoteSaves();
    co_await std::move(flushing);
}

QCoro::Task<void> NotesModel::refresh()
{
    // Shown as stored, the note context ensured (its outcome is not needed here), shown
    // again, synced, shown again with their conflicts.
    const ResumeGuard guard = m_workspace.guard(this);
    // A store that cannot be read would look like no notes at all: it is said once here,
    // as the notes load; the later reloads of this refresh meet the same store.
    QCoro::Task<std::optional<QString>> firstReload = reloadNotesOrFailure();
    const std::optional<QString> unreadable = co_await std::move(firstReload);
    if (!guard.alive())
        co_return;
    if (unreadable && guard.current())
        m_workspace.bannerSink().report(QStringLiteral("The notes on this computer could not be read: ") + *unreadable);
    QCoro::Task<void> firstTrashReload = reloadTrashedNotes();
    co_await std::move(firstTrashReload);
    if (!guard.alive())
        co_return;
    QCoro::Task<bool> reconciling = reconcileNoteContainers();
    (void)co_await std::move(reconciling);
    if (!guard.alive())
        co_return;
    QCoro::Task<void> secondReload = reloadNotesAndTrash();
    co_await std::move(secondReload);
    if (!guard.alive())
        co_return;
    QCoro::Task<void> syncing = syncNotes();
    co_await std::move(syncing);
    if (!guard.alive())
        co_return;
    QCoro::Task<void> lastReload = reloadNotesAndTrash();
    co_await std::move(lastReload);
    if (!guard.alive())
        co_return;
    QCoro::Task<void> conflicts = reloadNoteConflicts();
    co_await std::move(conflicts);
    if (!guard.alive())
        co_return;
    startPendingNoteCount();
}

void NotesModel::openCourseForNewNotes(const RemoteCourseSpace &course)
{
    m_state.courseSpaceID.set(course.id);
    m_state.courseSpaceName.set(course.name);
    m_state.notebookID.set(std::nullopt);
    m_state.resolvedNoteContextNames.reset();
    m_state.noteListScope.set(NoteListScope::courseSpace);
    m_state.needsCourseChoice.set(false);
    m_state.isNotebookCreationDeferred = true;
}

void NotesModel::settleOnCourse(const RemoteCourseSpace &course)
{
    m_state.courseSpaceID.set(course.id);
    m_state.courseSpaceName.set(course.name);
}

void NotesModel::settleOnNotebook(const RemoteCourseSpace &course, const RemoteNotebook &notebook)
{
    takeNotebook(course.name, notebook);
}

void NotesModel::takeNotebook(const QString &courseName, const RemoteNotebook &notebook)
{
    m_state.notebookID.set(notebook.id);
    m_state.notebookName.set(notebook.name);
    m_state.resolvedNoteContextNames
        = NoteContextNames{normalizedContextName(courseName), normalizedContextName(notebook.name)};
    m_state.isNotebookCreationDeferred = false;
}

void NotesModel::followListedNames(const QString &courseName, const std::optional<QString> &notebookName)
{
    m_state.courseSpaceName.set(courseName);
    if (notebookName)
        m_state.notebookName.set(*notebookName);
    if (m_state.resolvedNoteContextNames && notebookName)
        m_state.resolvedNoteContextNames = NoteContextNames{normalizedContextName(m_state.courseSpaceName.get()),
                                                            normalizedContextName(m_state.notebookName.get())};
}

void NotesModel::rememberCourseName(const QString &name)
{
    m_state.courseSpaceName.set(name);
    m_state.courseSpaceID.set(std::nullopt);
    m_state.notebookID.set(std::nullopt);
    m_state.resolvedNoteContextNames.reset();
    m_state.noteListScope.set(NoteListScope::courseSpace);
}

void NotesModel::rememberNotebookName(const QString &name)
{
    m_state.notebookName.set(name);
    m_state.notebookID.set(std::nullopt);
    m_state.resolvedNoteContextNames.reset();
    m_state.isNotebookCreationDeferred = false;
}

void NotesModel::setNeedsCourseChoice(bool needed)
{
    m_state.needsCourseChoice.set(needed);
}

void NotesModel::showSyncError(const QString &text)
{
    m_state.noteSyncError.set(text);
}

void NotesModel::setNoteListScope(NoteListScope scope)
{
    m_state.noteListScope.set(scope);
}

QCoro::Task<void> NotesModel::reloadNotesAndTrash()
{
    const ResumeGuard guard = m_workspace.guard(this);
    QCoro::Task<void> notes = reloadNotes();
    co_await std::move(notes);
    if (!guard.alive())
        co_return;
    QCoro::Task<void> trash = reloadTrashedNotes();
    co_await std::move(trash);
}

void NotesModel::setLinkNewNotesToRecording(bool link)
{
    m_state.linkNewNotesToRecording.set(link);
}

void NotesModel::editNoteDraft(const RichTextDocument &document)
{
    m_state.noteDraft.set(document);
}


void NotesModel::selectNote(const Note &note)
{
    m_state.selectedNoteID.set(note.id);
    m_state.noteDraft.set(note.document);
}

void NotesModel::loadSelectedNoteDraft()
{
    std::optional<Note> selected = selectedNote();
    m_state.noteDraft.set(selected ? std::move(selected->document) : Defaults::WorkbenchModel::noteDraft());
}
