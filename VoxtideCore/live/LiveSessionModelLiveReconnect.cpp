// Carrying a live session through interruptions: pause and resume, a lost connection and
// its reconnect, a session that ended or whose capture failed, and the session clock.

#include "live/LiveSessionModel.h"

#include "api/SessionAPIClient.h"
#include "audio/AudioCaptureCoordinator.h"
#include "audio/CaptureErrorText.h"
#include "foundation/MainThreadRelay.h"
#include "model/APIClientError.h"
#include "realtime/RealtimeSessionController.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"
#include "workspace/WorkbenchTimings.h"

#include <algorithm>

namespace {

const QString giveUpMessage = QStringLiteral("The connection was lost for more than 2 hours. The recording was saved.");
const QString notResumableMessage
    = QStringLiteral("The translation session could not be resumed. The recording was saved.");

QString stoppedMessage(const QString &reason)
{
    return QStringLiteral("Translation stopped: ") + reason + QStringLiteral(". The recording was saved locally.");
}

quint64 timeoutNanoseconds(std::chrono::milliseconds duration)
{
    return quint64(std::max<qint64>(duration.count(), 0)) * 1'000'000;
}

} // namespace

void LiveSessionModel::handleCaptureError(const std::exception_ptr &error)
{
    if (!m_session.isRecording.get() || m_lifecycle.isStopping())
        return;
    const QString description = captureErrorDescription(error);
    qCWarning(workbenchLog, "capture failed during a session: %s", qUtf8Printable(description));
    (void)handleSessionEnded(QStringLiteral("Audio capture failed: ") + description);
}

void LiveSessionModel::subscribeToConnectionState()
{
    // The state at subscription is the controller's, not a change; a state published
    // twice in a row is one change. Each change is handled in an event-loop turn of its
    // own, and not at all once the model is gone.
    const std::shared_ptr<MainThreadRelay> relay = m_relay;
    connect(m_realtime.get(), &RealtimeSessionController::connectionStateChanged, this,
            [this, relay, previous = m_realtime->connectionState()](const RealtimeConnectionState &state) mutable {
                if (state == previous)
                    return;
                previous = state;
                relay->post([this, state] { (void)handleConnectionStateChange(state); });
            });
}

void LiveSessionModel::togglePause()
{
    if (!m_session.isRecording.get() || m_lifecycle.isStopping())
        return;
    // The control messages bracket the audio: no frame reaches the service after its pause
    // message or before its resume message.
    // Frames captured before the pause that have not reached the model yet still go ahead
    // of the pause message; so the messages take their turn behind them.
    if (m_session.isTranslationPaused.get()) {
        afterCapturedFrames([this] { m_realtime->resume(); });
        m_audio->resume();
    } else {
        m_audio->pause();
        afterCapturedFrames([this] { m_realtime->pause(); });
    }
    // A capture that could not restart stays paused, and the window says so.
    m_session.isTranslationPaused.set(m_audio->isPaused());
}

void LiveSessionModel::cancelReconnect()
{
    std::exchange(m_books.reconnectTask, {}).cancel();
    std::exchange(m_books.reconnectWait, {}).cancel();
    m_books.reconnectingSince = std::nullopt;
    m_session.isReconnecting.set(false);
}

QCoro::Task<void> LiveSessionModel::endLiveSessionAfterFailure(std::optional<QString> message)
{
    // Not cancelled: the stop below runs inside the reconnect task, whose own
    // cancelReconnect() then finds nothing to cancel.
    m_books.reconnectTask = {};
    const int starts = m_lifecycle.starts();
    const ResumeGuard guard = m_workspace.guard(this);
    co_await stopLiveSession();
    if (!guard.alive())
        co_return;
    // A newer session started while the stop ran must not show the old one's failure.
    if (m_lifecycle.starts() == starts && message)
        m_workspace.bannerSink().report(*message);
}

void LiveSessionModel::startClock()
{
    m_clock.clockTask.cancel();
    m_clock.clockTask = TaskHandle::make();
    (void)runClock(m_clock.clockTask);
}

QCoro::Task<void> LiveSessionModel::runClock(TaskHandle handle)
{
    const ResumeGuard guard = m_workspace.guard(this);
    for (;;) {
        if (handle.isCancelled())
            co_return;
        if (!co_await m_platform.clock().sleep(handle, std::chrono::milliseconds(100)))
            co_return;
        if (!guard.alive() || handle.isCancelled())
            co_return;
        const bool recording = m_session.isRecording.get();
        // Ends by itself once a stop has run to its end; while the stop runs, the clock
        // keeps the last value shown.
        if (!recording && !m_lifecycle.isStopping())
            co_return;
        if (!recording || m_lifecycle.isStopping())
            continue;
        // Whole seconds only: the views show seconds, and the media clock holds still while
        // capture is paused.
        const qint64 mediaMs = m_audio->mediaClockMs();
        if (mediaMs / 1000 != m_clock.elapsedMs.get() / 1000)
            m_clock.elapsedMs.set(mediaMs);
    }
}

