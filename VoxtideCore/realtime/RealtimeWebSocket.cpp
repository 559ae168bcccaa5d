/*
 * Runs one websocket connection over TCP or TLS, doing the upgrade and the framing itself. open()
 * starts connecting, startUpgrade() sends the request once the transport is up, and
 * readAvailable() checks the answer, flushes what waited in m_beforeOpen and then passes bytes to
 * readFrames(). m_stage only moves forward and decides what each entry point does, so an object
 * serves a single connection. Sends and pings take their ids from one counter and wait in queues
 * until written bytes, a pong or finish() resolves them. An ending is reported by finish(), either
 * directly or after startClosing() has sent a close frame.
 */
#include "realtime/RealtimeWebSocket.h"

#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>

namespace {

using WebSocketProtocol::Opcode;

constexpr quint16 protocolErrorCode = 1002;
constexpr quint16 invalidDataCode = 1007;
constexpr quint16 messageTooBigCode = 1009;
// Also the answer to a server close frame that carried no code.
constexpr quint16 normalClosureCode = 1000;
// Applies when the request's transfer timeout is zero or negative.
constexpr int defaultUpgradeTimeoutMs = 60'000;

// An ending without an HTTP status; only an answer other than 101 fills that in.
RealtimeSocketFailure failure(QString description)
{
    return RealtimeSocketFailure{std::move(description), std::nullopt};
}

RealtimeSocketFailure cancelled()
{
    return failure(QStringLiteral("The connection to the translation service was closed."));
}

// The id travels as eight big-endian bytes, so the echoed pong tells finishPings() which ping it
// answers. Id 1 becomes seven zero bytes and a 1.
QByteArray pingPayload(RealtimeSocket::MessageId id)
{
    QByteArray payload(8, Qt::Uninitialized);
    qToBigEndian<quint64>(id, payload.data());
    return payload;
}

// Drawn anew for each frame: a websocket client must mask every frame it sends, each with a new
// key.
quint32 maskKey()
{
    return QRandomGenerator::global()->generate();
}

} // namespace

RealtimeWebSocket::RealtimeWebSocket(QObject *parent)
    : RealtimeSocket(parent)
{
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, this, [this] {
        // When the close grace runs out, the ending already recorded is reported instead of a
        // timeout.
        if (m_stage == Stage::closing)
            finish(m_pendingFailure.value_or(cancelled()));
        else
            finish(failure(QStringLiteral("The connection to the translation service timed out.")));
    });
}

RealtimeWebSocket::~RealtimeWebSocket()
{
    if (m_tcp) {
        // Signals are cut first, because abort() can emit disconnected at once and its handler
        // would call finish() on an object being destroyed. Unfinished sends and pings are not
        // reported here.
        m_tcp->disconnect(this);
        m_tcp->abort();
    }
}

