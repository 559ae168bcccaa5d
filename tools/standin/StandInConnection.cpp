#include "standin/StandInConnection.h"

#include "standin/StandInServer.h"
#include "standin/StandInLog.h"

#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <sys/socket.h>

namespace {

constexpr std::chrono::seconds lingerTime{2};
constexpr qsizetype streamedPieceBytes = 256 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// The target without its query: queries carry codes and tickets, which stay out of logs.
QByteArray pathOf(const QByteArray &target)
{
    const qsizetype question = target.indexOf('?');
    return question < 0 ? target : target.first(question);
}

bool isFramingHeader(const QByteArray &name)
{
    return name.compare("Content-Length", Qt::CaseInsensitive) == 0
        || name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0
        || name.compare("Connection", Qt::CaseInsensitive) == 0;
}

// The answer's status line and headers, then its body when it has one.
struct Serialised
{
    QByteArray head;
    QByteArray body;
};

Serialised serialiseParts(const StandInAnswer &answer, bool headRequest, bool keepAlive, bool http10)
{
    // 1xx, 204 and 304 answers never carry a body, and must not claim one.
    const bool bodiless = (answer.status >= 100 && answer.status < 200) || answer.status == 204 || answer.status == 304;
    QByteArray out;
    out += "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    for (const auto &[name, value] : answer.headers) {
        if (isFramingHeader(name))
            continue;
        // A line break in a header would let a handler that echoes client input split the
        // answer in two.
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n')) {
            qCWarning(standInLog).noquote() << "dropped a header with a line break:" << name.left(64);
            continue;
        }
        out += name + ": " + value + "\r\n";
    }
    if (!bodiless)
        out += "Content-Length: " + QByteArray::number(answer.announcedLength.value_or(answer.body.size())) + "\r\n";
    if (!keepAlive)
        out += "Connection: close\r\n";
    else if (http10)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    if (!bodiless && !headRequest)
        return {out, answer.body};
    return {out, {}};
}

QByteArray serialise(const StandInAnswer &answer, bool headRequest, bool keepAlive, bool http10)
{
    Serialised parts = serialiseParts(answer, headRequest, keepAlive, http10);
    return parts.head + parts.body;
}

// An answer that announces more than its body: the client waits on for the rest.
bool promisesMore(const StandInAnswer &answer)
{
    return answer.announcedLength && *answer.announcedLength != answer.body.size();
}

} // namespace

StandInConnection::StandInConnection(QTcpSocket *socket, StandInServer *server)
    : QObject(server)
    , m_socket(socket)
    , m_server(server)
{
    m_socket->setParent(this);
    attachSocket();
    // Bytes may have arrived before the connection was set up.
    QTimer::singleShot(0, this, &StandInConnection::processInput);
}

