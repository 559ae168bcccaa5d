// Starting a live session, and answering a session conflict in favour of this computer.

#include "live/LiveSessionModel.h"

#include "api/SessionAPIClient.h"
#include "audio/AudioCaptureCoordinator.h"
#include "live/LiveSessionHost.h"
#include "model/APIClientError.h"
#include "model/LibraryErrorCode.h"
#include "model/RemoteCourseSpace.h"
#include "notestore/SyncError.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "settings/AppPreferences.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/FailureDescription.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"
#include "workspace/WorkbenchTimings.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace {

// Where the server should file the new recording.
struct LiveSessionDestination
{
    // Both empty means no destination is asked for. A notebook is set only together with its
    // course space, so testing courseSpaceID alone tells whether any destination was requested.
    std::optional<QString> courseSpaceID;
    std::optional<QString> notebookID;
};

// The server refused the destination because the course space or notebook went into the
// trash (or is gone): the start is worth one more try without it.
bool isUnusableDestinationError(const std::exception_ptr &error)
{
    // Rethrowing is how the type behind an exception_ptr is examined. The pointer must not be
    // null; createServerSession passes one it has just captured.
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &clientError) {
        if (clientError.kind() != APIClientError::Kind::httpStatus)
            return false;
        // A 404 counts whatever its body says. Other statuses need the body's code: a 409 carrying
        // the containerTrashed code gives true, while a 409 with another code, or a 500 without a
        // body, gives false and the error goes on to the caller.
        if (clientError.statusCode() == 404)
            return true;
        const std::optional<APIErrorBody> body = clientError.errorBody();
        return body && body->effectiveCode() == rawValue(LibraryErrorCode::containerTrashed);
    } catch (...) {
        return false;
    }
}

// The request of one start, taken from the model before the first suspension so that a
// retry asks for exactly the same session.
struct LiveSessionRequest
{
    // Held with the rest of the request, so the second try also goes out through the client of the
    // first, even if the workspace's client changes in between.
    SessionAPIClient client;
    LanguageCode sourceLanguage;
    QList<LanguageCode> targetLanguages;
    AudioInputKind inputKind;
    AcademicSubject subject;
    bool enhancedTranslation;
};

// Both parameters are taken by value: they live in the coroutine frame and stay valid while the
// call is suspended.
QCoro::Task<CreatedRealtimeSession> requestLiveSession(LiveSessionRequest request, LiveSessionDestination destination)
{
    co_return co_await request.client.createSession(request.sourceLanguage, request.targetLanguages,
                                                    request.inputKind, request.subject, true,
                                                    destination.courseSpaceID, destination.notebookID,
                                                    request.enhancedTranslation);
}

// Treats an empty id like an absent one, so that createServerSession has a single "nothing chosen"
// case to test.
std::optional<QString> nonEmpty(const std::optional<QString> &id)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    return *id;
}

} // namespace

QCoro::Task<void> LiveSessionModel::startLiveSession()
{
    return startLiveSession([this](AudioInputKind kind, QUrl recordingURL) {
        return startCapture(kind, std::move(recordingURL));
    });
}

