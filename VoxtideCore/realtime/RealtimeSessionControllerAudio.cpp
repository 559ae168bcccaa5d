// Outgoing audio and control messages, the catch-up queue and its replay.
#include "realtime/RealtimeSessionController.h"

#include "realtime/RealtimeAudioFrameCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

void RealtimeSessionController::pause()
{
    sendControl(QStringLiteral("pause"));
}

void RealtimeSessionController::resume()
{
    sendControl(QStringLiteral("resume"));
}

bool RealtimeSessionController::isInQueueMode() const
{
    // Lost and not ready again, or ready while a replay still drains the queue: new
    // messages go behind the old ones.
    return m_lostSince.has_value() || (m_isConnected && !m_catchUp.empty());
}

void RealtimeSessionController::sendAudio(qint64 sequence, qint64 presentationTimeMs, const QByteArray &pcm)
{
    const bool queueMode = isInQueueMode();
    if (!m_isConnected && !queueMode)
        return;

    QByteArray frame;
    try {
        frame = RealtimeAudioFrameCodec::encode(sequence, presentationTimeMs, pcm);
    } catch (const RealtimeAudioFrameError &error) {
        setLastError(error.description());
        return;
    }
    const double durationMs = double(pcm.size()) / pcmBytesPerMs;
    RealtimeSocketMessage message = RealtimeSocketMessage::binary(std::move(frame));

    if (!queueMode && m_socket) {
        const RealtimeSocket::MessageId id = m_socket->send(message);
        m_outstanding.emplace(id, OutstandingSend{OutstandingSend::Kind::catchUpable,
                                                  PendingMessage{0, std::move(message), sequence, durationMs}});
        return;
    }
    enqueueAudio(std::move(message), sequence, durationMs);
}

void RealtimeSessionController::enqueueAudio(RealtimeSocketMessage frame, std::optional<qint64> sequence,
                                             double durationMs)
{
    if (m_catchUpAudioMs + durationMs <= catchUpCapMs) {
        m_catchUpAudioMs += durationMs;
        enqueueCatchUp(std::move(frame), sequence, durationMs);
    } else {
        m_droppedCatchUpMs += durationMs;
    }
}

void RealtimeSessionController::sendControl(const QString &type)
{
    const RealtimeSocketMessage message = RealtimeSocketMessage::text(
        QJsonDocument(QJsonObject{{QStringLiteral("type"), type}}).toJson(QJsonDocument::Compact));
    if (isInQueueMode()) {
        // Never refused by the cap, and no audio to count.
        enqueueCatchUp(message, std::nullopt, 0);
        return;
    }
    if (!m_socket)
        return;
    const RealtimeSocket::MessageId id = m_socket->send(message);
    m_outstanding.emplace(id, OutstandingSend{OutstandingSend::Kind::catchUpable,
                                              PendingMessage{0, message, std::nullopt, 0}});
}

void RealtimeSessionController::enqueueCatchUp(RealtimeSocketMessage message, std::optional<qint64> sequence,
                                               double durationMs)
{
    ++m_nextPendingID;
    m_catchUp.push_back(PendingMessage{m_nextPendingID, std::move(message), sequence, durationMs});
}

void RealtimeSessionController::requeueFailedSends()
{
    // Sent directly and failed before leaving, these were produced before anything in the
    // queue: they go to its head, oldest first, under the same cap as any queued audio.
    std::deque<PendingMessage> failed = std::exchange(m_failedSends, {});
    std::deque<PendingMessage> head;
    for (PendingMessage &message : failed) {
        if (message.durationMs > 0) {
            if (m_catchUpAudioMs + message.durationMs > catchUpCapMs) {
                m_droppedCatchUpMs += message.durationMs;
                continue;
            }
            m_catchUpAudioMs += message.durationMs;
        }
        message.id = ++m_nextPendingID;
        head.push_back(std::move(message));
    }
    m_catchUp.insert(m_catchUp.begin(), std::make_move_iterator(head.begin()), std::make_move_iterator(head.end()));
}

// --- replay ---------------------------------------------------------------------

void RealtimeSessionController::startReplay()
{
    cancelReplay();
    m_replay = ReplayRun{m_socket, std::nullopt, 0, 0};
    replayNext();
}

void RealtimeSessionController::cancelReplay()
{
    m_replay.reset();
    m_replayPause.stop();
}

void RealtimeSessionController::replayNext()
{
    if (!m_replay)
        return;
    if (m_catchUp.empty() || m_socket != m_replay->socket || !m_socket || !m_isConnected) {
        m_replay.reset();
        return;
    }
    // The head stays queued until its send has finished; one message in flight at a time.
    const PendingMessage &head = m_catchUp.front();
    m_replay->headId = head.id;
    m_replay->headDurationMs = head.durationMs;
    m_replay->inFlight = m_socket->send(head.message);
}

void RealtimeSessionController::onReplaySendFinished(const std::optional<QString> &error)
{
    ReplayRun &run = *m_replay;
    run.inFlight.reset();
    if (error) {
        // The message stays at the head for the replay after the next "session.ready".
        if (m_socket == run.socket && !m_intentionallyClosed)
            m_socket->cancel(goingAwayCloseCode);
        m_replay.reset();
        return;
    }
    // A queue emptied meanwhile (by a stop) is left as it is.
    if (!m_catchUp.empty() && m_catchUp.front().id == run.headId) {
        m_catchUpAudioMs -= m_catchUp.front().durationMs;
        m_catchUp.pop_front();
    }
    if (run.headDurationMs > 0) {
        const double pauseMs = run.headDurationMs / m_catchUpPaceDivisor;
        m_replayPause.start(int(std::lround(pauseMs)));
        return;
    }
    replayNext();
}
