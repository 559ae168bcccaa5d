/*
 * Keeps what the code under test asks for and turns the test's orders into the socket's signals.
 * Sends and pings draw ids from one counter, and that shared order is what lets a failure report
 * both kinds in the order they were issued. Results the fake produces on its own go through the
 * event loop, while finishNextSend, answerPings, receiveText, receiveBinary and fail emit inside
 * the test's call. Once m_failed is set it stays set: incoming messages are dropped and new sends
 * and pings end with an error.
 */
#include "realtime/FakeRealtimeSocket.h"

FakeRealtimeSocket::FakeRealtimeSocket(QObject *parent)
    : RealtimeSocket(parent)
{
}

void FakeRealtimeSocket::open(const QNetworkRequest &request)
{
    // Only the latest request is kept, and no signal reports a connection.
    m_request = request;
}

RealtimeSocket::MessageId FakeRealtimeSocket::send(const RealtimeSocketMessage &message)
{
    const MessageId id = ++m_lastId;
    m_sent.push_back({id, message, false});
    if (m_failed) {
        // Marked finished at once, so that a reportFailure still queued by failLater does not
        // report this send a second time.
        m_sent.back().finished = true;
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT sendFinished(id, QStringLiteral("Socket is not connected")); },
            Qt::QueuedConnection);
    } else if (m_automatic) {
        // The queued call finishes the oldest unfinished send, not necessarily this one. One call
        // is queued per send, so with sends 1 and 2 the first call ends 1 and the second ends 2.
        QMetaObject::invokeMethod(this, [this] { finishNextSend(); }, Qt::QueuedConnection);
    }
    return id;
}

RealtimeSocket::MessageId FakeRealtimeSocket::sendPing()
{
    const MessageId id = ++m_lastId;
    m_pings.push_back(id);
    if (m_failed) {
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT pingFinished(id, QStringLiteral("Socket is not connected")); },
            Qt::QueuedConnection);
    } else {
        m_unansweredPings.push_back(id);
        if (m_answerPings)
            QMetaObject::invokeMethod(this, [this] { answerPings(); }, Qt::QueuedConnection);
    }
    // Emitted after the ping is recorded, so a slot that looks at pings() already finds it. It is
    // emitted for a ping on a failed socket too.
    Q_EMIT pinged(id);
    return id;
}

void FakeRealtimeSocket::cancel(quint16 closeCode)
{
    // Cancelling only notes the code: unfinished sends and pings stay open until the test ends
    // them.
    m_cancelCodes.append(closeCode);
}

QList<QByteArray> FakeRealtimeSocket::sentTexts() const
{
    QList<QByteArray> texts;
    for (const Sent &sent : m_sent) {
        if (sent.message.kind == RealtimeSocketMessage::Kind::text)
            texts.append(sent.message.data);
    }
    return texts;
}

QList<QByteArray> FakeRealtimeSocket::sentBinaries() const
{
    QList<QByteArray> binaries;
    for (const Sent &sent : m_sent) {
        if (sent.message.kind == RealtimeSocketMessage::Kind::binary)
            binaries.append(sent.message.data);
    }
    return binaries;
}

bool FakeRealtimeSocket::finishNextSend(std::optional<QString> error)
{
    for (Sent &sent : m_sent) {
        if (!sent.finished) {
            sent.finished = true;
            Q_EMIT sendFinished(sent.id, error);
            // Returning right after the signal keeps the loop off m_sent, which a slot may have
            // grown by calling send().
            return true;
        }
    }
    return false;
}

void FakeRealtimeSocket::receiveText(const QByteArray &utf8)
{
    if (!m_failed)
        Q_EMIT textMessageReceived(utf8);
}

void FakeRealtimeSocket::receiveBinary(const QByteArray &data)
{
    if (!m_failed)
        Q_EMIT binaryMessageReceived(data);
}

void FakeRealtimeSocket::answerPings()
{
    // The list is emptied before the first signal, so a ping sent from a slot waits for the next
    // answer instead of changing the list being walked.
    const std::vector<MessageId> answered = std::exchange(m_unansweredPings, {});
    for (const MessageId id : answered)
        Q_EMIT pingFinished(id, std::nullopt);
}

void FakeRealtimeSocket::failLater(const RealtimeSocketFailure &failure)
{
    if (m_failed)
        return;
    m_failed = true;
    QMetaObject::invokeMethod(this, [this, failure] { reportFailure(failure); }, Qt::QueuedConnection);
}

void FakeRealtimeSocket::fail(const RealtimeSocketFailure &failure)
{
    if (m_failed)
        return;
    // Set before anything is emitted, so a slot that sends again gets the error path and a nested
    // fail() does nothing.
    m_failed = true;
    reportFailure(failure);
}

void FakeRealtimeSocket::reportFailure(const RealtimeSocketFailure &failure)
{
    // Everything unfinished is collected before the first signal, because a slot may call send()
    // and reallocate m_sent. The flag tells a ping (true) from a send (false).
    std::vector<std::pair<MessageId, bool>> unfinished;
    for (Sent &sent : m_sent) {
        if (!sent.finished) {
            sent.finished = true;
            unfinished.emplace_back(sent.id, false);
        }
    }
    for (const MessageId id : std::exchange(m_unansweredPings, {}))
        unfinished.emplace_back(id, true);
    // Sorting by id restores the order of issue across both kinds: send 1, ping 2 and send 3 are
    // reported as 1, 2, 3, though the ping was collected last.
    std::sort(unfinished.begin(), unfinished.end());
    const QPointer<FakeRealtimeSocket> self(this);
    for (const auto &[id, ping] : unfinished) {
        if (ping)
            Q_EMIT pingFinished(id, failure.description);
        else
            Q_EMIT sendFinished(id, failure.description);
        // A slot may delete the socket; then neither the remaining reports nor failed may be
        // emitted.
        if (!self)
            return;
    }
    Q_EMIT failed(failure);
}

RealtimeSocketFactory FakeRealtimeSocketFactory::factory()
{
    // The function captures the factory itself, which must outlive it. m_automatic is read when a
    // socket is made, so a later change also reaches functions handed out before.
    return [this]() -> std::unique_ptr<RealtimeSocket> {
        auto socket = std::make_unique<FakeRealtimeSocket>();
        socket->setFinishSendsAutomatically(m_automatic);
        m_sockets.append(socket.get());
        return socket;
    };
}

FakeRealtimeSocket *FakeRealtimeSocketFactory::last() const
{
    // Null both when no socket was made and when the newest was deleted; it does not fall back to
    // an older one.
    return m_sockets.isEmpty() ? nullptr : m_sockets.back().data();
}
