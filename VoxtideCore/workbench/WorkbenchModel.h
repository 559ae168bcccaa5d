#pragma once

#include "insights/InsightsHost.h"
#include "insights/InsightsModel.h"
#include "library/LibraryHost.h"
#include "library/LibraryModel.h"
#include "live/LiveSessionHost.h"
#include "live/LiveSessionModel.h"
#include "notes/NotesHost.h"
#include "notes/NotesModel.h"
#include "recordingsmodel/RecordingsHost.h"
#include "recordingsmodel/RecordingsModel.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchTimings.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class LocalNoteStore;
class PlaybackController;
class UserDefaults;
class WorkbenchPlatform;

// The main window's models, built and wired: the account's workspace (who is shown, the API
// client, the banner, the workspace's loading), the insights, the notes, the library, the
// recordings and the live session. Every page, window and menu reaches them through it.
//
// A model calls the models below it directly; what a model asks of those above it (its host
// interface), and all the live session asks of the others, is answered here, each question by
// the model that knows. Nothing else happens here: no state and no operation of its own.
//
// The process has one, built at start-up and kept until the end; building it never
// suspends, never fails and loads nothing (the workspace is loaded afterwards, off the main
// thread). Main thread only, like every model it holds.
class WorkbenchModel final : public QObject,
                             private InsightsHost,
                             private NotesHost,
                             private LibraryHost,
                             private RecordingsHost,
                             private LiveSessionHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchModel)
    friend struct ModelTestAccess;

public:
    // `noteStore`, `playback` (when given), `defaults` and `platform` outlive the model.
    // Without `playback` the model makes its own controller with the system's player.
    WorkbenchModel(QUrl baseURL, std::optional<QString> userID, std::optional<QString> accessToken,
                   HTTPSession urlSession, LocalNoteStore &noteStore, QString anonymousOwnerId,
                   PlaybackController *playback, UserDefaults &defaults, WorkbenchPlatform &platform,
                   QObject *parent = nullptr);
    ~WorkbenchModel() override;

    // Whose workspace is shown, the API client, the restrictions, the banner, the network and
    // the workspace's loading.
    [[nodiscard]] AccountWorkspace &account() { return *m_workspace; }
    [[nodiscard]] const AccountWorkspace &account() const { return *m_workspace; }
    // The live summary and outline, a recording's insights, outlines and the glossary.
    [[nodiscard]] InsightsModel &insights() { return *m_insightsModel; }
    [[nodiscard]] const InsightsModel &insights() const { return *m_insightsModel; }
    // The notes, the note being edited, where new notes go, and note sync.
    [[nodiscard]] NotesModel &notes() { return *m_notesModel; }
    [[nodiscard]] const NotesModel &notes() const { return *m_notesModel; }
    // Courses and notebooks, "Recently Deleted", moves, deletions and restores.
    [[nodiscard]] LibraryModel &library() { return *m_libraryModel; }
    [[nodiscard]] const LibraryModel &library() const { return *m_libraryModel; }
    // The library's recordings with their cloud copies, the selected and opened recording,
    // uploads, titles, dismissals and playback requests.
    [[nodiscard]] RecordingsModel &recordings() { return *m_recordingsModel; }
    [[nodiscard]] const RecordingsModel &recordings() const { return *m_recordingsModel; }
    // Capture settings and audio sources, the live session, its clock and captions.
    [[nodiscard]] LiveSessionModel &live() { return *m_liveModel; }
    [[nodiscard]] const LiveSessionModel &live() const { return *m_liveModel; }

    // The player every recording plays in, and the store of notes and queued uploads.
    [[nodiscard]] PlaybackController &playback() { return *m_playback; }
    [[nodiscard]] LocalNoteStore &noteStore() { return m_noteStore; }
    // How long the window's work waits; tests change them through ModelTestAccess.
    [[nodiscard]] const WorkbenchTimings &timings() const { return m_timings; }