void StandInConnection::attachSocket()
{
    connect(m_socket, &QTcpSocket::readyRead, this, &StandInConnection::processInput);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void StandInConnection::detachSocket()
{
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->setParent(nullptr);
}

void StandInConnection::processInput()
{
    if (!m_socket || m_processing)
        return; // handed over, or already reading further up the stack
    // Pipelined requests are answered in this loop, not by recursion, so that a client
    // sending thousands of them at once cannot exhaust the stack.
    const QScopedValueRollback processing(m_processing, true);
    bool progressed = true;
    while (progressed) {
        switch (m_stage) {
        case Stage::head:
            progressed = readHead();
            break;
        case Stage::contentBody:
            progressed = readContentBody();
            break;
        case Stage::chunkedBody:
            progressed = readChunkedBody();
            break;
        case Stage::answering:
        case Stage::closing:
            progressed = false;
            break;
        }
    }
}

bool StandInConnection::readHead()
{
    if (m_socket->bytesAvailable() <= 0)
        return false;
    // The head is only peeked at, so that a websocket request can be handed over with its
    // bytes still in the socket.
    // Most heads are small: look at a few kilobytes first, so that a burst of pipelined
    // requests does not copy the whole allowance for each one.
    QByteArray peeked = m_socket->peek(4096);
    const qsizetype blank = leadingBlankLineBytes(peeked);
    if (blank > 0) {
        m_socket->skip(blank);
        return true;
    }

    // The body limit depends on the route, which is known only once the head is read.
    HeadParseResult parsed = parseRequestHead(peeked, HttpLimits::maxStreamedBodyBytes);
    if (parsed.status == HeadParseResult::Status::incomplete && m_socket->bytesAvailable() > peeked.size()) {
        peeked = m_socket->peek(HttpLimits::maxHeadBytes + 2);
        parsed = parseRequestHead(peeked, HttpLimits::maxStreamedBodyBytes);
    }
    if (parsed.status == HeadParseResult::Status::incomplete)
        return false;
    if (parsed.status == HeadParseResult::Status::invalid) {
        refuse(parsed.problem);
        return false;
    }

    m_head = std::move(parsed.head);
    m_body.clear();
    m_bodyReceived = 0;
    const std::optional<qsizetype> keepLimit = m_server->streamingKeepLimit(m_head->method, m_head->target);
    m_streaming = keepLimit.has_value();
    if (!m_streaming && m_head->contentLength > HttpLimits::maxBodyBytes) {
        refuse("request body too large");
        return false;
    }
    if (m_streaming) {
        m_streamHash.reset();
        m_keepStreamed = m_head->framing != BodyFraming::contentLength || m_head->contentLength <= *keepLimit;
        // The socket stops taking bytes off the wire while a dropped body's piece waits.
        m_socket->setReadBufferSize(m_keepStreamed ? 0 : streamedPieceBytes);
    }
    if (m_head->asksForWebSocket && m_head->framing == BodyFraming::none && m_server->wantsUpgrades()) {
        RecordedRequest request{m_head->method, m_head->target, m_head->headers, {}};
        m_stage = Stage::answering;
        detachSocket();
        StandInServer::Dispatch dispatch = m_server->dispatch(request, m_socket);
        if (dispatch.handedOver) {
            qCInfo(standInLog).noquote() << "handed over websocket request" << request.method << request.path();
            m_socket = nullptr;
            deleteLater();
            return false;
        }
        m_socket->setParent(this);
        attachSocket();
        m_socket->skip(m_head->headLength);
        send(dispatch.answer);
        return true;
    }

    m_socket->skip(m_head->headLength);
    if (m_head->expectsContinue && m_head->framing != BodyFraming::none)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    switch (m_head->framing) {
    case BodyFraming::none:
        finishRequest();
        break;
    case BodyFraming::contentLength:
        // Only what the client announced, not what it sent: grow past this as bytes arrive.
        if (!m_streaming || m_keepStreamed)
            m_body.reserve(std::min<qsizetype>(m_head->contentLength, 1024 * 1024));
        m_stage = Stage::contentBody;
        break;
    case BodyFraming::chunked:
        m_chunked = ChunkedBodyDecoder();
        m_stage = Stage::chunkedBody;
        break;
    }
    return true;
}

bool StandInConnection::readContentBody()
{
    const qsizetype wanted = m_head->contentLength - m_bodyReceived;
    // A dropped body is read in modest pieces, so that it never needs much memory at once.
    const qsizetype piece = m_streaming && !m_keepStreamed ? streamedPieceBytes : wanted;
    const qsizetype available = std::min({wanted, piece, m_socket->bytesAvailable()});
    if (available <= 0)
        return false;
    const QByteArray chunk = m_socket->read(available);
    m_bodyReceived += chunk.size();
    if (m_streaming)
        m_streamHash.addData(chunk);
    if (!m_streaming || m_keepStreamed)
        m_body += chunk;
    if (m_bodyReceived == m_head->contentLength)
        finishRequest();
    return true;
}

bool StandInConnection::readChunkedBody()
{
    if (m_socket->bytesAvailable() <= 0)
        return false;
    const QByteArray data = m_socket->peek(m_socket->bytesAvailable());
    m_socket->skip(m_chunked.feed(data));
    switch (m_chunked.status()) {
    case ChunkedBodyDecoder::Status::needMore:
        break;
    case ChunkedBodyDecoder::Status::done:
        m_body = m_chunked.takeBody();
        finishRequest();
        break;
    case ChunkedBodyDecoder::Status::invalid:
        refuse(m_chunked.problem());
        return false;
    }
    return true;
}

void StandInConnection::finishRequest()
{
    m_stage = Stage::answering;
    RecordedRequest request{m_head->method, m_head->target, m_head->headers, std::exchange(m_body, {})};
    if (m_streaming) {
        m_socket->setReadBufferSize(0);
        const bool hashedOnArrival = m_head->framing == BodyFraming::contentLength;
        if (!hashedOnArrival)
            m_streamHash.addData(request.body);
        request.streamedBody = RecordedRequest::StreamedBody{hashedOnArrival ? m_bodyReceived : request.body.size(),
                                                             m_streamHash.result()};
    }
    const StandInServer::Dispatch dispatch = m_server->dispatch(request, nullptr);
    send(dispatch.answer);
}

void StandInConnection::send(const StandInAnswer &answer)
{
    const auto deliver = [this, answer] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (answer.dropConnection) {
            qCInfo(standInLog).noquote() << m_head->method << pathOf(m_head->target)
                                         << "-> connection dropped";
            m_stage = Stage::closing;
            m_socket->abort();
            return;
        }
        const bool keepAlive = m_head->keepAlive;
        qCInfo(standInLog).noquote() << m_head->method << pathOf(m_head->target) << "->"
                                     << answer.status;
        const bool headRequest = m_head->method == "HEAD";
        Serialised parts = serialiseParts(answer, headRequest, keepAlive, m_head->minorVersion == 0);
        const bool silentAfter = !headRequest && promisesMore(answer);
        if (answer.pieceBytes > 0 && !parts.body.isEmpty()) {
            // The head at once, as a slow link brings it in one packet; the body in pieces.
            m_socket->write(parts.head);
            writePaced(std::move(parts.body), answer.pieceBytes, answer.pieceInterval, keepAlive, silentAfter);
            return;
        }
        m_socket->write(parts.head + parts.body);
        if (!silentAfter)
            finishAnswer(keepAlive);
    };
    const auto afterDelay = [this, answer, deliver] {
        if (answer.delay.count() > 0)
            QTimer::singleShot(answer.delay, this, deliver);
        else
            deliver();
    };
    if (answer.hold) {
        answer.hold->whenReleased([connection = QPointer<StandInConnection>(this), afterDelay] {
            if (connection)
                afterDelay();
        });
        return;
    }
    afterDelay();
}

