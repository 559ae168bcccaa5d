/*
 * Plays the server's side of live sessions over websockets. takeUpgrade checks an upgrade request,
 * spends its ticket and hands the socket to a QWebSocketServer; adoptPendingConnections then finds
 * the finished websocket by its peer port and wraps it in a RealtimeConnection. A connection waits
 * for the start message, announces session.ready, and from then on reads audio frames, records
 * them and sends the events that RealtimeSpeech gives back. Records and speech are kept by session
 * id outside the connection, so they carry on when a client reconnects. Upgrade requests that are
 * not taken reach the GET route, which answers with the reason.
 */
#include "standin/RealtimeRoutes.h"

#include "standin/RealtimeSpeech.h"
#include "standin/RecordedRequest.h"
#include "standin/RouteHelpers.h"
#include "standin/RouteJson.h"
#include "standin/StandInLog.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <sys/socket.h>

#include <variant>

namespace {

using L = QLatin1StringView;

const QRegularExpression sessionPath(QStringLiteral("^/v1/realtime/sessions/([^/]+)$"));
constexpr QByteArrayView frameMagic = "VXAF";
// The layout, little-endian: 4 bytes of magic, a version byte, a zero byte, 2 bytes of header
// length, 4 of sequence, 8 of presentation time and 4 of payload length, which makes 24.
constexpr qsizetype frameHeaderLength = 24;
constexpr quint32 maximumPayload = 1048576;
// Below 2^53 a double holds each whole number exactly, so such a time survives as a JSON number.
constexpr quint64 presentationTimeLimit = quint64(1) << 53;

// `pcm` is a view into the bytes given to readFrame and is good only as long as they are.
struct Frame
{
    quint32 sequence = 0;
    quint64 presentationTimeMs = 0;
    QByteArrayView pcm;
};

// The frame layout checked on its own, not through the client's codec, so that the two
// cannot agree on a mistake.
std::variant<Frame, QString> readFrame(const QByteArray &bytes)
{
    // Comes first because the reads below use fixed offsets within these 24 bytes.
    if (bytes.size() < frameHeaderLength)
        return QStringLiteral("frame shorter than its header");
    const char *in = bytes.constData();
    if (QByteArrayView(in, 4) != frameMagic)
        return QStringLiteral("frame without the VXAF magic");
    if (in[4] != 1 || in[5] != 0)
        return QStringLiteral("frame of an unknown version");
    if (qFromLittleEndian<quint16>(in + 6) != frameHeaderLength)
        return QStringLiteral("frame header length is not 24");
    Frame frame;
    frame.sequence = qFromLittleEndian<quint32>(in + 8);
    frame.presentationTimeMs = qFromLittleEndian<quint64>(in + 12);
    if (frame.presentationTimeMs >= presentationTimeLimit)
        return QStringLiteral("frame presentation time past 2^53");
    // PCM16 has two bytes a sample, hence the even length. A payload of 3200 bytes is 1600 samples
    // and needs a message of exactly 3224 bytes: one message carries one frame, with nothing after
    // it.
    const quint32 length = qFromLittleEndian<quint32>(in + 20);
    if (length == 0 || length % 2 != 0 || length > maximumPayload)
        return QStringLiteral("frame payload length %1 is not whole PCM16 samples up to 1 MiB").arg(length);
    if (bytes.size() != frameHeaderLength + qsizetype(length))
        return QStringLiteral("frame of %1 bytes announces %2 payload bytes").arg(bytes.size()).arg(length);
    frame.pcm = QByteArrayView(in + frameHeaderLength, length);
    return frame;
}

// Expects the path without the API prefix. An empty result means that the path names no session.
QString sessionIdOfPath(const QString &apiPath)
{
    const QRegularExpressionMatch match = sessionPath.match(apiPath);
    return match.hasMatch() ? QUrl::fromPercentEncoding(match.captured(1).toLatin1()) : QString();
}

// The account whose token the subprotocols carry, if any.
std::optional<QString> tokenSubject(const QByteArray &subprotocols, const StandInState &state)
{
    for (const QByteArray &item : subprotocols.split(',')) {
        const QByteArray protocol = item.trimmed();
        if (!protocol.startsWith("voxtide.auth."))
            continue;
        // 13 is the length of "voxtide.auth."; the rest is the token in URL-safe base64. The first
        // such item decides: if it does not decode or is unknown, later ones are not tried.
        const auto decoded = QByteArray::fromBase64Encoding(protocol.sliced(13),
                                                            QByteArray::Base64UrlEncoding
                                                                | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        const auto subject = state.subjectByToken.constFind(QString::fromUtf8(*decoded));
        if (subject == state.subjectByToken.cend())
            return std::nullopt;
        return *subject;
    }
    return std::nullopt;
}

// Why an upgrade request for `sessionId` is refused, or nothing. Does not consume anything.
std::optional<StandInAnswer> upgradeRefusal(const RecordedRequest &request, const QString &sessionId,
                                            const StandInState &state)
{
    // The refusal is only looked at here. takeUpgrade and then the GET route both ask about the
    // same request, and the route takes the entry off the list, so each entry refuses one request.
    if (!state.realtime.upgradeRefusals.empty())
        return RouteJson::refusal(state.realtime.upgradeRefusals.front(), QStringLiteral("refused_by_test"));
    const QString ticket = QUrlQuery(QString::fromLatin1(request.query())).queryItemValue(QStringLiteral("ticket"),
                                                                                           QUrl::FullyDecoded);
    const StandInLiveSession *session = state.sessions.liveSessionForTicket(ticket);
    // A ticket opens just its own session: one for session A used on the path of session B is
    // refused like an unknown one.
    if (!session || session->id != sessionId)
        return RouteJson::refusal(401, QStringLiteral("invalid_ticket"));
    const QByteArray protocols = request.header("Sec-WebSocket-Protocol").value_or(QByteArray());
    bool speaksV1 = false;
    for (const QByteArray &item : protocols.split(','))
        speaksV1 = speaksV1 || item.trimmed() == "voxtide.v1";
    if (!speaksV1)
        return RouteJson::refusal(400, QStringLiteral("unsupported_protocol"));
    // The ticket alone is not enough; the token must belong to the account that owns the session.
    if (tokenSubject(protocols, state) != session->owner)
        return RouteHelpers::unauthorized();
    // Last, so that a plain GET hears about a bad ticket, protocol or token first, and gets 426
    // when these are in order.
    if (!request.header("Upgrade"))
        return RouteJson::refusal(426, QStringLiteral("upgrade_required"));
    return std::nullopt;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// One accepted websocket of a live session.
class RealtimeConnection final : public QObject
{
public:
    RealtimeConnection(RealtimeEndpoint &endpoint, QWebSocket *socket, QPointer<QTcpSocket> tcp, QString sessionId)
        : QObject(&endpoint)
        , m_endpoint(endpoint)
        , m_socket(socket)
        , m_tcp(std::move(tcp))
        , m_sessionId(std::move(sessionId))
    {
        socket->setParent(this);
        // Each connection adds an entry to its session's record. It keeps the index and not a
        // reference, because later connections of the session add to the same list.
        record().connections.push_back({});
        m_connectionIndex = record().connections.size() - 1;
        QObject::connect(socket, &QWebSocket::textMessageReceived, this, &RealtimeConnection::onText);
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, &RealtimeConnection::onFrame);
        QObject::connect(socket, &QWebSocket::disconnected, this, [this] { m_endpoint.forget(this); });
    }

    [[nodiscard]] const QString &sessionId() const { return m_sessionId; }
    [[nodiscard]] bool isOpen() const
    {
        // A dropped or stalled connection counts as closed although its TCP socket may still be
        // up. This is what silences send after either.
        return !m_dropped && !m_stalled && m_socket->state() == QAbstractSocket::ConnectedState;
    }

    void send(const QJsonObject &event)
    {
        if (!isOpen())
            return;
        // Logged after the check above, so the record lists the events handed to the socket and
        // not those discarded.
        record().eventTypes.append(event.value(L("type")).toString());
        m_socket->sendTextMessage(QString::fromUtf8(compact(event)));
    }

    void drop()
    {
        if (m_dropped)
            return;
        // Set before anything else, so no new event joins those still waiting to go out. The
        // object lives on until the websocket reports its disconnect, and onFrame keeps recording
        // the audio that arrives.
        m_dropped = true;
        m_readyTimer.reset();
        record().connections[m_connectionIndex].droppedByTest = true;
        // Our side ends without a close frame; what the client already sent is still read.
        if (!m_tcp || m_tcp->socketDescriptor() == -1) {
            // Without a live TCP socket there is no write side to shut on its own, so the whole
            // websocket goes.
            m_socket->abort();
            return;
        }
        // Events still in the socket's buffer go out first: shutting the write side under
        // them makes their flush fail, and the socket then aborts and throws away audio the
        // client has already handed to the network.
        if (m_tcp->bytesToWrite() == 0) {
            shutDownWriting();
            return;
        }
        // bytesWritten can come several times while the buffer drains; the shutdown waits for the
        // one that leaves it empty.
        QObject::connect(m_tcp, &QTcpSocket::bytesWritten, this, [this] {
            if (m_tcp && m_tcp->bytesToWrite() == 0)
                shutDownWriting();
        });
    }

    bool stall()
    {
        if (!isOpen() || !m_tcp)
            return false;
        // Nothing sets this back, so a stalled connection stays silent to its end. The pending
        // session.ready is cancelled too.
        m_stalled = true;
        m_readyTimer.reset();
        // The websocket reads only when its socket says data arrived; the socket itself keeps
        // taking the client's bytes into its unbounded buffer.
        m_tcp->blockSignals(true);
        return true;
    }

private:
    void shutDownWriting()
    {
        if (m_writingShutDown || !m_tcp || m_tcp->socketDescriptor() == -1)
            return;
        // SHUT_WR ends the outgoing half only: the client sees the end of the stream while its own
        // bytes can still be read here. The flag keeps a later bytesWritten from doing it again.
        m_writingShutDown = true;
        ::shutdown(int(m_tcp->socketDescriptor()), SHUT_WR);
    }

    // Looked up by id on each call and shared by the connections of a session, so totals add up
    // across reconnects.
    RealtimeSessionRecord &record() { return m_endpoint.m_state.realtime.sessions[m_sessionId]; }

    // Ends the connection over a protocol mistake. The problem is recorded even when the
    // connection is already dropped; in that case nothing is sent and the socket is left to its
    // shutdown.
    void refuse(const QString &code, const QString &problem)
    {
        record().problems.append(problem);
        send(QJsonObject{{QStringLiteral("type"), QStringLiteral("session.error")},
                         {QStringLiteral("code"), code},
                         {QStringLiteral("message"), problem},
                         {QStringLiteral("retryable"), false}});
        if (isOpen())
            m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    }

    void onText(const QString &text)
    {
        // Text that is not a JSON object becomes an empty one without a type. It is refused as a
        // first message and listed as unknown later on.
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = message.value(L("type")).toString();
        if (!m_started) {
            // `resumable` must be present as a boolean, but either value will do.
            if (type != u"start" || !message.value(L("resumable")).isBool()) {
                refuse(QStringLiteral("protocol_error"), QStringLiteral("the first message must be the start message"));
                return;
            }
            m_started = true;
            ++record().startMessages;
            scheduleReady();
            return;
        }
        // Holds what follows the start message, unknown messages included; start messages are
        // counted separately.
        record().controlMessages.append(message);
        if (type == u"select_target") {
            const QString language = message.value(L("language")).toString();
            const StandInLiveSession session = m_endpoint.m_state.sessions.sessions.value(m_sessionId);
            if (session.acceptedTargetLanguages.contains(language)) {
                // A language the session does not accept leaves the earlier choice in place and is
                // answered with target.unavailable; the connection stays open.
                record().selectedTarget = language;
            } else {
                const QString text =
                    QStringLiteral("Translation into %1 is not available for this session.").arg(language);
                send(QJsonObject{{QStringLiteral("type"), QStringLiteral("target.unavailable")},
                                 {QStringLiteral("language"), language},
                                 {QStringLiteral("message"), text}});
            }
        } else if (type == u"pause" || type == u"resume") {
            record().paused = type == u"pause";
        } else if (type == u"close") {
            // With `answerClose` off the message is still logged, but the session goes on and the
            // client gets no answer.
            if (m_endpoint.m_state.realtime.answerClose)
                endSession();
        } else {
            // Unlike a wrong first message this does not close the connection. The text is cut to
            // 200 characters for the record.
            record().problems.append(QStringLiteral("unknown message: ") + text.left(200));
        }
    }

    void scheduleReady()
    {
        // Runs either directly or from the timer. Until it has set `m_ready`, onFrame refuses
        // audio. The glossary fields are added only when the glossary has a count for the
        // session's subject.
        const auto ready = [this] {
            m_ready = true;
            const StandInState &state = m_endpoint.m_state;
            const StandInLiveSession session = state.sessions.sessions.value(m_sessionId);
            QJsonObject event{{QStringLiteral("type"), QStringLiteral("session.ready")},
                              {QStringLiteral("sessionId"), m_sessionId}};
            const QString subject = session.request.value(L("subject")).toString();
            const QJsonObject counts = state.sessions.glossaries.value(L("counts")).toObject();
            if (counts.contains(subject)) {
                event.insert(QStringLiteral("glossarySnapshotVersion"),
                             state.sessions.glossaries.value(L("snapshotVersion")));
                event.insert(QStringLiteral("selectedTermCount"), counts.value(subject));
            }
            send(event);
        };
        const auto delay = m_endpoint.m_state.realtime.readyDelay;
        // With no delay session.ready goes out before onText returns, so audio sent right behind
        // the start message is accepted.
        if (delay.count() <= 0) {
            ready();
            return;
        }
        // The connection owns the timer, so drop and stall can cancel the announcement by
        // resetting the pointer.
        m_readyTimer = std::make_unique<QTimer>();
        m_readyTimer->setSingleShot(true);
        QObject::connect(m_readyTimer.get(), &QTimer::timeout, this, ready);
        m_readyTimer->start(delay);
    }

    void onFrame(const QByteArray &bytes)
    {
        RealtimeSessionRecord &session = record();
        if (!m_ready) {
            refuse(QStringLiteral("protocol_error"), QStringLiteral("audio before session.ready"));
            return;
        }
        // The frame's samples are a view of `bytes`, so they have to be used up within this call.
        const auto read = readFrame(bytes);
        if (const QString *problem = std::get_if<QString>(&read)) {
            refuse(QStringLiteral("invalid_audio_frame"), *problem);
            return;
        }
        const Frame &frame = std::get<Frame>(read);
        RealtimeConnectionRecord &connection = session.connections[m_connectionIndex];
        // Breaks are counted twice, within the connection and across the session. If one
        // connection sends 0, 1, 2 and the next resumes at 3, neither count moves; if it resumes
        // at 2, only the session counts a break, as a connection's first frame has nothing before
        // it.
        if (connection.lastSequence && frame.sequence != *connection.lastSequence + 1)
            ++connection.sequenceBreaks;
        if (!connection.firstSequence)
            connection.firstSequence = frame.sequence;
        connection.lastSequence = frame.sequence;
        ++connection.frames;
        if (!session.sequences.empty() && frame.sequence != session.sequences.back() + 1)
            ++session.sessionSequenceBreaks;
        session.sequences.push_back(frame.sequence);
        ++session.frames;
        session.samples += frame.pcm.size() / 2;
        session.addPcm(frame.pcm);

        // After a drop the audio is still recorded above, but it no longer advances the speech,
        // whose events could not be sent.
        if (!m_dropped) {
            for (const QJsonObject &event : speech().take(frame.presentationTimeMs, frame.pcm))
                send(event);
        }
        QHash<QString, int> &drops = m_endpoint.m_state.realtime.dropAfterFrames;
        if (const auto pending = drops.find(m_sessionId); pending != drops.end() && !m_dropped) {
            // With 3 pending, the third frame drops the connection, after its events were handed
            // over. The entry is erased, so the session's next connection is not dropped as well.
            // 0 and 1 both mean the next frame.
            if (--*pending <= 0) {
                drops.erase(pending);
                drop();
            }
        }
    }

    // Made at the session's first usable frame and then shared by its later connections, so speech
    // continues after a reconnect. Languages and speech level are read at that moment; later
    // changes to them do not reach it.
    RealtimeSpeech &speech()
    {
        auto found = m_endpoint.m_speech.find(m_sessionId);
        if (found == m_endpoint.m_speech.end()) {
            const StandInLiveSession session = m_endpoint.m_state.sessions.sessions.value(m_sessionId);
            found = m_endpoint.m_speech.emplace(
                m_sessionId,
                std::make_shared<RealtimeSpeech>(m_sessionId, session.request.value(L("sourceLanguage")).toString(),
                                                 session.acceptedTargetLanguages,
                                                 m_endpoint.m_state.realtime.speechLevel));
        }
        return **found;
    }

    void endSession()
    {
        SessionState &sessions = m_endpoint.m_state.sessions;
        if (const auto session = sessions.sessions.find(m_sessionId); session != sessions.sessions.end()) {
            // The session stays in the list, marked as ended, while its ticket is withdrawn. The
            // recording ends by the library's clock, so a frozen time applies to it too.
            session->ended = true;
            sessions.sessionIdByTicket.remove(session->ticket);
            m_endpoint.m_state.recordings.endLiveRecording(m_sessionId, m_endpoint.m_state.library.now());
        }
        // Has to go before the close, because send discards events once the socket is no longer
        // connected.
        send(QJsonObject{{QStringLiteral("type"), QStringLiteral("session.ended")},
                         {QStringLiteral("sessionId"), m_sessionId}});
        m_socket->close(QWebSocketProtocol::CloseCodeNormal);
    }

    RealtimeEndpoint &m_endpoint;
    QWebSocket *m_socket;
    // Becomes null by itself when the TCP socket is deleted, hence the checks before each use.
    QPointer<QTcpSocket> m_tcp;
    QString m_sessionId;
    size_t m_connectionIndex = 0;
    bool m_started = false;
    bool m_ready = false;
    bool m_dropped = false;
    bool m_stalled = false;
    bool m_writingShutDown = false;
    std::unique_ptr<QTimer> m_readyTimer;
};

RealtimeEndpoint::RealtimeEndpoint(StandInServer &server, StandInState &state)
    : QObject(&server)
    , m_state(state)
    , m_webSockets(new QWebSocketServer(QStringLiteral("voxtide-standin"), QWebSocketServer::NonSecureMode, this))
{
    // RealtimeEndpoint::of finds the endpoint by this name among the server's direct children, so
    // the two strings must agree.
    setObjectName(QStringLiteral("RealtimeEndpoint"));
    // The handshake picks from this list, so it answers with voxtide.v1 and not with the item that
    // carries the token.
    m_webSockets->setSupportedSubprotocols({QStringLiteral("voxtide.v1")});
    QObject::connect(m_webSockets, &QWebSocketServer::newConnection, this, &RealtimeEndpoint::adoptPendingConnections);
    server.setUpgradeHandler(
        [this](QTcpSocket *socket, const RecordedRequest &request) { return takeUpgrade(socket, request); });
}

RealtimeEndpoint::~RealtimeEndpoint() = default;

RealtimeEndpoint *RealtimeEndpoint::of(StandInServer &server)
{
    return server.findChild<RealtimeEndpoint *>(QStringLiteral("RealtimeEndpoint"), Qt::FindDirectChildrenOnly);
}

bool RealtimeEndpoint::takeUpgrade(QTcpSocket *socket, const RecordedRequest &request)
{
    // Below the API prefix only; anything else is for the routes to refuse.
    StandInServer *server = static_cast<StandInServer *>(parent());
    const QByteArray prefix = server->apiPrefix();
    const QByteArray path = request.path();
    if (!path.startsWith(prefix))
        return false;
    const QString sessionId = sessionIdOfPath(QString::fromLatin1(path.sliced(prefix.size())));
    // Returning false up to here has changed nothing; the ticket is still good and the route can
    // work out the same refusal again.
    if (sessionId.isEmpty() || upgradeRefusal(request, sessionId, m_state))
        return false;

    // The ticket opens one connection only.
    m_state.sessions.sessionIdByTicket.remove(
        QUrlQuery(QString::fromLatin1(request.query())).queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded));
    // Must be noted before handleConnection, since the finished websocket is matched to its
    // session by peer port.
    m_handedOver.insert(socket->peerPort(), {QPointer<QTcpSocket>(socket), sessionId});
    m_webSockets->handleConnection(socket);
    return true;
}

void RealtimeEndpoint::adoptPendingConnections()
{
    while (QWebSocket *socket = m_webSockets->nextPendingConnection()) {
        // Taking the entry out keeps a later connection that reuses the port from being matched to
        // this session. A websocket without an entry has no session and is aborted.
        const auto handed = m_handedOver.take(socket->peerPort());
        if (handed.second.isEmpty()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.append(new RealtimeConnection(*this, socket, handed.first, handed.second));
    }
}

void RealtimeEndpoint::forget(RealtimeConnection *connection)
{
    m_connections.removeOne(connection);
    // This runs inside the websocket's own disconnected signal, and the connection owns that
    // websocket. Deleting at once would destroy the sender while it is still emitting.
    connection->deleteLater();
}

// Returns how many connections were dropped now; those already dropped or stalled are not counted.
int RealtimeEndpoint::dropConnections(const QString &sessionId)
{
    int dropped = 0;
    for (RealtimeConnection *connection : std::as_const(m_connections)) {
        if (connection->sessionId() == sessionId && connection->isOpen()) {
            connection->drop();
            ++dropped;
        }
    }
    return dropped;
}

int RealtimeEndpoint::stallConnections(const QString &sessionId)
{
    int stalled = 0;
    for (RealtimeConnection *connection : std::as_const(m_connections)) {
        // stall tests for itself whether the connection is open and says whether it took effect,
        // so a second call counts nothing.
        if (connection->sessionId() == sessionId && connection->stall())
            ++stalled;
    }
    return stalled;
}

// Sends the event as given, even ahead of session.ready. The count is of connections it was handed
// to, not of clients that received it.
int RealtimeEndpoint::sendEvent(const QString &sessionId, const QJsonObject &event)
{
    int sent = 0;
    for (RealtimeConnection *connection : std::as_const(m_connections)) {
        if (connection->sessionId() == sessionId && connection->isOpen()) {
            connection->send(event);
            ++sent;
        }
    }
    return sent;
}

int RealtimeEndpoint::openConnections(const QString &sessionId) const
{
    int open = 0;
    for (const RealtimeConnection *connection : m_connections)
        open += connection->sessionId() == sessionId && connection->isOpen() ? 1 : 0;
    return open;
}

void installRealtimeRoutes(StandInServer &server, StandInState &state)
{
    // Belongs to the server as its child, which also lets takeUpgrade reach the server through
    // parent().
    new RealtimeEndpoint(server, state);
    // Requests the endpoint did not take: refused with the reason, the test's refusals first.
    server.addRoute("GET", sessionPath, [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
        if (!state.realtime.upgradeRefusals.empty()) {
            const int status = state.realtime.upgradeRefusals.front();
            // Only here is a planned refusal used up: with two in the list, the next two requests
            // are refused and the third is checked normally.
            state.realtime.upgradeRefusals.pop_front();
            return RouteJson::refusal(status, QStringLiteral("refused_by_test"));
        }
        const QString sessionId = QUrl::fromPercentEncoding(match.captured(1).toLatin1());
        return upgradeRefusal(request, sessionId, state)
            .value_or(RouteJson::refusal(426, QStringLiteral("upgrade_required")));
    });
}
