// Outgoing audio and control messages, the catch-up queue and its replay.
#include "realtime/RealtimeSessionController.h"

#include "realtime/RealtimeAudioFrameCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <iterator>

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
        sendCatchUpable(std::move(message), sequence, durationMs);
        return;
    }
    enqueueAudio(std::move(message), sequence, durationMs);
}

void RealtimeSessionController::sendCatchUpable(RealtimeSocketMessage message, std::optional<qint64> sequence,
                                                double durationMs)
{
    const RealtimeSocket::MessageId id = m_socket->send(message);
    m_outstanding.emplace(id, OutstandingSend{OutstandingSend::Kind::catchUpable,
                                              PendingMessage{0, std::move(message), sequence, durationMs},
                                              ++m_sendOrdinal});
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
    if (m_socket)
        sendCatchUpable(message, std::nullopt, 0);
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
    std::deque<SentMessage> failed = std::exchange(m_failedSends, {});
    std::deque<PendingMessage> head;
    for (SentMessage &sent : failed) {
        PendingMessage &message = sent.message;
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

// --- confirmation by the heartbeat ----------------------------------------------

void RealtimeSessionController::keepUnconfirmed(SentMessage sent)
{
    if (!m_keepsUnconfirmed || sent.ordinal <= m_confirmedOrdinal)
        return;
    m_unconfirmedAudioMs += sent.message.durationMs;
    m_unconfirmed.push_back(std::move(sent));
    // The catch-up queue could not take more back; pongs come long before this.
    while (m_unconfirmedAudioMs > catchUpCapMs) {
        m_unconfirmedAudioMs -= m_unconfirmed.front().message.durationMs;
        m_unconfirmed.pop_front();
    }
}

void RealtimeSessionController::confirmSends(RealtimeSocket::MessageId pingId)
{
    const auto answered = std::find_if(m_pendingPings.begin(), m_pendingPings.end(),
                                       [pingId](const PendingPing &ping) { return ping.id == pingId; });
    if (answered == m_pendingPings.end())
        return;
    // Pongs come in the order of their pings: earlier ones are answered too.
    m_confirmedOrdinal = std::max(m_confirmedOrdinal, answered->confirmsUpTo);
    m_pendingPings.erase(m_pendingPings.begin(), std::next(answered));
    while (!m_unconfirmed.empty() && m_unconfirmed.front().ordinal <= m_confirmedOrdinal) {
        m_unconfirmedAudioMs -= m_unconfirmed.front().message.durationMs;
        m_unconfirmed.pop_front();
    }
    if (m_unconfirmed.empty())
        m_unconfirmedAudioMs = 0;
}

void RealtimeSessionController::takeBackUnconfirmed()
{
    // The peer stopped reading at some point after the last answered ping: what left since
    // may never have arrived. Its sends that failed are part of the same stretch.
    if (!m_pongMissed || m_unconfirmed.empty())
        return;
    std::deque<SentMessage> stretch;
    std::merge(std::make_move_iterator(m_unconfirmed.begin()), std::make_move_iterator(m_unconfirmed.end()),
               std::make_move_iterator(m_failedSends.begin()), std::make_move_iterator(m_failedSends.end()),
               std::back_inserter(stretch),
               [](const SentMessage &a, const SentMessage &b) { return a.ordinal < b.ordinal; });
    m_failedSends = std::move(stretch);
    m_unconfirmed.clear();
    m_unconfirmedAudioMs = 0;
}

void RealtimeSessionController::forgetUnconfirmed()
{
    m_unconfirmed.clear();
    m_unconfirmedAudioMs = 0;
    m_keepsUnconfirmed = false;
    m_confirmedOrdinal = m_sendOrdinal;
    m_pendingPings.clear();
    m_pongMissed = false;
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
    m_replay->headOrdinal = ++m_sendOrdinal;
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
        keepUnconfirmed(SentMessage{run.headOrdinal, std::move(m_catchUp.front())});
        m_catchUp.pop_front();
    }
    if (run.headDurationMs > 0) {
        const double pauseMs = run.headDurationMs / m_catchUpPaceDivisor;
        m_replayPause.start(int(std::lround(pauseMs)));
        return;
    }
    replayNext();
}
