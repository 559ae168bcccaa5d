#pragma once

#include "api/SessionAPIClient.h"
#include "insights/RecordingExport.h"
#include "model/LiveOutline.h"
#include "model/Recording.h"
#include "model/RecordingTitleFields.h"
#include "model/RemoteRecording.h"
#include "model/TranscriptSegment.h"
#include "notestore/PendingAudioUpload.h"
#include "recordings/RecordingDismissal.h"
#include "recordingsmodel/RecordingsBookkeeping.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "workspace/ResumeGuard.h"
#include "workspace/TaskHandle.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AccountWorkspace;
class InsightsModel;
class LibraryModel;
struct ListingMergeInput;
class LocalNoteStore;
class NotesModel;
class PlaybackController;
struct RecordingAudioDownloadJob;
class RecordingsHost;
class UserDefaults;
class WorkbenchClock;
struct WorkbenchTimings;

// The recordings of the main window: the library's recordings on this computer merged with
// the cloud listing (the listing cycle), the selected recording and the detail page's, their
// titles, names and outlines, why recordings left the library, uploads of recorded audio and
// transcripts, and playback requests. It asks the live session what records through the
// RecordingsHost and leads the workspace's loading: its own step, then the library's,
// insights' and notes' (refresh()). A change of account clears it.
//
// Main thread only; owned by the WorkbenchModel. Everything given to the constructor
// outlives it.
class RecordingsModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingsModel)
    friend struct ModelTestAccess;