void RealtimeWebSocket::open(const QNetworkRequest &request)
{
    // A second call is ignored even after the connection has ended, since the stage never returns
    // to idle.
    if (m_stage != Stage::idle)
        return;
    m_stage = Stage::connecting;
    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    if (scheme != u"ws" && scheme != u"wss") {
        finish(failure(QStringLiteral("The translation service address is not a websocket address.")));
        return;
    }

    WebSocketProtocol::HeaderList headers;
    for (const QByteArray &name : request.rawHeaderList())
        headers.append({name, request.rawHeader(name)});
    // Kept to check the answer, as the server may choose only from this list. "a, b" gives the
    // entries a and b; a missing header gives none.
    for (const QByteArray &protocol : request.rawHeader("Sec-WebSocket-Protocol").split(',')) {
        if (!protocol.trimmed().isEmpty())
            m_offeredSubprotocols.append(protocol.trimmed());
    }
    // Needed again when the answer arrives, whose accept value is derived from it.
    m_key = WebSocketProtocol::makeKey();
    const auto upgrade = WebSocketProtocol::upgradeRequest(url, m_key, headers);
    if (!upgrade) {
        finish(failure(QStringLiteral("The connection request to the translation service is invalid.")));
        return;
    }
    m_upgradeRequest = *upgrade;

    const bool secure = scheme == u"wss";
    if (secure && !QSslSocket::supportsSsl()) {
        finish(failure(QStringLiteral("Secure connections are not available on this computer.")));
        return;
    }
    QTcpSocket *tcp = secure ? new QSslSocket(this) : new QTcpSocket(this);
    m_tcp = tcp;
    // For wss the request has to wait for the TLS handshake; connected comes before it and would
    // be too early.
    if (secure) {
        QObject::connect(static_cast<QSslSocket *>(tcp), &QSslSocket::encrypted, this,
                         &RealtimeWebSocket::startUpgrade);
    } else {
        QObject::connect(tcp, &QTcpSocket::connected, this, &RealtimeWebSocket::startUpgrade);
    }
    QObject::connect(tcp, &QTcpSocket::readyRead, this, &RealtimeWebSocket::readAvailable);
    QObject::connect(tcp, &QTcpSocket::bytesWritten, this, &RealtimeWebSocket::onBytesWritten);
    // An error is often followed by disconnected, so both handlers may run for one ending;
    // finish() keeps the first.
    QObject::connect(tcp, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (readRefusalBeforeEnd())
            return;
        // A close already under way ends with its recorded reason, even if the server cuts the
        // connection with an error.
        if (m_stage == Stage::closing) {
            finish(m_pendingFailure.value_or(cancelled()));
        } else if (m_stage == Stage::open && error == QAbstractSocket::RemoteHostClosedError) {
            finish(failure(QStringLiteral("The connection to the translation service was lost.")));
        } else if (m_tcp) {
            finish(failure(m_tcp->errorString()));
        }
    });
    QObject::connect(tcp, &QTcpSocket::disconnected, this, [this] {
        if (readRefusalBeforeEnd())
            return;
        // After startClosing() a disconnect is the expected end, so it reports the stored reason;
        // in an earlier stage it means the connection was lost.
        finish(m_stage == Stage::closing
                   ? m_pendingFailure.value_or(cancelled())
                   : failure(QStringLiteral("The connection to the translation service was lost.")));
    });

    // One deadline spans the name lookup, TCP, TLS and the upgrade's answer. It is stopped only
    // when the upgrade succeeds or the connection finishes.
    const int timeout = request.transferTimeout() > 0 ? request.transferTimeout() : defaultUpgradeTimeoutMs;
    m_deadline.start(timeout);
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (secure)
        static_cast<QSslSocket *>(tcp)->connectToHostEncrypted(url.host(), port);
    else
        tcp->connectToHost(url.host(), port);
}

void RealtimeWebSocket::startUpgrade()
{
    if (m_stage != Stage::connecting || !m_tcp)
        return;
    // Audio goes out in small messages, one replayed message at a time: Nagle's algorithm
    // would hold each behind the delayed acknowledgement of the one before.
    m_tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_stage = Stage::upgrading;
    m_tcp->write(m_upgradeRequest);
    // The request counts as well, because bytesWritten reports its bytes too. Left out, the end
    // offsets of later frames would be too low and sends would be reported as finished too early.
    m_bytesQueued += m_upgradeRequest.size();
}

void RealtimeWebSocket::readAvailable()
{
    if (!m_tcp)
        return;
    if (m_stage == Stage::upgrading) {
        // The answer may arrive in pieces, so they are collected and the head is parsed from its
        // start each time until it is complete.
        m_responseHead += m_tcp->readAll();
        const WebSocketProtocol::ResponseParse parse = WebSocketProtocol::parseResponseHead(m_responseHead);
        if (parse.status == WebSocketProtocol::ResponseParse::Status::incomplete)
            return;
        if (parse.status == WebSocketProtocol::ResponseParse::Status::invalid) {
            finish(failure(QStringLiteral("The translation service gave an answer this app cannot read.")));
            return;
        }
        // The status is passed on as a number besides the text: a 401 gives "HTTP 401" in the
        // description and 401 in the field.
        if (parse.head.status != 101) {
            finish(RealtimeSocketFailure{
                QStringLiteral("The translation service refused the connection (HTTP %1).").arg(parse.head.status),
                parse.head.status});
            return;
        }
        if (WebSocketProtocol::upgradeProblem(parse.head, m_key, m_offeredSubprotocols)) {
            finish(failure(QStringLiteral("The translation service gave an answer this app cannot read.")));
            return;
        }
        // Frames may arrive together with the answer. With a head of 150 bytes and 170 bytes
        // collected, the last 20 belong to the frame reader.
        const QByteArray rest = m_responseHead.sliced(parse.head.length);
        m_responseHead.clear();
        m_upgradeRequest.clear();
        m_stage = Stage::open;
        m_deadline.stop();
        // Queued messages leave in the order of their calls, and before readFrames() can emit a
        // signal whose receiver sends more. Each gets its end offset only now, when write() hands
        // it to the socket. It is popped afterwards because write() takes it by reference.
        while (!m_beforeOpen.empty()) {
            write(m_beforeOpen.front());
            m_beforeOpen.pop_front();
        }
        readFrames(rest);
        return;
    }
    if (m_stage == Stage::open || m_stage == Stage::closing)
        readFrames(m_tcp->readAll());
}