void StandInConnection::writePaced(QByteArray rest, qsizetype pieceBytes, std::chrono::milliseconds interval,
                                   bool keepAlive, bool silentAfter)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(rest.left(pieceBytes));
    rest.remove(0, std::min(pieceBytes, rest.size()));
    if (rest.isEmpty()) {
        if (!silentAfter)
            finishAnswer(keepAlive);
        return;
    }
    QTimer::singleShot(interval, this,
                       [this, rest = std::move(rest), pieceBytes, interval, keepAlive, silentAfter]() mutable {
                           writePaced(std::move(rest), pieceBytes, interval, keepAlive, silentAfter);
                       });
}

void StandInConnection::finishAnswer(bool keepAlive)
{
    if (!keepAlive) {
        closeWhenWritten();
        return;
    }
    m_stage = Stage::head;
    m_head.reset();
    processInput();
}

void StandInConnection::refuse(const char *problem)
{
    qCInfo(standInLog) << "refused a malformed request:" << problem;
    StandInAnswer answer = StandInAnswer::json(400, QByteArrayLiteral(R"({"error":"bad_request"})"));
    m_socket->write(serialise(answer, false, false, false));
    closeWhenWritten();
}

void StandInConnection::closeWhenWritten()
{
    m_stage = Stage::closing;
    // Closing a socket that still holds unread input makes the kernel send a reset, which
    // can destroy the answer before the client reads it. So the input is drained, the
    // write side is shut once the answer is out, and the client gets a moment to close.
    disconnect(m_socket, &QTcpSocket::readyRead, this, &StandInConnection::processInput);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_socket->readAll(); });
    m_socket->readAll();
    connect(m_socket, &QTcpSocket::bytesWritten, this, &StandInConnection::shutDownWhenWritten);
    shutDownWhenWritten();
}

void StandInConnection::shutDownWhenWritten()
{
    if (m_socket->bytesToWrite() > 0 || m_writeShutDown)
        return;
    m_writeShutDown = true;
    if (::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR) != 0) {
        m_socket->abort();
        return;
    }
    QTimer::singleShot(lingerTime, this, [this] { m_socket->abort(); });
}