private:
    // The areas' steps of the workspace refresh and of a new access token, in order.
    void addWorkspaceSteps();

    // What the insights ask of the recordings and the live session.
    [[nodiscard]] const Recording *recording(const QString &id) const override;
    [[nodiscard]] bool canUseRecordingAI(const QString &recordingID) const override;
    [[nodiscard]] LanguageCode selectedOutputLanguage() const override;
    [[nodiscard]] bool needsRecordingOutline(const QString &recordingID) const override;
    void applyRecordingOutline(const LiveOutline &outline, const QString &recordingID) override;
    // What the notes ask of the live session and the library.
    [[nodiscard]] bool isRecording() const override;
    [[nodiscard]] NoteAnchor activeRecordingAnchor() const override;
    [[nodiscard]] bool libraryListsLoaded() const override;
    [[nodiscard]] const std::vector<RemoteCourseSpace> &courseSpaces() const override;
    [[nodiscard]] bool hasTrashedCourseSpace() const override;
    void containerCreatedOnServer() override;
    [[nodiscard]] std::optional<std::vector<RemoteNotebook>> notebooks(const QString &courseID) const override;
    // What the library asks of the recordings and the live session.
    [[nodiscard]] bool isCloudRecording(const QString &id) const override;
    [[nodiscard]] bool isLiveRecordingBusy() const override;
    [[nodiscard]] bool isActiveRecording(const QString &id) const override;
    [[nodiscard]] Recording recordingFromRemote(const RemoteRecording &remote) const override;
    [[nodiscard]] const QHash<QString, RecordingDismissal> &recordingDismissals() const override;
    void dismissRecording(const QString &id, RecordingDismissal::Reason reason) override;
    void replaceRecordingDismissals(QHash<QString, RecordingDismissal> dismissals, bool persist) override;
    void stampLocalRecordingChange(const std::optional<QString> &id) override;
    void changeShownRecording(const QString &id, const std::function<void(Recording &)> &change) override;
    [[nodiscard]] QCoro::Task<void> removeRecordingFromLists(QString id) override;
    void removeTrashedFromLibrary(const QSet<QString> &ids) override;
    [[nodiscard]] std::optional<QString> selectedRecordingID() const override;
    [[nodiscard]] QCoro::Task<void> showMovedSelection(std::optional<QString> selected) override;
    [[nodiscard]] QCoro::Task<void> applyRestoredRecording(Recording restored, std::optional<RemoteRecording> remote,
                                                           std::optional<QString> courseSpaceID,
                                                           std::optional<QString> notebookID) override;
    [[nodiscard]] QCoro::Task<void> relistRecordings() override;
    void stopPlaybackOf(const QString &id) override;
    [[nodiscard]] QCoro::Task<void> drainAudioUploadOutbox() override;
    [[nodiscard]] QCoro::Task<void> uploadRecordingAudioNow(QString recordingID) override;
    [[nodiscard]] QCoro::Task<void> skipPendingUpload(QString recordingID) override;
    // What the recordings ask of the live session.
    [[nodiscard]] std::optional<QString> activeRecordingID() const override;
    [[nodiscard]] const Recording *activeRecording() const override;
    [[nodiscard]] int liveSessionStarts() const override;
    [[nodiscard]] const CaptionTranscript &shownTranscript() const override;
    void showTranscript(CaptionTranscript transcript) override;
    void applyRecordingSettings(const Recording &recording) override;
    // What the live session asks of the recordings, the insights, the notes and the library
    // (besides the questions above that others ask too).
    void selectLiveRecording(const QString &recordingID) override;
    void relabelListedRecording(const QString &recordingID, const QString &keptID,
                                std::optional<Recording> kept) override;
    [[nodiscard]] bool belongsToShownWorkspace(const Recording &recording) const override;
    void showStoppedRecording(Recording recording) override;
    void cancelPendingPlayback() override;
    [[nodiscard]] QCoro::Task<void> reconcileTranscript() override;
    void startTitlePolling(const QString &recordingID) override;
    void setLiveSummary(std::optional<LiveTranslationSummary> summary) override;
    void setLiveOutline(std::optional<LiveOutline> outline) override;
    [[nodiscard]] QCoro::Task<void> loadRecordingInsights(QString recordingID) override;
    [[nodiscard]] std::optional<QString> notesCourseSpaceID() const override;
    [[nodiscard]] std::optional<QString> notesNotebookID() const override;
    [[nodiscard]] QCoro::Task<void> reloadTrashedContainers() override;

    WorkbenchTimings m_timings;
    LocalNoteStore &m_noteStore;
    std::unique_ptr<PlaybackController> m_ownPlayback;
    PlaybackController *m_playback;

    // Bottom up: each model is built on those before it and goes before them.
    std::unique_ptr<AccountWorkspace> m_workspace;
    std::unique_ptr<InsightsModel> m_insightsModel;
    std::unique_ptr<NotesModel> m_notesModel;
    std::unique_ptr<LibraryModel> m_libraryModel;
    std::unique_ptr<RecordingsModel> m_recordingsModel;
    std::unique_ptr<LiveSessionModel> m_liveModel;
};
