#pragma once

#include "api/SessionAPIClient.h"
#include "library/LibraryBookkeeping.h"
#include "library/WorkbenchLibraryState.h"
#include "model/LibraryContainerReference.h"
#include "model/LibraryDestination.h"
#include "model/LibraryRestoreOutcome.h"
#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"
#include "model/RemoteRecording.h"
#include "model/TrashGroupState.h"
#include "notestore/NoteConflictResolution.h"
#include "notestore/NoteConflictSnapshot.h"
#include "workspace/ResumeGuard.h"
#include "workspace/WorkbenchErrorSink.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

class AccountWorkspace;
class LibraryHost;
class LocalNoteStore;
class NotesModel;
class WorkbenchClock;

// The library of the main window: course spaces and notebooks (listed, made, renamed,
// opened for new notes), "Recently Deleted" for courses, notebooks, recordings and notes
// (listed, restored, deleted for good), moves, deletions, and the note context's repair when
// its course or notebook goes. It places notes through the notes model and changes the
// recordings shown through the LibraryHost. A change of account clears it.
//
// Main thread only; owned by the WorkbenchModel. `workspace`, `host`, `notes`, `noteStore`
// and `clock` outlive it.
class LibraryModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryModel)
    friend struct ModelTestAccess;

public:
    LibraryModel(AccountWorkspace &workspace, LibraryHost &host, NotesModel &notes, LocalNoteStore &noteStore,
                 WorkbenchClock &clock, QObject *parent = nullptr);
    ~LibraryModel() override;

    [[nodiscard]] const WorkbenchLibraryState &state() const { return m_state; }

    // The notebooks known for a course; none when the course is unknown.
    [[nodiscard]] std::optional<std::vector<RemoteNotebook>> notebooks(const QString &courseID) const;

    // The course and notebook lists have been loaded in full for the account shown.
    [[nodiscard]] bool libraryListsLoaded() const { return m_books.activeLibraryListsLoaded; }
    // When the library was last reloaded in full; none before the first time.
    [[nodiscard]] std::optional<QDateTime> lastReloadAt() const { return m_books.lastLibraryReloadAt; }
    // Some course waits in "Recently Deleted".
    [[nodiscard]] bool hasTrashedCourseSpace() const;
    // The server now holds a course or notebook the lists do not show yet: the next reload is
    // a full one, and no listing asked for earlier may undo it.
    void containerCreatedOnServer();
    // Shows `text` as the library notice.
    void postLibraryNotice(const QString &text);
    // Takes the library notice away.
    void dismissLibraryNotice();

    // --- library ---------------------------------------------------------------------------
    // Course spaces and notebooks are listed in name order (sortCourseSpacesByName) and
    // matched by their context name key (normalizedContextName). Listings take numbers
    // and local container changes stamps from the one listing counter, so an answer that a
    // local change overtook is dropped. None of these throws; listings never report, the
    // other operations report to `errors` (a sheet's capture), else to the banner.

    // The workspace refresh's step: lists the course spaces, settles on the current one
    // (by id, else by the shown name's key, else the first) and lists its notebooks only,
    // settling the notebook the same way. Signed out: empties both lists, sends nothing.
    [[nodiscard]] QCoro::Task<void> reloadCourseSpacesWithNotebooks();
    // Opens a course: it becomes the note context's course with its notebook to be
    // resolved, its notebooks are listed and the notebook for new notes is resolved (the
    // previous one when the course has it), then the notes are reloaded.
    [[nodiscard]] QCoro::Task<void> selectCourseSpace(RemoteCourseSpace courseSpace);
    // Creates a course from the typed name and opens it; returns it. Signed out, the name
    // is only remembered. Failure: "Unable to create course: " and the description.
    [[nodiscard]] QCoro::Task<std::optional<RemoteCourseSpace>>
    createCourseSpace(QString name, std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Creates a notebook in the current course and makes it the note context; returns it.
    // Without a course id, or signed out, the name is only remembered.
    [[nodiscard]] QCoro::Task<std::optional<RemoteNotebook>>
    createNotebook(QString name, std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Renames a course or notebook (only where the server offers the container library);
    // a trimmed name of more than 200 UTF-16 code units is refused without a request.
    [[nodiscard]] QCoro::Task<void> renameContainer(LibraryContainerReference target, QString name,
                                                     std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // A course route's choice: opens the listed course unless it is current, then makes the
    // given notebook the note context when the course lists it. Creates nothing.
    [[nodiscard]] QCoro::Task<void> selectCourseForNewNotes(QString courseID, std::optional<QString> notebookID);
    // A successful local change of a course or notebook: listings asked for before it lose.
    void stampContainerChange();

    // Lists every course and, at most maxConcurrentNotebookListings at a time, the notebooks
    // of each. None when the account `guard` was taken for is no longer shown (nothing
    // applied); false when the listing failed, was overtaken or lacks a course's notebooks;
    // true when it was applied in full.
    [[nodiscard]] QCoro::Task<std::optional<bool>> reloadContainerListing(SessionAPIClient client, ResumeGuard guard);
    static constexpr std::size_t maxConcurrentNotebookListings = 4;
    // Replaces a note context whose course or notebook is no longer listed, or asks for a
    // course choice when none is left.
    void applyNoteContextRepair();
    // The note context's shown names follow the listed course and notebook.
    void refreshNoteContextNames();

    // Completes locally the purges of the containers in purgingContainerMembers that the
    // container trash listing (`listedTrashIDs`) no longer holds, one after another.
    [[nodiscard]] QCoro::Task<void> finishContainerPurges(QSet<QString> listedTrashIDs);
    // The first trashed container with the id takes the state; an unknown id changes nothing.
    void setTrashedContainerState(const QString &id, TrashGroupState state);
    // The row "Recently Deleted" shows for a recording of the cloud trash: this computer's
    // copy when `localByID` has one, else the listing's, with the trash fields of `remote`;
    // none for a recording dismissed as deleted.
    [[nodiscard]] std::optional<Recording> trashedRecordingRow(const RemoteRecording &remote,
                                                               const QHash<QString, Recording> &localByID) const;
    // The local side of recordings the service purged, one id after another: files, queued
    // uploads, a "deleted" dismissal, the purge candidates, the lists and the trash list.
    [[nodiscard]] QCoro::Task<void> purgeLocalRecordings(QSet<QString> ids);
    // What every purge does to one recording on this computer: playback of it stops, its
    // files go (a failure is only logged), its queued upload is dropped and it is dismissed
    // as deleted. The lists are the caller's.
    [[nodiscard]] QCoro::Task<void> purgeLocalCopy(QString id);

    // Probes (while not yet answered) whether the server offers each trash, then reloads
    // the container listing, the recordings trash and the container trash, and repairs the
    // note context. Signed out: resets the library state and sends nothing.
    [[nodiscard]] QCoro::Task<void> reloadTrashedContainers();
    // The recordings trash for the account `guard` was taken for; a 404 turns the recordings
    // trash off.
    [[nodiscard]] QCoro::Task<void> reloadTrashedRecordings(SessionAPIClient client, ResumeGuard guard);
    // Applies recordings trash listing number `sequence`: dismissals marked as seen in the
    // trash, purge candidates noted, the trash rows published, listed recordings taken out
    // of the library. `local`: this computer's recordings (any owner), read beforehand.
    void applyRecordingTrashListing(const std::vector<RemoteRecording> &listing, qint64 sequence,
                                    std::vector<Recording> local);

    // --- library: moves and deletions ---------------------------------------------------
    // Files a cloud recording elsewhere: the service decides, and its answer's course and
    // notebook go into the lists and into the recording's metadata file on this computer.
    // Without a course the recording leaves its course (both keys are sent as null, a
    // notebook given without a course included). A recording only on this computer, or a
    // signed-out workspace, sends nothing and says nothing.
    [[nodiscard]] QCoro::Task<void> moveRecording(Recording recording, std::optional<QString> courseSpaceID,
                                                  std::optional<QString> notebookID,
                                                  std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Deletes a recording: `cloud` asks the service (which moves it to "Recently Deleted"
    // or deletes it everywhere), otherwise only this computer's copy goes. A cloud
    // recording whose audio still waits in the upload queue is uploaded first; when the
    // upload cannot finish now, the copy on this computer is kept and the failure says why,
    // since it is the only copy of that audio.
    [[nodiscard]] QCoro::Task<void> deleteRecording(Recording recording, bool cloud,
                                                    std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Deletes a trashed course or notebook for good, with the recordings trashed with it.
    // A purge the service finishes later marks the container as purging.
    [[nodiscard]] QCoro::Task<void> permanentlyDeleteTrashedContainer(
        RemoteTrashedContainer container, std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Deletes a trashed recording for good, with its files and queued upload here.
    [[nodiscard]] QCoro::Task<void> permanentlyDeleteRecording(Recording recording,
                                                               std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Whether a deletion or permanent deletion of the item is under way. Those run once
    // per item at a time: a second call while the first is in flight (a double click, a
    // repeated key) sends nothing and returns at once. Moves are not held back: sent
    // twice, the same move lands the same way.
    [[nodiscard]] bool isLibraryItemBusy(const QString &itemKey) const;
    [[nodiscard]] static QString recordingItemKey(const QString &id) { return QStringLiteral("recording:") + id; }
    [[nodiscard]] static QString containerItemKey(const QString &id) { return QStringLiteral("container:") + id; }


    // --- library: restore --------------------------------------------------------------------
    // Moving a course or notebook to Recently Deleted, and bringing containers, recordings and
    // notes back. None of these throws; failures go to `errors` (a sheet's capture), else to
    // the banner (a conflict's to noteSyncError). What arrives after the account changed is
    // dropped, and the operation answers as failed without a message.

    // Moves the course or notebook, with what it holds, to Recently Deleted (only where the
    // server offers the container library). The notice says what moved; the notes are synced
    // and the trash and container listings reloaded before it returns, which is how the
    // container leaves the lists. True when it moved or the server no longer knows it.
    [[nodiscard]] QCoro::Task<bool> trashContainer(LibraryContainerReference target,
                                                   std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Restores a trashed course or notebook with what was trashed with it; the listings
    // then bring its contents back.
    [[nodiscard]] QCoro::Task<ContainerRestoreOutcome>
    restoreTrashedContainer(RemoteTrashedContainer container, std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Restores a cloud recording to its place, or into `destination`.
    [[nodiscard]] QCoro::Task<LibraryRestoreOutcome>
    restoreTrashedRecording(Recording recording, std::optional<LibraryDestination> destination = std::nullopt,
                            std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Restores a trashed note to its place in the note store, unless that place is gone or
    // trashed (then it needs a destination).
    [[nodiscard]] QCoro::Task<LibraryRestoreOutcome>
    restoreTrashedNote(Note note, std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Restores a trashed note into the course and a notebook of it (the chosen one, else the
    // latest updated, else a new "Lecture notes"), as a local change that the sync sends.
    [[nodiscard]] QCoro::Task<LibraryRestoreOutcome>
    restoreNote(Note note, QString courseSpaceID, std::optional<QString> notebookID,
                std::optional<WorkbenchErrorSink> errors = std::nullopt);
    // Gives a conflicted note whose course is gone a new home; none on success, else the
    // failure text (also put into noteSyncError).
    [[nodiscard]] QCoro::Task<std::optional<QString>> restoreNoteIntoDestination(NoteConflictSnapshot conflict,
                                                                                 LibraryDestination destination);
    // The conflict review's choice: this computer's version of a note whose course is gone
    // goes into the course new notes go to (and its notebook when that belongs to it), or
    // asks for a course in noteSyncError when there is none; every other choice is the
    // notes' own resolveNoteConflict(). Never throws.
    [[nodiscard]] QCoro::Task<void> resolveNoteConflict(NoteConflictSnapshot conflict,
                                                        NoteConflictResolution resolution);
    // The listed trashed container of the trash group; none for no id or no such entry.
    [[nodiscard]] std::optional<RemoteTrashedContainer>
    trashedContainer(const std::optional<QString> &trashGroupId) const;

    // Why a note cannot go back to its course and notebook: one of them is in Recently
    // Deleted, or the server reported it once and the loaded lists no longer hold it. None
    // when it can (also signed out, and for places the server never reported).
    [[nodiscard]] std::optional<LibraryRestoreOutcome>
    restoreDestinationProblem(const QString &courseSpaceID, const QString &notebookID) const;
    // The notebook a restore into the course uses: the chosen one, else the course's latest
    // updated notebook; none when the course has none known.
    [[nodiscard]] std::optional<QString> notebookForRestore(const QString &courseSpaceID,
                                                            const std::optional<QString> &notebookID) const;
    // notebookForRestore(), else a "Lecture notes" notebook created in the course.
    struct RestoreNotebook
    {
        std::optional<QString> notebookID;
        QString failure; // when there is no notebook id
    };
    [[nodiscard]] QCoro::Task<RestoreNotebook> ensureNotebookForRestore(QString courseSpaceID,
                                                                        std::optional<QString> notebookID);


    // Settles the trash dismissals against a full cloud listing of `listedIDs` numbered
    // `sequence`: a recording seen in the trash and listed again was restored elsewhere
    // (its dismissal goes and its local copy loses the trash dates), a purge candidate
    // the listing lacks is gone for good. Returns the restored ids, in id order.
    [[nodiscard]] QStringList settleTrashedDismissals(const QSet<QString> &listedIDs, qint64 sequence);

    // Takes the recordings of `ids` out of "Recently Deleted".
    void removeFromTrashedRecordings(const QSet<QString> &ids);

    // Forgets the trash, the capability probes and the library bookkeeping of the previous
    // workspace. Counters, recordings, notes, courses, dismissals and cloud ids stay.
    void resetLibraryState();


private:
    void resetForNewOwner();
    // The recording's audio waits in the signed-in owner's upload queue.
    [[nodiscard]] QCoro::Task<bool> hasQueuedAudioUpload(QString recordingID);
    [[nodiscard]] QCoro::Task<void> deleteRecordingFromThisDevice(Recording recording, WorkbenchErrorSink sink);
    [[nodiscard]] QCoro::Task<void> deleteCloudRecording(Recording recording, WorkbenchErrorSink sink);


    AccountWorkspace &m_workspace;
    LibraryHost &m_host;
    NotesModel &m_notes;
    LocalNoteStore &m_noteStore;
    WorkbenchClock &m_clock;
    WorkbenchLibraryState m_state;
    LibraryBookkeeping m_books;
};