// Both ending handlers call this first. If the buffered answer turns out to be a valid 101, the
// stage moves on instead of finishing, false is returned unless something else finished it, and
// the handler reports its own ending.
bool RealtimeWebSocket::readRefusalBeforeEnd()
{
    // A server that refuses the upgrade may close right after its answer; the answer is
    // still buffered and says more than the closed connection does.
    if (m_stage == Stage::upgrading && m_tcp && m_tcp->bytesAvailable() > 0)
        readAvailable();
    return m_stage == Stage::finished;
}

// Acts on each complete message or control frame the reader can produce and leaves a partial one
// in m_reader for the next call.
void RealtimeWebSocket::readFrames(QByteArrayView bytes)
{
    using Result = WebSocketProtocol::FrameReader::Result;
    using Kind = WebSocketProtocol::Incoming::Kind;
    m_reader.append(bytes);
    // A receiver may delete this object or cancel the connection from inside a signal, so the loop
    // checks both the pointer and the stage before it touches m_reader again.
    const QPointer<RealtimeWebSocket> self(this);
    WebSocketProtocol::Incoming incoming;
    while (self && (m_stage == Stage::open || m_stage == Stage::closing)) {
        switch (m_reader.next(incoming)) {
        case Result::needMore:
            return;
        // The reader's errors are final: later bytes give the same result again, and
        // failConnection() then does nothing because the close frame is already out.
        case Result::protocolError:
            failConnection(protocolErrorCode,
                           QStringLiteral("The translation service sent a message this app cannot read."));
            return;
        case Result::messageTooBig:
            failConnection(messageTooBigCode,
                           QStringLiteral("The translation service sent a message that is too large."));
            return;
        case Result::invalidText:
            failConnection(invalidDataCode,
                           QStringLiteral("The translation service sent text that is not valid UTF-8."));
            return;
        case Result::incoming:
            break;
        }
        switch (incoming.kind) {
        case Kind::text:
            // While closing, messages are still read so that the frames behind them are reached,
            // but they are not delivered.
            if (m_stage == Stage::open)
                Q_EMIT textMessageReceived(incoming.payload);
            break;
        case Kind::binary:
            if (m_stage == Stage::open)
                Q_EMIT binaryMessageReceived(incoming.payload);
            break;
        case Kind::ping:
            // A pong has to echo the ping's payload. While closing, writeControl() drops it.
            writeControl(Opcode::pong, incoming.payload);
            break;
        case Kind::pong:
            finishPings(incoming.payload);
            break;
        case Kind::close:
            // The server answered our close: the disconnect already asked for ends the
            // connection once our frames have left.
            if (m_stage == Stage::closing)
                return;
            // Recorded before startClosing(), because the disconnect and deadline handlers report
            // whatever is stored here.
            m_pendingFailure = failure(incoming.closeCode
                                           ? QStringLiteral("The translation service closed the connection (code %1).")
                                                 .arg(*incoming.closeCode)
                                           : QStringLiteral("The translation service closed the connection."));
            // The server's own code is sent back: 1001 is answered with 1001.
            startClosing(incoming.closeCode.value_or(normalClosureCode));
            return;
        }
    }
}