QCoro::Task<void> LiveSessionModel::reconnectLoop(TaskHandle handle)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // However the loop ends, it is no longer the model's reconnect task (unless a newer
    // reconnect replaced it meanwhile).
    struct ForgetTaskOnExit
    {
        LiveSessionModel *model;
        ResumeGuard guard;
        TaskHandle handle;
        ~ForgetTaskOnExit()
        {
            if (guard.alive() && model->m_books.reconnectTask == handle)
                model->m_books.reconnectTask = {};
        }
    } forgetTask{this, guard, handle};

    if (handle.isCancelled() || !m_books.activeRecordingID)
        co_return;

    const auto &backoff = m_timings.reconnectBackoff;
    for (std::size_t attempt = 0;; ++attempt) {
        // A network return or a wake cancels this wait only: the attempt runs at once and
        // the count goes on.
        const std::chrono::seconds delay = backoff[std::min(attempt, backoff.size() - 1)];
        const TaskHandle wait = TaskHandle::make();
        m_books.reconnectWait = wait;
        (void)co_await m_platform.clock().sleep(wait, delay);
        if (!guard.alive())
            co_return;
        if (m_books.reconnectWait == wait)
            m_books.reconnectWait = {};
        if (handle.isCancelled())
            co_return;

        // Measured only after a wait, so the stop comes with the first attempt due two
        // hours or more after the loss.
        if (m_books.reconnectingSince
            && m_books.reconnectingSince->msecsTo(m_platform.clock().now())
                   >= std::chrono::milliseconds(m_timings.reconnectGiveUpInterval).count()) {
            co_await endLiveSessionAfterFailure(giveUpMessage);
            co_return;
        }
        if (!m_books.activeRecordingID)
            co_return;

        std::exception_ptr failure;
        const SessionAPIClient client = m_workspace.apiClient();
        CreatedRealtimeSession resumed;
        try {
            resumed = co_await client.resumeSession(*m_books.activeRecordingID);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard.alive())
            co_return;

        if (!failure) {
            if (handle.isCancelled())
                co_return;
            m_realtime->connect(RealtimeSessionConfiguration{resumed.sessionId, resumed.wsTicket, client.baseURL,
                                                             resumed.acceptedTargetLanguages, client.accessToken,
                                                             client.userID},
                                true);
            try {
                co_await m_realtime->waitUntilReady(timeoutNanoseconds(m_timings.liveSessionReadyTimeout));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!guard.alive())
                co_return;
        }

        if (handle.isCancelled())
            co_return;
        if (!failure) {
            // The new connection starts unpaused on the service's side.
            if (m_session.isTranslationPaused.get())
                m_realtime->pause();
            cancelReconnect();
            co_return;
        }

        // The server's answer decides first; then whether the service ended the session.
        std::optional<AccountRestriction> restriction;
        std::optional<int> status;
        QString description;
        try {
            std::rethrow_exception(failure);
        } catch (const APIClientError &error) {
            restriction = error.accountRestriction();
            status = error.statusCode();
            description = error.errorDescription();
        } catch (...) {
        }
        if (restriction) {
            // The restriction alert speaks for itself; no banner besides it.
            m_workspace.recordRestriction(*restriction);
            co_await endLiveSessionAfterFailure(std::nullopt);
            co_return;
        }
        if (status == 404) {
            co_await endLiveSessionAfterFailure(notResumableMessage);
            co_return;
        }
        if (status == 409 || status == 429) {
            co_await endLiveSessionAfterFailure(description);
            co_return;
        }

        if (m_realtime->connectionState().is(RealtimeConnectionState::Case::ended)) {
            const std::optional<QString> &lastError = m_realtime->lastError();
            std::optional<QString> message;
            if (!m_realtime->accountRefusalStatus() && lastError)
                message = stoppedMessage(*lastError);
            co_await endLiveSessionAfterFailure(message);
            co_return;
        }
        qCInfo(workbenchLog, "reconnect attempt %zu failed; trying again", attempt + 1);
    }
}

QCoro::Task<void> LiveSessionModel::handleSessionEnded(QString message)
{
    if (!m_session.isRecording.get() || m_lifecycle.isStopping())
        co_return;
    const int starts = m_lifecycle.starts();
    const ResumeGuard guard = m_workspace.guard(this);
    co_await stopLiveSession();
    if (!guard.alive())
        co_return;
    // A newer session started while the stop ran must not show the old one's failure.
    if (m_lifecycle.starts() == starts)
        m_workspace.bannerSink().report(stoppedMessage(message));
}

void LiveSessionModel::beginReconnect(QDateTime lostSince)
{
    if (m_books.reconnectTask || m_lifecycle.isStopping())
        return;
    m_books.reconnectingSince = std::move(lostSince);
    m_session.isReconnecting.set(true);
    m_books.reconnectTask = TaskHandle::make();
    (void)reconnectLoop(m_books.reconnectTask);
}

QCoro::Task<void> LiveSessionModel::handleConnectionStateChange(RealtimeConnectionState state)
{
    if (!m_session.isRecording.get() || m_lifecycle.isStopping() || m_realtime->isStopping())
        co_return;
    switch (state.state()) {
    case RealtimeConnectionState::Case::ended:
        // While reconnecting, the reconnect loop decides what an ended session means.
        if (m_session.isReconnecting.get())
            co_return;
        co_await handleSessionEnded(
            m_realtime->lastError().value_or(QStringLiteral("The realtime translation session ended unexpectedly")));
        co_return;
    case RealtimeConnectionState::Case::lost:
        beginReconnect(state.since());
        co_return;
    case RealtimeConnectionState::Case::idle:
    case RealtimeConnectionState::Case::connecting:
    case RealtimeConnectionState::Case::connected:
        co_return;
    }
}

void LiveSessionModel::cutReconnectWaitShort()
{
    m_books.reconnectWait.cancel();
}