QCoro::Task<void> LiveSessionModel::startLiveSession(CaptureStart startCapture)
{
    // One session at a time: a start while another starts, runs or stops does nothing.
    if (m_lifecycle.stage() != LiveSessionLifecycle::Stage::idle)
        co_return;
    if (const std::optional<AccountRestriction> restriction = m_workspace.currentAccountRestriction()) {
        m_workspace.bannerSink().report(restriction->titleAndReason());
        co_return;
    }

    // Taken before the first suspension. Other code runs while the coroutine is suspended, so
    // after a co_await the guard is asked before members are touched again.
    const ResumeGuard guard = m_workspace.guard(this);
    // Nothing suspends between the idle check above and this call, so two starts cannot both pass
    // the check.
    m_lifecycle.beginStart();
    // Must come before createServerSession, which reads the input kind from m_capture for its
    // request.
    applyDefaultInputKindIfNotOverridden();
    resetForNewLiveSession();
    // resolveSessionConflict reads this after each attempt to decide whether to retry. It is
    // cleared here and set again by abandonFailedStart when the server reports a conflict.
    m_books.lastStartRefusedForConflict = false;
    m_session.microphoneFailure.set(std::nullopt);

    // Set once the server session exists: from then on a failure also ends it.
    std::optional<QString> sessionID;
    // Set once an earlier recording of the same id is out of the way: from then on the
    // files of the id are this session's, and a failure removes them.
    bool ownsLocalFiles = false;
    // C++ allows no co_await inside a catch handler, so the error is kept here and the cleanup,
    // which has to suspend, runs after the try block.
    std::exception_ptr failure;
    try {
        // Thrown rather than reported directly, so that missing credentials take the same path
        // through abandonFailedStart as a refusal by the server. No session id is set yet, so that
        // cleanup neither deletes files nor ends a server session.
        if (!m_workspace.hasAPICredentials())
            throw APIClientError::httpStatus(401, QStringLiteral("Sign in to use live translation"));

        const LanguageCode target
            = singleTargetLanguage(m_capture.sourceLanguage.get(), m_capture.targetLanguages.get());
        // Narrowed to one language before the request is built, because createServerSession reads
        // the list from m_capture.
        m_capture.targetLanguages.set({target});
        m_capture.selectedOutput.set(target);
        m_capture.subject.set(selectableSubject(m_capture.subject.get()));

        const CreatedRealtimeSession created = co_await createServerSession();
        if (!guard.alive())
            co_return;

        // Cleared only once a session was granted: while retries are still being refused, the
        // earlier conflict stays visible.
        m_session.sessionConflict.set(std::nullopt);
        // The order of these three lines decides what a failure cleans up. If keepEarlierRecording
        // throws, the id is already set, so the server session is ended, but ownsLocalFiles is
        // still false, so the earlier recording's files under that id are not deleted.
        sessionID = created.sessionId;
        keepEarlierRecording(created.sessionId);
        ownsLocalFiles = true;
        // Set before capture starts, because the handler for audio write failures ignores a report
        // that arrives without an active recording id.
        m_books.activeRecordingID = created.sessionId;
        // resetForNewLiveSession paused playback already, but the user may have started it again
        // while the server was being asked.
        m_playback.pause();
        m_host.selectLiveRecording(created.sessionId);

        m_books.activeRecording = makeLiveRecording(created);
        try {
            LocalRecordingStore::create(*m_books.activeRecording);
        } catch (const std::exception &error) {
            // The stop saves the recording again.
            qCWarning(workbenchLog, "live recording not saved at start: %s", error.what());
        }

        m_realtime->connect(RealtimeSessionConfiguration{created.sessionId, created.wsTicket, m_workspace.apiClient().baseURL,
                                                         created.acceptedTargetLanguages, m_workspace.apiClient().accessToken,
                                                         m_workspace.apiClient().userID},
                            false);
        // The server may accept other languages than were asked for, so the output follows its
        // list. The check is needed because first() must not be called on an empty list.
        if (!created.acceptedTargetLanguages.isEmpty()) {
            const LanguageCode first = created.acceptedTargetLanguages.first();
            m_capture.selectedOutput.set(first);
            m_realtime->selectTargetLanguage(first);
        }

        // The wait takes unsigned nanoseconds: a timeout of 10 s becomes 10,000,000,000. The clamp
        // to 0 matters for a negative value, since -1 cast to quint64 would be
        // 18,446,744,073,709,551,615, a practically endless wait.
        const auto readyTimeout = std::chrono::duration_cast<std::chrono::nanoseconds>(m_timings.liveSessionReadyTimeout);
        co_await m_realtime->waitUntilReady(quint64(std::max<qint64>(readyTimeout.count(), 0)));
        if (!guard.alive())
            co_return;

        // What the realtime controller knows after readiness takes precedence; the values from the
        // creation response fill in where it has none. The version and the term count are chosen
        // independently.
        if (std::optional<Recording> &recording = m_books.activeRecording) {
            recording->glossarySnapshotVersion = m_realtime->glossarySnapshotVersion()
                                                     ? m_realtime->glossarySnapshotVersion()
                                                     : created.glossarySnapshotVersion;
            recording->glossarySelectedTermCount = m_realtime->glossarySelectedTermCount()
                                                       ? m_realtime->glossarySelectedTermCount()
                                                       : created.selectedTermCount;
            m_session.glossarySnapshotVersion.set(recording->glossarySnapshotVersion);
            m_session.glossarySelectedTermCount.set(recording->glossarySelectedTermCount);
            try {
                LocalRecordingStore::save(*recording);
            } catch (const std::exception &error) {
                qCWarning(workbenchLog, "live recording not saved after readiness: %s", error.what());
            }
        }

        // Capture comes last, once the realtime session is ready, so a refused or timed-out
        // connection fails the start before any audio is recorded.
        co_await startCapture(m_capture.inputKind.get(), LocalRecordingStore::audioFileURL(created.sessionId));
        if (!guard.alive())
            co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // An exception jumps over the checks inside the try block, so the guard is asked once more
    // before the failure is handled.
    if (!guard.alive())
        co_return;
    if (failure) {
        co_await abandonFailedStart(failure, sessionID, ownsLocalFiles);
        co_return;
    }

    m_capture.microphoneName.set(m_audio->currentMicrophoneName());
    m_clock.elapsedMs.set(0);
    m_lifecycle.endStart(true);
    m_session.isRecording.set(true);
    startClock();

    // The socket may have dropped, or the session ended, while capture was starting.
    const RealtimeConnectionState &state = m_realtime->connectionState();
    // The lost case is tested first: a dropped socket leads to a reconnect counted from the moment
    // of the loss, and only a connection that is down for another reason ends the session.
    if (state.is(RealtimeConnectionState::Case::lost)) {
        beginReconnect(state.since());
    } else if (!m_realtime->isConnected()) {
        co_await handleSessionEnded(
            m_realtime->lastError().value_or(QStringLiteral("The realtime translation session ended unexpectedly")));
        if (!guard.alive())
            co_return;
    }
}

void LiveSessionModel::keepEarlierRecording(const QString &recordingID)
{
    std::optional<QString> keptID;
    try {
        // Yields the new id of the recording it moved, or nothing if the id was free. When the
        // move fails, the exception below aborts the start, so the new session never writes over
        // the earlier files.
        keptID = LocalRecordingStore::setAsideExisting(recordingID);
    } catch (const std::system_error &error) {
        qCWarning(workbenchLog, "an earlier recording of the new session's id was not moved aside: %s", error.what());
        throw std::runtime_error(QStringLiteral("A recording with the same name is already on this computer and "
                                                "could not be kept apart (%1). Nothing was recorded.")
                                     .arg(QString::fromStdString(error.code().message()))
                                     .toStdString());
    }
    if (!keptID)
        return;
    // The listing shows the earlier recording under its new id, as the next listing will.
    std::optional<Recording> kept;
    try {
        kept = LocalRecordingStore::load(*keptID);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "the recording kept apart could not be read back: %s", error.what());
    }
    // Called even if the read failed; kept is then empty and the host gets only the two ids.
    m_host.relabelListedRecording(recordingID, *keptID, kept);
}