// Compares the running total with the end offset of each waiting send. After a request of 300
// bytes and frames of 50 and 80, the offsets are 350 and 430, so a total of 400 finishes only the
// first. Offsets ascend, so the loop can stop at the first that is not reached.
void RealtimeWebSocket::onBytesWritten(qint64 count)
{
    m_bytesWritten += count;
    const QPointer<RealtimeWebSocket> self(this);
    while (!m_unwritten.empty() && m_unwritten.front().endOffset <= m_bytesWritten) {
        const MessageId id = m_unwritten.front().id;
        // Removed before the signal, so that a receiver that brings about finish() does not get
        // the same id reported a second time.
        m_unwritten.pop_front();
        Q_EMIT sendFinished(id, std::nullopt);
        if (!self || m_stage == Stage::finished)
            return;
    }
}

// The returned id is later reported once through sendFinished. The frame is built right away even
// when it has to wait for the connection to open.
RealtimeSocket::MessageId RealtimeWebSocket::send(const RealtimeSocketMessage &message)
{
    const MessageId id = ++m_lastId;
    const Opcode opcode = message.kind == RealtimeSocketMessage::Kind::text ? Opcode::text : Opcode::binary;
    switch (m_stage) {
    case Stage::idle:
    case Stage::connecting:
    case Stage::upgrading:
        m_beforeOpen.push_back({id, WebSocketProtocol::clientFrame(opcode, message.data, maskKey()), false});
        break;
    case Stage::open:
        write({id, WebSocketProtocol::clientFrame(opcode, message.data, maskKey()), false});
        break;
    case Stage::closing:
        // No frame may follow the close frame, so the id only waits for finish(), which reports it
        // with the reason the connection ended.
        m_failedWhileClosing.push_back(id);
        break;
    case Stage::finished:
        // finish() has already run and will not pick this id up, so it fails here. The call is
        // queued so that the caller has the id before the signal comes.
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT sendFinished(id, QStringLiteral("The translation service is not connected.")); },
            Qt::QueuedConnection);
        break;
    }
    return id;
}

RealtimeSocket::MessageId RealtimeWebSocket::sendPing()
{
    // Messages and pings share the counter, which lets finish() restore the order of the calls
    // across both.
    const MessageId id = ++m_lastId;
    switch (m_stage) {
    case Stage::idle:
    case Stage::connecting:
    case Stage::upgrading:
        m_beforeOpen.push_back({id, WebSocketProtocol::clientFrame(Opcode::ping, pingPayload(id), maskKey()), true});
        break;
    case Stage::open:
        write({id, WebSocketProtocol::clientFrame(Opcode::ping, pingPayload(id), maskKey()), true});
        break;
    case Stage::closing:
        // This ping is not sent. It waits behind those that were, so a pong for an earlier one
        // stops before it and finish() fails it.
        m_pingsAwaitingPong.push_back(id);
        break;
    case Stage::finished:
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT pingFinished(id, QStringLiteral("The translation service is not connected.")); },
            Qt::QueuedConnection);
        break;
    }
    return id;
}

void RealtimeWebSocket::cancel(quint16 closeCode)
{
    switch (m_stage) {
    case Stage::idle:
    case Stage::connecting:
    case Stage::upgrading:
        // There is no open websocket to close yet, so the code goes unused and the connection is
        // cut at once.
        finish(cancelled());
        break;
    case Stage::open:
        m_pendingFailure = cancelled();
        startClosing(closeCode);
        break;
    // An ending is already decided and keeps its reason.
    case Stage::closing:
    case Stage::finished:
        break;
    }
}

// Needs the open stage, in which m_tcp is set. A ping is finished by its pong and not by its
// offset, yet its bytes count towards the offsets of the sends after it.
void RealtimeWebSocket::write(const Outgoing &outgoing)
{
    m_tcp->write(outgoing.frame);
    m_bytesQueued += outgoing.frame.size();
    if (outgoing.ping)
        m_pingsAwaitingPong.push_back(outgoing.id);
    else
        m_unwritten.push_back({outgoing.id, m_bytesQueued});
}

void RealtimeWebSocket::writeControl(Opcode opcode, const QByteArray &payload)
{
    // Nothing may follow our close frame.
    if (!m_tcp || m_closeFrameSent)
        return;
    const QByteArray frame = WebSocketProtocol::clientFrame(opcode, payload, maskKey());
    m_tcp->write(frame);
    // Nobody waits for this frame, but its bytes must be counted or later sends would finish
    // early.
    m_bytesQueued += frame.size();
}

