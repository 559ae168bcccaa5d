#include "workbench/WorkbenchModel.h"

#include "foundation/AfterFirstPaint.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteSyncCoordinator.h"
#include "recordings/PlaybackController.h"
#include "workspace/WorkbenchPlatform.h"

WorkbenchModel::WorkbenchModel(QUrl baseURL, std::optional<QString> userID, std::optional<QString> accessToken,
                               HTTPSession urlSession, LocalNoteStore &noteStore, QString anonymousOwnerId,
                               PlaybackController *playback, UserDefaults &defaults, WorkbenchPlatform &platform,
                               QObject *parent)
    : QObject(parent)
    , m_noteStore(noteStore)
    , m_ownPlayback(playback ? nullptr : std::make_unique<PlaybackController>())
    , m_playback(playback ? playback : m_ownPlayback.get())
    , m_workspace(std::make_unique<AccountWorkspace>(
          SessionAPIClient{std::move(baseURL), std::move(userID), std::move(accessToken), std::move(urlSession)},
          std::move(anonymousOwnerId)))
    , m_insightsModel(std::make_unique<InsightsModel>(*m_workspace, static_cast<InsightsHost &>(*this), platform.clock()))
    , m_notesModel(std::make_unique<NotesModel>(*m_workspace, static_cast<NotesHost &>(*this), noteStore,
                                                *m_insightsModel, platform.clock()))
    , m_libraryModel(std::make_unique<LibraryModel>(*m_workspace, static_cast<LibraryHost &>(*this), *m_notesModel,
                                                    noteStore, platform.clock()))
    , m_recordingsModel(std::make_unique<RecordingsModel>(*m_workspace, static_cast<RecordingsHost &>(*this),
                                                          *m_libraryModel, *m_notesModel, *m_insightsModel, noteStore,
                                                          *m_playback, defaults, platform.clock(), m_timings))
    , m_liveModel(std::make_unique<LiveSessionModel>(*m_workspace, static_cast<LiveSessionHost &>(*this), noteStore,
                                                     *m_playback, defaults, platform, m_timings))
{
    addWorkspaceSteps();
    m_workspace->watchNetworkAndWake(platform.makeNetworkReachability(), platform.makeSleepWakeMonitor());
    // The glossary catalogue loads once, in the background, unless the model is gone by
    // the time it would start. Only the languages popover shows it, so the start's first
    // frame does not wait for the request to be made.
    AfterFirstPaint::run(this, [this] { (void)m_insightsModel->loadGlossaryMetadataIfNeeded(); });
}

WorkbenchModel::~WorkbenchModel() = default;

void WorkbenchModel::addWorkspaceSteps()
{
    // The shown owner's recordings (dismissals, local files, the selection, the cloud
    // listing); the courses with the current course's notebooks, then the trash (which lists
    // every course's notebooks); the selected recording's insights; the notes last, with
    // their context settled on the listed courses.
    m_workspace->addRefreshStep([this] { return m_recordingsModel->loadShownRecordings(); });
    m_workspace->addRefreshStep([this] { return m_libraryModel->reloadCourseSpacesWithNotebooks(); });
    m_workspace->addRefreshStep([this] { return m_libraryModel->reloadTrashedContainers(); });
    m_workspace->addRefreshStep([this] { return m_recordingsModel->loadSelectedRecordingInsights(); });
    m_workspace->addRefreshStep([this] { return m_notesModel->refresh(); });

    // Before another owner is shown, the notes write what is pending under the old one.
    m_workspace->addOwnerChangeStep([this] { return m_notesModel->settleBeforeOwnerChange(); });
    // With every token: the dismissals of the owner shown now, then the note sync's token.
    m_workspace->addTokenStep([this](std::optional<QString>) -> QCoro::Task<void> {
        m_recordingsModel->loadRecordingDismissals();
        co_return;
    });
    m_workspace->addTokenStep(
        [this](std::optional<QString> token) { return m_notesModel->noteSync().setAuth(std::move(token)); });
}