QCoro::Task<void> LiveSessionModel::abandonFailedStart(std::exception_ptr error, std::optional<QString> sessionID,
                                                     bool ownsLocalFiles)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // The writer has to be finished with the file before deleteRecording removes it, hence the
    // stop and the wait ahead of the deletion.
    m_audio->stop();
    co_await m_audio->waitForRecordingFinish();
    if (!guard.alive())
        co_return;
    if (sessionID && ownsLocalFiles) {
        try {
            LocalRecordingStore::deleteRecording(*sessionID);
        } catch (const std::exception &deleteError) {
            qCWarning(workbenchLog, "files of a failed start not deleted: %s", deleteError.what());
        }
    }
    try {
        co_await m_realtime->stop();
    } catch (...) {
        // Only a controller that is going away fails its stop; nothing is left to close.
    }
    if (!guard.alive())
        co_return;
    m_session.isTranslationPaused.set(false);
    m_books.activeRecordingID.reset();
    m_books.activeRecording.reset();

    // The first match wins, from the most specific cause to the general banner. A cancellation is
    // matched only to keep it from reaching the banner.
    if (const std::optional<AccountRestriction> restriction = accountRestriction(error)) {
        m_workspace.recordRestriction(*restriction);
    } else if (isCancellationError(error)) {
        // Called off, not failed.
    } else if (const std::optional<SessionConflict> conflict = SessionConflict::fromError(error)) {
        m_session.sessionConflict.set(conflict);
        m_books.lastStartRefusedForConflict = true;
    } else if (const std::optional<MicrophoneStartFailure> microphone
               = MicrophoneStartFailure::fromError(error, m_audio->currentMicrophoneName())) {
        m_session.microphoneFailure.set(microphone);
    } else {
        m_workspace.bannerSink().report(failureDescription(error));
    }

    // A conflict resolution keeps retrying on its own: its refusals need no window.
    if (!m_books.sessionConflictResolution
        && (m_session.sessionConflict.get() || m_session.microphoneFailure.get() || m_workspace.currentAccountRestriction()))
        Q_EMIT mainWindowPopupRequested();

    // Ended after the failure is shown, so the user does not wait for this request to learn of it.
    if (sessionID) {
        const SessionAPIClient client = m_workspace.apiClient();
        try {
            co_await client.endSession(*sessionID);
        } catch (const std::exception &endError) {
            // The server ends an abandoned session by itself in time.
            qCWarning(workbenchLog, "server session of a failed start not ended: %s", endError.what());
        }
        if (!guard.alive())
            co_return;
    }
    // Comes last, so that no new start begins while this cleanup is suspended. The retry loop in
    // resolveSessionConflict relies on it too: its next start is accepted only from the idle
    // stage.
    m_lifecycle.endStart(false);
}