public:
    RecordingsModel(AccountWorkspace &workspace, RecordingsHost &host, LibraryModel &library, NotesModel &notes,
                    InsightsModel &insights, LocalNoteStore &noteStore, PlaybackController &playback,
                    UserDefaults &defaults, WorkbenchClock &clock, const WorkbenchTimings &timings,
                    QObject *parent = nullptr);
    ~RecordingsModel() override;

    [[nodiscard]] const WorkbenchRecordingsState &state() const { return m_state; }
    // The recording detail page's rows, over the opened recording's transcript; the page
    // brings them up to date when it draws.
    [[nodiscard]] CaptionRowModel &detailCaptionRows() { return m_state.detailCaptionRows; }

    // The recording the detail page opened last; none once a recording was selected since.
    [[nodiscard]] const std::optional<QString> &lastOpenedDetailRecordingID() const
    {
        return m_books.lastOpenedDetailRecordingID;
    }

    // --- the workspace ----------------------------------------------------------------------
    // The recordings' step of loading the shown owner's workspace: its dismissals, then its
    // local recordings that are not dismissed, newest first, with the selection and its
    // transcript unless a live session is busy; then, signed in, the cloud listing merged in
    // and the selected recording's transcript joined with the service's. Never throws.
    [[nodiscard]] QCoro::Task<void> loadShownRecordings();
    // The selected recording's insights, unless a live session keeps its own page.
    [[nodiscard]] QCoro::Task<void> loadSelectedRecordingInsights();

    // --- the cloud recordings listing --------------------------------------------------------
    // The library's listing cycle; the network's return starts a non-periodic one.
    [[nodiscard]] QCoro::Task<void> reloadRecordings(bool periodic);
    // Every listing request and every local change of a recording takes the next number of
    // the workspace's one counter (AccountWorkspace::takeListingNumber()); an answer is
    // applied only when no newer listing was applied and no local change was made after it
    // was asked for (then it may only add what is missing).
    void stampRecordingChange(const QString &recordingID);
    // A listing entry as a recording of the library: no audio file, transcript or outline
    // yet; unknown languages, kinds and subjects read as the defaults.
    [[nodiscard]] Recording recordingFromRemote(const RemoteRecording &remote) const;
    // Merges listing number `sequence` with `local`, the shown owner's recordings on this
    // computer: the listing wins placement, trash state and titles, the local copy its audio,
    // transcript and outline; recordings only here stay, dismissed ones go; the selection is
    // kept, else the active recording's or the newest. Older answers change nothing.
    void applyRecordingListing(const std::vector<RemoteRecording> &listing, std::vector<Recording> local,
                               qint64 sequence);
    // The same with the merge itself on a pool thread, for the listing cycle: a large
    // library's merge would cost the main thread several frames. The checks and the
    // publishing stay here; an answer overtaken meanwhile by a newer listing is dropped, and
    // one overtaken by a local change only adds.
    [[nodiscard]] QCoro::Task<void> applyRecordingListingInBackground(std::vector<RemoteRecording> listing,
                                                                      std::vector<Recording> local, qint64 sequence);
    // One more listing and its merge, outside the cycle; failures are dropped.
    [[nodiscard]] QCoro::Task<void> relistRecordings();
    // A title the service accepted: listings and title answers asked for before it lose.
    void noteRecordingTitleChange(const QString &recordingID);
    // The selected recording's transcript joined with the service's copy, shown on the live
    // page and written to its file; nothing happens once a session starts or another
    // recording is selected meanwhile.
    [[nodiscard]] QCoro::Task<void> loadTranscriptSegments(Recording recording);
    // The transcript of recording(id); empty when the id is unknown.
    [[nodiscard]] QList<TranscriptSegment> recordingTranscriptSegments(const QString &recordingID) const;
    // Puts a recording restored from "Recently Deleted" back into the library, filed where
    // the service's record (`remote`), else the chosen destination, says; without the
    // record a listing follows.
    [[nodiscard]] QCoro::Task<void> applyRestoredRecording(Recording restored, std::optional<RemoteRecording> remote,
                                                           std::optional<QString> courseSpaceID,
                                                           std::optional<QString> notebookID);

    // --- recording sync -------------------------------------------------------------------
    // Uploads the signed-in account's queued recording audio: one page of the outbox, one
    // upload at a time, each row deleted once the cloud has the audio. A row is dropped
    // only when the service says the recording is gone for good (or it was dismissed other
    // than into the cloud trash); any other failure stays on the row, which waits out a
    // back-off of its own while the drain goes on with the next, and the banner says the
    // recording remains local. An account refusal records the restriction and ends the
    // drain. A drain while another runs returns at once. Never throws.
    [[nodiscard]] QCoro::Task<void> drainAudioUploadOutbox();
    // Uploads the signed-in account's queued audio of one recording at once, also when a
    // failure left its rows waiting out their back-off: what a deletion the user asked for
    // needs. A drain under way finishes first, since it may be sending that very row. A
    // failure stays on the row as in a drain, without the banner's word: the caller says
    // what it means. Never throws.
    [[nodiscard]] QCoro::Task<void> uploadRecordingAudioNow(QString recordingID);
    // Sends the final transcript segments of each ended, unsynced recording of the
    // signed-in account to the service, one recording after another, and marks it synced
    // (transcriptSyncedAt, and the model's outline when its file has none) in its metadata
    // file and in the published list. Without `recordings`, every local recording. A
    // failure leaves the recording unsynced for a later pass and, unless the service is
    // merely purging the recording, ends the pass. Never throws.
    [[nodiscard]] QCoro::Task<void> reconcileTranscript(std::optional<std::vector<Recording>> recordings = std::nullopt);

    // --- automatic titles -----------------------------------------------------------------
    // Asks for the recording's automatic title every ten seconds, twelve times at most, until
    // it is no longer pending; a second poll of a recording replaces the first. Signed out,
    // nothing is asked.
    void startTitlePolling(const QString &recordingID);
    // Writes the title fields into the lists and, unless it is the running session's, into
    // the recording's file, changing nothing else there.
    void applyRemoteRecordingTitle(const RecordingTitleFields &fields, const QString &recordingID);

    // --- playback requests --------------------------------------------------------------
    // Plays the recording from `fromMs` (none: from where the player stands), downloading
    // its audio first when this computer has none. Every request moves
    // playbackRequestGeneration on, so an older request still waiting for its download no
    // longer plays. A dismissed recording is ignored. Failures reach the banner.
    void playRecording(const Recording &recording, std::optional<qint64> fromMs);
    // Pauses while playing; otherwise resumes the loaded recording unless a live
    // recording runs, stops or wraps up. Loads nothing.
    void togglePlayback();
    // Drops a play request that waits for its audio; its download still stores the file.
    void cancelPendingPlayback();
    // Learns, from the response head alone, the file format of a cloud recording's audio
    // that this computer does not have yet. Silent; never throws.
    [[nodiscard]] QCoro::Task<void> fetchRecordingAudio(Recording recording);
    // Whether this computer can play the recording's audio (webm, ogg and opus it cannot).
    [[nodiscard]] bool canPlayAudioFormat(const Recording &recording) const;
    void stopPlayback();

    // --- recording detail, outlines and names -------------------------------------------------
    // Keeps the recording (its listed copy when there is one) as the detail page's, selects
    // it unless a live session is busy, and starts its outline, transcript and then
    // insight loads. Returns at once.
    void openRecordingDetail(const Recording &recording);
    // Shows a past recording on the live page with its capture settings; nothing while a
    // live session is busy.
    void selectRecording(const Recording &recording);
    [[nodiscard]] bool needsRecordingOutline(const QString &recordingID) const;
    void applyRecordingOutline(const LiveOutline &outline, const QString &recordingID);
    // Why the recording cannot take a new name now; none when it can.
    [[nodiscard]] std::optional<QString> recordingRenameBlockReason(const Recording &recording) const;
    // Renames the recording here and, for a cloud recording, on the service (an empty name
    // hands the title back to the service or the date). True when the title was applied;
    // failures reach the banner. Never throws.
    [[nodiscard]] QCoro::Task<bool> renameRecording(QString id, QString name);

    // --- copies and exports ---------------------------------------------------------------
    // The text "Copy transcript" (the transcript section of the recording's output language)
    // or "Copy as Markdown" (title, duration, summary, mind map, outline, transcript and the
    // recording's live notes) puts on the clipboard. The segments are the listed recording's,
    // else, signed in, the service's; throws what that request throws.
    [[nodiscard]] QCoro::Task<QString> recordingCopyText(Recording recording, bool asMarkdown);
    // Puts recordingCopyText() on the clipboard with a notice, or its failure in the banner,
    // unless a newer copy started, the account changed or the recording left meanwhile.
    [[nodiscard]] QCoro::Task<void> copyRecordingText(Recording recording, bool asMarkdown);
    [[nodiscard]] bool isCopyStillCurrent(qint64 serial, qint64 accountEpoch, const Recording &recording) const;
    // Writes the recording as `format` into the user's export folder and publishes the file,
    // or the failure, in the insights' export outcome. The segments are the service's (its
    // stored ones when that fails or has none); the notes the service's, else the
    // recording's live notes here. Nothing is published once the account changed. The PDF is
    // laid out on a pool thread. Never throws.
    [[nodiscard]] QCoro::Task<void> exportRecording(Recording recording, RecordingExportFormat format);
    // Offers the recording's own audio file, when this computer has it, as the prepared file.
    void prepareOriginalAudioExport(const Recording &recording);
    // The notes of the account linked to the recording, by their recording or their anchor,
    // trashed and deleted ones included; recordingNotes() without those.
    [[nodiscard]] std::vector<Note> notesLinked(const QString &recordingID) const;
    [[nodiscard]] std::vector<Note> recordingNotes(const QString &recordingID) const;

    // --- recording lookups ----------------------------------------------------------------
    // The listing's copy, else the detail page's; null when neither has the id. Valid
    // until the next change of the recordings area.
    [[nodiscard]] const Recording *recording(const QString &id) const;
    // recording(id), else the live session's recording when it has the id.
    [[nodiscard]] const Recording *knownRecording(const QString &id) const;
    [[nodiscard]] bool canUseRecordingAI(const Recording &recording) const;
    [[nodiscard]] bool canUseRecordingAI(const QString &recordingID) const;
    // Only recordings the cloud listing reported have cloud data.
    [[nodiscard]] bool isCloudRecording(const QString &id) const;
    // `recording` with the outline the model's copy has, when it has none of its own.
    [[nodiscard]] Recording recordingKeepingKnownOutline(Recording recording) const;

    // --- recording dismissals ------------------------------------------------------------------
    // Why recordings left the library, stored per owner in the user defaults under
    // recordingDismissalsKey(): the signed-in account's user id, else the anonymous owner
    // id. The list of dismissed ids that earlier versions kept under
    // legacyDismissedRecordingsKey() is taken over once, then removed.
    [[nodiscard]] QString recordingDismissalsKey() const;
    // Reads the current owner's dismissals; an entry that does not decode is skipped, the
    // others stay. Writes them back when an earlier list was merged in.
    void loadRecordingDismissals();
    // Stores the whole map under the current owner's key.
    void persistRecordingDismissals();
    [[nodiscard]] bool isRecordingDismissed(const QString &id) const;
    // No dismissal, or one for the cloud trash: the transcript may still be reconciled.
    [[nodiscard]] bool isRecordingKeptOrCloudTrashed(const QString &id) const;
    // Brings back what was removed from this computer only, dismissed by an earlier
    // version, or trashed here without the cloud trash having shown it; then refreshes the
    // workspace. Nothing to bring back: nothing is saved or refreshed.
    [[nodiscard]] QCoro::Task<void> showHiddenRecordings();
    // The service no longer holds the recording: dismisses it as deleted, takes it out of
    // the trash and the lists, and deletes its files on this computer.
    [[nodiscard]] QCoro::Task<void> removeLocalRecordingCopy(QString recordingID);
    // Takes the recording out of the listing, the detail pages and the cloud ids; a
    // selected one hands the selection to the first recording left. Files, dismissals and
    // the trash are not touched.
    [[nodiscard]] QCoro::Task<void> removeRecordingFromLists(QString id);
    // Drops the recording's queued audio uploads of the signed-in owner; nothing in the
    // anonymous workspace. A store failure is shown in the banner.
    [[nodiscard]] QCoro::Task<void> skipPendingUpload(QString recordingID);
    // The recording carries traces of a signed-in account: a synced transcript, a title
    // status, or an owner other than the local and anonymous ones.
    [[nodiscard]] bool isAccountRecording(const Recording &recording) const;
    // Some dismissal calls for the "Show recordings removed from this Mac" button.
    [[nodiscard]] bool hasRecordingsRemovedFromThisMac() const;

    // Owned by the shown owner and not dismissed.
    [[nodiscard]] bool belongsToShownWorkspace(const Recording &recording) const;

    // --- what the live session hands over ----------------------------------------------------
    // A starting session's recording becomes the selection.
    void selectLiveRecording(const QString &recordingID);
    // A recording kept apart from a new session's files shows under its new id, with the
    // file of `kept` (its record read back) when there is one.
    void relabelListedRecording(const QString &recordingID, const QString &keptID,
                                const std::optional<Recording> &kept);
    // A stopped recording heads the list, replacing its earlier copy, and is selected.
    void showStoppedRecording(Recording recording);

    // --- what the library changes ----------------------------------------------------------------
    [[nodiscard]] const QHash<QString, RecordingDismissal> &recordingDismissals() const;
    // Records why the recording left the library and saves the dismissals.
    void dismissRecording(const QString &id, RecordingDismissal::Reason reason);
    // Takes the whole map, saving it when `persist`.
    void replaceRecordingDismissals(QHash<QString, RecordingDismissal> dismissals, bool persist);
    // A local change of the recording (or of every recording, for none): listings asked for
    // before it lose.
    void stampLocalRecordingChange(const std::optional<QString> &id);
    // Applies `change` to the listed and the detail page's copies of the recording.
    void changeShownRecording(const QString &id, const std::function<void(Recording &)> &change);
    // Takes the recordings out of the listing and the cloud ids; a selected one gives way to
    // the first left (none: no selection, no captions) unless a live session is busy.
    void removeTrashedFromLibrary(const QSet<QString> &ids);
    [[nodiscard]] std::optional<QString> selectedRecordingID() const;
    // Shows the selected recording again after the selection moved: its captions from its
    // file, then its insights.
    [[nodiscard]] QCoro::Task<void> showMovedSelection(std::optional<QString> selected);
    // Playback of the recording stops.
    void stopPlaybackOf(const QString &id);