void RealtimeWebSocket::finishPings(const QByteArray &pongPayload)
{
    // Our pings carry exactly eight bytes. A server may also send pongs nobody asked for, and
    // these are ignored.
    if (pongPayload.size() != 8)
        return;
    const MessageId answered = qFromBigEndian<quint64>(pongPayload.constData());
    // Without this check an unknown id would never match in the loop below, and every waiting ping
    // would be finished.
    if (std::find(m_pingsAwaitingPong.begin(), m_pingsAwaitingPong.end(), answered) == m_pingsAwaitingPong.end())
        return;
    // A pong answers the ping it echoes and every one before it.
    const QPointer<RealtimeWebSocket> self(this);
    // With 3, 5 and 8 waiting, a pong for 5 finishes 3 and 5 and leaves 8.
    while (!m_pingsAwaitingPong.empty()) {
        const MessageId id = m_pingsAwaitingPong.front();
        m_pingsAwaitingPong.pop_front();
        Q_EMIT pingFinished(id, std::nullopt);
        if (!self || m_stage == Stage::finished || id == answered)
            return;
    }
}

void RealtimeWebSocket::failConnection(quint16 closeCode, QString description)
{
    // Once our close frame is out nothing more is said, whatever else the server sends.
    if (m_closeFrameSent)
        return;
    m_pendingFailure = failure(std::move(description));
    startClosing(closeCode);
}

void RealtimeWebSocket::startClosing(quint16 closeCode)
{
    // Has to come before the flag is set, since writeControl() writes nothing after that.
    writeControl(Opcode::close, WebSocketProtocol::closePayload(closeCode));
    m_closeFrameSent = true;
    // Set before disconnectFromHost(), which may emit disconnected immediately; the handler must
    // already see the closing stage to report the stored reason.
    m_stage = Stage::closing;
    m_deadline.start(closeGraceMs);
    // Whatever is still buffered goes out first, then the connection ends.
    if (m_tcp)
        m_tcp->disconnectFromHost();
}

void RealtimeWebSocket::finish(RealtimeSocketFailure endFailure)
{
    // Several causes can arrive for one ending, such as an error and then a disconnect. The first
    // decides what is reported.
    if (m_stage == Stage::finished)
        return;
    m_stage = Stage::finished;
    m_deadline.stop();

    std::vector<std::pair<MessageId, bool>> unfinished; // id, is a ping
    for (const Outgoing &outgoing : m_beforeOpen)
        unfinished.emplace_back(outgoing.id, outgoing.ping);
    for (const Unwritten &unwritten : m_unwritten)
        unfinished.emplace_back(unwritten.id, false);
    for (const MessageId id : m_pingsAwaitingPong)
        unfinished.emplace_back(id, true);
    for (const MessageId id : m_failedWhileClosing)
        unfinished.emplace_back(id, false);
    // Ids are unique, so sorting the pairs gives the order of the calls: sends 1 and 4 and ping 2
    // are reported as 1, 2, 4.
    std::sort(unfinished.begin(), unfinished.end());
    m_beforeOpen.clear();
    m_unwritten.clear();
    m_pingsAwaitingPong.clear();
    m_failedWhileClosing.clear();

    if (m_tcp) {
        // Nothing buffered may reach the server after its send was reported failed.
        QTcpSocket *tcp = m_tcp;
        tcp->disconnect(this);
        tcp->abort();
        // Deleted later because this may be running inside one of the socket's own signals.
        tcp->deleteLater();
        m_tcp.clear();
    }

    // The list moves into the queued call. A send made before that call runs sees the finished
    // stage and queues its own failure behind it.
    QMetaObject::invokeMethod(
        this,
        [this, unfinished = std::move(unfinished), endFailure = std::move(endFailure)] {
            // Qt drops the queued call if this object is deleted first; the pointer covers a
            // receiver that deletes it halfway through.
            const QPointer<RealtimeWebSocket> self(this);
            for (const auto &[id, ping] : unfinished) {
                if (ping)
                    Q_EMIT pingFinished(id, endFailure.description);
                else
                    Q_EMIT sendFinished(id, endFailure.description);
                if (!self)
                    return;
            }
            // Comes last, after the ids collected above have had their results.
            Q_EMIT failed(endFailure);
        },
        Qt::QueuedConnection);
}