QCoro::Task<CreatedRealtimeSession> LiveSessionModel::createServerSession()
{
    // A course space or notebook the library does not know (deleted, or another
    // account's) would only be refused: such a destination is left out.
    LiveSessionDestination destination;
    if (const std::optional<QString> courseID = nonEmpty(m_host.notesCourseSpaceID())) {
        const std::vector<RemoteCourseSpace> &courses = m_host.courseSpaces();
        if (std::ranges::any_of(courses, [&](const RemoteCourseSpace &course) { return course.id == *courseID; })) {
            destination.courseSpaceID = courseID;
            // The notebook is looked up only within the chosen course. With a known course C1 and
            // a notebook N9 that is not in its list, or whose list is not available, the request
            // names C1 alone.
            const std::optional<std::vector<RemoteNotebook>> notebooksOfCourse = m_host.notebooks(*courseID);
            if (const std::optional<QString> notebookID = nonEmpty(m_host.notesNotebookID());
                notebookID && notebooksOfCourse
                && std::ranges::any_of(*notebooksOfCourse,
                                       [&](const RemoteNotebook &notebook) { return notebook.id == *notebookID; }))
                destination.notebookID = notebookID;
        }
    }

    const LiveSessionRequest request{
        .client = m_workspace.apiClient(),
        .sourceLanguage = m_capture.sourceLanguage.get(),
        .targetLanguages = m_capture.targetLanguages.get(),
        .inputKind = m_capture.inputKind.get(),
        .subject = m_capture.subject.get(),
        .enhancedTranslation = m_preferences->enhancedTranslation(),
    };
    std::exception_ptr failure;
    try {
        co_return co_await requestLiveSession(request, destination);
    } catch (...) {
        failure = std::current_exception();
    }
    // Without a course space the first request already had no destination, and repeating it would
    // ask for the same thing.
    if (!destination.courseSpaceID || !isUnusableDestinationError(failure))
        std::rethrow_exception(failure);

    const ResumeGuard guard = m_workspace.guard(this);
    co_await m_host.reloadTrashedContainers();
    // The function has to return a session or throw, so a plain return is not possible here.
    if (!guard.alive())
        throw TaskCancelled();
    // Sent without a destination. If this is refused too, the error goes to the caller; there is
    // no third try.
    co_return co_await requestLiveSession(request, LiveSessionDestination{});
}

void LiveSessionModel::resetForNewLiveSession()
{
    m_workspace.bannerSink().report(std::nullopt);
    m_session.isTranslationPaused.set(false);
    m_host.setLiveSummary(std::nullopt);
    m_host.setLiveOutline(std::nullopt);
    m_playback.pause();
    // A playback whose audio is still downloading must not start over the session.
    m_host.cancelPendingPlayback();
}