private:
    // A full merge's start: the listing numbers checked (an old answer refused, one overtaken
    // by a local change reduced to additions, both ending here), the trash dismissals
    // settled, and what the merge needs taken.
    struct FullMerge
    {
        std::shared_ptr<ListingMergeInput> input;
        std::optional<QString> previousSelection;
    };
    [[nodiscard]] std::optional<FullMerge> beginRecordingListing(const std::vector<RemoteRecording> &listing,
                                                                 std::vector<Recording> local, qint64 sequence);
    // Listed copies come without their transcript: each recording of `recordings` that has
    // none takes the one shown of it now (the list's copy, else the detail page's), so
    // that a new list never takes captions off a page.
    void keepShownTranscripts(std::vector<Recording> &recordings) const;
    // The opened recording's listed copy shows the transcript its detail copy holds when
    // it has none of its own.
    void showDetailTranscriptInList(const QString &recordingID);
    // Shows a merged list and keeps or moves the selection.
    void publishMerge(std::vector<Recording> merged, QSet<QString> remoteIDs,
                      const std::optional<QString> &previousSelection);
    // The local recordings of the owner shown when the listing ends; none when the folder
    // cannot be listed.
    [[nodiscard]] QCoro::Task<std::vector<Recording>> loadShownLocalRecordings();
    // Selects `remembered` when it is listed, else the newest recording, and shows its
    // transcript, read from its file (listed copies carry none).
    [[nodiscard]] QCoro::Task<void> selectRememberedOrNewest(std::optional<QString> remembered);
    // The cloud listing merged with `local`, then the selected recording's transcript
    // joined with the service's; signed out, nothing.
    [[nodiscard]] QCoro::Task<void> mergeCloudListing(std::vector<Recording> local);
    // The listed recording the selection names; null when there is none.
    [[nodiscard]] const Recording *selectedListedRecording() const;
    // startTitlePolling()'s loop, on `poll`, for the account `guard` was taken for.
    [[nodiscard]] QCoro::Task<void> pollRecordingTitle(QString recordingID, TaskHandle poll, ResumeGuard guard);
    // The recording whose play request waits for its audio, and no download progress yet.
    void setPendingPlayback(std::optional<QString> recordingID);
    // The one download of a recording's audio that every play request made while it runs
    // waits for: the bytes requested, written into the recordings folder and the file named
    // on the recording (in the lists and its metadata file); `job` ends with the outcome.
    [[nodiscard]] QCoro::Task<void> runRecordingAudioDownload(QString recordingID,
                                                              std::shared_ptr<RecordingAudioDownloadJob> job);
    // The newest copy of the recording to write whole: the listed one, else the detail
    // page's, with the transcript and outline the model knows; none when neither has it.
    [[nodiscard]] std::optional<Recording> recordingCopyToSave(const QString &recordingID) const;
    // Writes `fields` (members of the metadata file, in its coding) into the recording's
    // file, keeping the rest of it as it is; without a file, recordingCopyToSave() is
    // written. A failure is logged and otherwise ignored. Never throws.
    [[nodiscard]] QCoro::Task<void> writeRecordingFields(QString recordingID, QJsonObject fields);
    // The detail page's loads after an opening: the transcript (from the file when the
    // detail copy came without one, then the service's), then the insights unless another
    // recording was opened meanwhile.
    [[nodiscard]] QCoro::Task<void> loadOpenedRecordingDetail(QString recordingID);
    // selectRecording()'s loads: the transcript of the file when the recording came
    // without one, the service's transcript, then the insights.
    [[nodiscard]] QCoro::Task<void> loadSelectedRecording(Recording recording);
    // After each listing applied: the outline of the detail page shown, quietly.
    void loadOpenedRecordingOutlineAfterListing();
    void finishTitlePolling(const QString &recordingID, const TaskHandle &poll);
    // Uploads up to `limit` rows of the owner's queue (only those of `recordingID` when given,
    // whatever their back-off) one after another: whether a failure left one to be retried;
    // none when the model went away meanwhile.
    [[nodiscard]] QCoro::Task<std::optional<bool>> uploadQueuedRows(QString owner, int limit,
                                                                    std::optional<QString> recordingID,
                                                                    ResumeGuard guard);
    // One queued upload, for the account of the drain's `guard`; false when the drain must
    // end there. A row still waiting out its back-off is left alone unless `atOnce`.
    [[nodiscard]] QCoro::Task<bool> uploadQueuedAudio(PendingAudioUpload row, ResumeGuard guard, bool *retrying,
                                                      bool atOnce = false);
    // Notes a failure on the row and when it may be tried again.
    [[nodiscard]] QCoro::Task<void> deferAudioUpload(PendingAudioUpload row, QString failure);
    // Marks the recording's transcript synced at `at` in its file and in the published
    // list; false when its file is gone. Throws what the file's patch throws.
    [[nodiscard]] QCoro::Task<bool> markTranscriptSynced(QString recordingID, QDateTime at);
    void subscribeToPlayback();
    void mirrorPlayback();
    // Owned by the shown owner: the signed-in account's, or in the signed-out workspace the
    // recordings without an owner, "local-user" and its anonymous owner id.
    [[nodiscard]] bool ownedByShownWorkspace(const Recording &recording) const;
    // Where earlier versions kept the current owner's dismissed ids.
    [[nodiscard]] QString legacyDismissedRecordingsKey() const;
    // Downloads the recording's audio into the recordings folder, records the file on the
    // recording and plays it while `generation` is still the current request.
    [[nodiscard]] QCoro::Task<void> downloadRecordingAudioThenPlay(Recording recording, qint64 generation,
                                                                   std::optional<qint64> fromMs);
    // Loads the local file into the player and plays from `fromMs`; nothing while a live
    // recording is busy.
    void startLocalPlayback(const Recording &recording, const QUrl &file, std::optional<qint64> fromMs);
    // Adds the listed recordings the library lacks, touching none it shows.
    void addCloudOnlyRecordings(const std::vector<RemoteRecording> &listing, qint64 sequence);
    // loadTranscriptSegments() for a recording opened in the detail page; the running
    // session's file is never written from here.
    [[nodiscard]] QCoro::Task<void> loadDetailTranscript(QString recordingID);
    // Clears the trash dates, group and purge flag of the recording's metadata file; a
    // file that is missing or cannot be read or written is left as it is.
    void clearLocalRecordingTrashState(const QString &recordingID);
    // The previous owner's recordings, title polls and play requests go.
    void resetForNewOwner();

    AccountWorkspace &m_workspace;
    RecordingsHost &m_host;
    LibraryModel &m_library;
    NotesModel &m_notes;
    InsightsModel &m_insights;
    LocalNoteStore &m_noteStore;
    PlaybackController &m_playback;
    UserDefaults &m_defaults;
    WorkbenchClock &m_clock;
    const WorkbenchTimings &m_timings;
    WorkbenchRecordingsState m_state;
    RecordingsBookkeeping m_books;
};