Recording LiveSessionModel::makeLiveRecording(const CreatedRealtimeSession &session) const
{
    Recording recording;
    recording.id = session.sessionId;
    // The owner is fixed here, at the start. The stop takes the upload's account from this field,
    // not from whoever is signed in by then.
    recording.ownerId = m_workspace.currentUserID().value_or(QStringLiteral("local-user"));
    recording.createdAt = m_platform.clock().now();
    recording.durationMs = 0;
    recording.localFileName = QFileInfo(LocalRecordingStore::audioFileURL(session.sessionId).toLocalFile()).fileName();
    recording.sourceLanguage = m_capture.sourceLanguage.get();
    recording.targetLanguages.assign(session.acceptedTargetLanguages.cbegin(), session.acceptedTargetLanguages.cend());
    recording.inputKind = m_capture.inputKind.get();
    recording.subject = m_capture.subject.get();
    // Where the server filed it, which may differ from what was asked.
    recording.courseSpaceId = session.courseSpaceId;
    recording.notebookId = session.notebookId;
    return recording;
}

void LiveSessionModel::stopOtherSessionAndStart()
{
    stopOtherSessionAndStart(captureStartBoundTo(*m_audio));
}

void LiveSessionModel::stopOtherSessionAndStart(CaptureStart startCapture)
{
    const std::optional<SessionConflict> &conflict = m_session.sessionConflict.get();
    if (!conflict || !conflict->activeSessionID() || m_books.sessionConflictResolution)
        return;
    // Copied, because the retries replace the stored conflict while the resolution is still
    // running.
    const QString activeSessionID = *conflict->activeSessionID();
    m_session.isResolvingSessionConflict.set(true);
    // Stored before the call below, since a QCoro task runs at once up to its first suspension,
    // and the handle marks a resolution as under way: it turns away a second one and keeps
    // abandonFailedStart from requesting the popup.
    m_books.sessionConflictResolution = TaskHandle::make();
    (void)resolveSessionConflict(m_books.sessionConflictResolution, activeSessionID, std::move(startCapture));
}

void LiveSessionModel::dismissSessionConflict()
{
    // The member is emptied before the cancel, so a resolution that wakes up because of it no
    // longer finds its own handle there and leaves the state alone.
    std::exchange(m_books.sessionConflictResolution, {}).cancel();
    m_session.isResolvingSessionConflict.set(false);
    m_session.sessionConflict.set(std::nullopt);
}

QCoro::Task<void> LiveSessionModel::resolveSessionConflict(TaskHandle handle, QString activeSessionID,
                                                         CaptureStart startCapture)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    try {
        co_await client.endSession(activeSessionID);
    } catch (const std::exception &error) {
        // The retries show whether the other session ended anyway.
        qCWarning(workbenchLog, "the other live session was not ended: %s", error.what());
    }
    if (!guard.alive())
        co_return;

    WorkbenchClock &clock = m_platform.clock();
    // Measured on the monotonic clock, which changes to the system time do not move. The window
    // opens only after the request to end the other session has returned.
    const auto deadline = clock.monotonicNow() + m_timings.sessionConflictRetryWindow;
    while (!handle.isCancelled()) {
        // The starter is copied for each attempt, not moved, since a later round needs it again.
        co_await startLiveSession(startCapture);
        if (!guard.alive() || handle.isCancelled())
            break;
        if (!m_books.lastStartRefusedForConflict) {
            m_session.sessionConflict.set(std::nullopt);
            break;
        }
        const std::chrono::milliseconds interval = m_timings.sessionConflictRetryInterval;
        // The conflict of the last refusal stays shown.
        if (clock.monotonicNow() + interval >= deadline)
            break;
        const bool slept = co_await clock.sleep(handle, interval);
        if (!guard.alive() || !slept)
            break;
    }
    if (!guard.alive())
        co_return;
    // A dismissal may have made way for a newer resolution, which is not this one's to end.
    if (m_books.sessionConflictResolution == handle) {
        m_books.sessionConflictResolution = {};
        m_session.isResolvingSessionConflict.set(false);
    }
}
