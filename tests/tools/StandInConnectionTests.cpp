// The wire behaviour of the stand-in, seen through a raw socket: keep-alive, pipelining,
// request framing and the refusal of malformed input.
#include "support/StandInBackend.h"

#include "standin/StandInServer.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Limit in milliseconds for a single blocking wait, not for a whole test: loops that wait
// repeatedly start it afresh each time.
constexpr int waitMs = 10000;

// `head` keeps the status line and the closing blank line, so a check for "Name: value\r\n"
// matches even the last header.
struct RawResponse
{
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// Takes one complete response off the front of `buffer`, if there is one. Interim 1xx
// answers and answers to HEAD requests carry no body, whatever their Content-Length says.
std::optional<RawResponse> takeResponse(QByteArray &buffer, bool headRequest = false)
{
    // An unfinished head leaves the buffer untouched, so the caller can append more bytes and try
    // again.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    RawResponse response;
    response.head = buffer.left(headEnd + 4);
    // "HTTP/1.1 " is nine characters long, so in "HTTP/1.1 404 ..." the code starts at index 9.
    // Text that is no number gives 0, which the check below treats as an answer without a body.
    response.status = response.head.mid(9, 3).toInt();
    qsizetype length = 0;
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes. The last
    // Content-Length wins; with none the body counts as empty, so any bytes that follow stay in
    // the buffer.
    for (const QByteArray &line : response.head.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    if (headRequest || response.status < 200 || response.status == 204 || response.status == 304)
        length = 0;
    // The whole answer must be present before anything is consumed. With the blank line found at
    // 60 and a length of 5, that takes 60 + 4 + 5 = 69 bytes.
    if (buffer.size() < headEnd + 4 + length)
        return std::nullopt;
    response.body = buffer.mid(headEnd + 4, length);
    // Only this answer's bytes go. Those of a pipelined successor stay at the front for the next
    // call.
    buffer.remove(0, headEnd + 4 + length);
    return response;
}

// A blocking client that needs no running event loop. Both read methods share `m_buffer`, so bytes
// left over from one call are the first that the next one sees.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        // Keeps an application-wide proxy setting from diverting the loopback connection. It has
        // to be set before connecting.
        m_socket.setProxy(QNetworkProxy::NoProxy);
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_connected = m_socket.waitForConnected(waitMs);
    }

    [[nodiscard]] bool connected() const { return m_connected; }

    void write(const QByteArray &bytes)
    {
        // QTcpSocket only queues the bytes here, so the loop below pushes them out. It also ends
        // on a timeout or a lost connection without reporting it; the failure then shows in the
        // read that follows.
        m_socket.write(bytes);
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(waitMs)) {
        }
    }

    // Blocks: the server answers from its own thread.
    std::optional<RawResponse> readResponse(bool headRequest = false)
    {
        for (;;) {
            // The buffer is tried before waiting, because one read may have brought in several
            // answers. Waiting first could then run into the timeout with the wanted answer
            // already at hand.
            if (auto response = takeResponse(m_buffer, headRequest))
                return response;
            if (!m_socket.waitForReadyRead(waitMs))
                return std::nullopt;
            m_buffer += m_socket.readAll();
        }
    }

    // Everything that arrives until the server closes the connection; nullopt if it never does.
    std::optional<QByteArray> readUntilClosed()
    {
        while (m_socket.state() == QAbstractSocket::ConnectedState) {
            // The wait also fails when the peer closes, so the state is checked again: still
            // connected means a timeout, anything else is the close being waited for.
            if (!m_socket.waitForReadyRead(waitMs) && m_socket.state() == QAbstractSocket::ConnectedState)
                return std::nullopt;
            m_buffer += m_socket.readAll();
        }
        // Bytes that arrived together with the close can still be read after the state has
        // changed. This also covers a connection that was already closed on entry.
        m_buffer += m_socket.readAll();
        return std::exchange(m_buffer, {});
    }

    // Tells the state as far as the socket has processed it. No event loop runs between the
    // blocking calls, so a later close by the server would not show yet.
    [[nodiscard]] bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void close() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
    bool m_connected = false;
};

// googletest builds a new fixture for each test, so queued answers and recorded requests do not
// carry over from one to the next.
class StandInConnectionTest : public ::testing::Test
{
protected:
    [[nodiscard]] quint16 port() const { return static_cast<quint16>(backend.origin().port()); }

    StandInBackend backend;
};

TEST_F(StandInConnectionTest, KeepAliveAnswersSeveralRequestsOnOneConnection)
{
    backend.queueAnswer("GET", "/api/one", StandInAnswer::json(200, "1"));
    backend.queueAnswer("POST", "/api/two", StandInAnswer::json(201, "22"));
    RawClient client(port());
    ASSERT_TRUE(client.connected());

    client.write("GET /api/one HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto first = client.readResponse();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->body, "1");
    EXPECT_FALSE(first->head.contains("Connection: close"));

    // A stray CRLF after a body is tolerated before the next request line.
    client.write("\r\nPOST /api/two HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
    const auto second = client.readResponse();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 201);
    EXPECT_EQ(second->body, "22");
    EXPECT_TRUE(client.isOpen());

    const QList<RecordedRequest> requests = backend.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].body, "abc");
}

TEST_F(StandInConnectionTest, PipelinedAnswersKeepRequestOrderBehindADelay)
{
    StandInAnswer slow = StandInAnswer::json(200, "first");
    slow.delay = 300ms;
    backend.queueAnswer("GET", "/api/first", slow);
    backend.queueAnswer("GET", "/api/second", StandInAnswer::json(200, "second"));
    RawClient client(port());
    ASSERT_TRUE(client.connected());

    // Both requests leave in one write, so the second can be answered while the first is held back
    // for 300 ms. Answers sent as soon as they were ready would arrive in the wrong order.
    client.write("GET /api/first HTTP/1.1\r\nHost: x\r\n\r\nGET /api/second HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto first = client.readResponse();
    const auto second = client.readResponse();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body, "first");
    EXPECT_EQ(second->body, "second");
}

// A paced answer, as from a slow link, arrives whole, and the next answer waits behind it.
TEST_F(StandInConnectionTest, APacedAnswerArrivesWholeBeforeTheNextOne)
{
    StandInAnswer paced = StandInAnswer::json(200, "0123456789abcdefghijklmnopqrstuvwxyz");
    // The body has 36 bytes, so at 16 bytes a piece it cannot go out in one go, and the second
    // answer has a gap it could wrongly slip into.
    paced.pieceBytes = 16;
    paced.pieceInterval = 20ms;
    backend.queueAnswer("GET", "/api/paced", paced);
    backend.queueAnswer("GET", "/api/after", StandInAnswer::json(200, "after"));
    RawClient client(port());
    ASSERT_TRUE(client.connected());

    client.write("GET /api/paced HTTP/1.1\r\nHost: x\r\n\r\nGET /api/after HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto first = client.readResponse();
    const auto second = client.readResponse();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body, "0123456789abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(second->body, "after");
    EXPECT_TRUE(client.isOpen());
}

TEST_F(StandInConnectionTest, AnswersAFloodOfPipelinedRequestsInOrder)
{
    constexpr int count = 20000;
    QByteArray burst;
    for (int i = 0; i < count; ++i)
        burst += "GET /api/p" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    // Only the last target has a queued answer. The others get a plain 404 each, so a lost or
    // swapped answer would put "last" in the wrong place.
    backend.queueAnswer("GET", "/api/p" + QByteArray::number(count - 1), StandInAnswer::json(200, "last"));
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    client.write(burst);
    for (int i = 0; i < count - 1; ++i) {
        const auto response = client.readResponse();
        // An assertion that ends the test, since going on after a missing answer could cost a full
        // timeout for each of the remaining thousands.
        ASSERT_TRUE(response) << i;
        ASSERT_EQ(response->status, 404) << i;
    }
    const auto last = client.readResponse();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->body, "last");

    const QList<RecordedRequest> requests = backend.requests();
    ASSERT_EQ(requests.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(requests[i].target, "/api/p" + QByteArray::number(i));
}

TEST_F(StandInConnectionTest, ChunkedBodyIsRecordedDecoded)
{
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    // The first chunk announces five bytes but this write carries only "hel"; the next one
    // supplies "lo". The second chunk, six bytes long, has an extension after its size that must
    // not reach the body: 5 + 6 gives the eleven bytes of "hello world".
    client.write("PUT /api/v1/blob HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel");
    client.write("lo\r\n6;note=x\r\n world\r\n0\r\n\r\n");
    const auto response = client.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);

    const QList<RecordedRequest> requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].body, "hello world");
    EXPECT_EQ(requests[0].header("transfer-encoding"), QByteArray("chunked"));
}

TEST_F(StandInConnectionTest, ExpectContinueGetsAnInterimAnswerBeforeTheBody)
{
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    client.write("POST /api/x HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    // The body is withheld until this answer arrives, so a server that waited for the body first
    // would make the read time out.
    const auto interim = client.readResponse();
    ASSERT_TRUE(interim);
    EXPECT_EQ(interim->status, 100);
    client.write("hello");
    const auto final = client.readResponse();
    ASSERT_TRUE(final);
    EXPECT_EQ(final->status, 404);
    // value(0) yields a default request when none was recorded, so the check fails instead of
    // indexing an empty list.
    EXPECT_EQ(backend.requests().value(0).body, "hello");
}

TEST_F(StandInConnectionTest, AnswersAreFramedByTheServerAlone)
{
    backend.queueAnswer("HEAD", "/api/h", StandInAnswer::json(200, "12345"));
    // A 204 must not carry a body, so the text set on the next line has to be dropped by the
    // server.
    StandInAnswer noContent = StandInAnswer::empty(204);
    noContent.body = "ignored";
    backend.queueAnswer("GET", "/api/nc", noContent);
    StandInAnswer tampered = StandInAnswer::json(200, "after");
    tampered.headers.append({QByteArray("Content-Length"), QByteArray("999")});
    // Written out as it stands, this value would end its line and start a header of its own.
    tampered.headers.append({QByteArray("X-Echo"), QByteArray("a\r\nInjected: 1")});
    tampered.headers.append({QByteArray("X-Kept"), QByteArray("yes")});
    backend.queueAnswer("GET", "/api/after", tampered);
    RawClient client(port());
    ASSERT_TRUE(client.connected());

    client.write("HEAD /api/h HTTP/1.1\r\nHost: x\r\n\r\n");
    // The head announces five bytes that never follow. Without the flag, takeResponse() would keep
    // waiting for them.
    const auto head = client.readResponse(true);
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->head.contains("Content-Length: 5\r\n"));
    client.write("GET /api/nc HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto empty = client.readResponse();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 204);
    EXPECT_FALSE(empty->head.contains("Content-Length"));
    // Had a body leaked after either head, this answer would come out garbled.
    client.write("GET /api/after HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto after = client.readResponse();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(after->body, "after");
    EXPECT_FALSE(after->head.contains("999"));
    EXPECT_FALSE(after->head.contains("Injected"));
    EXPECT_TRUE(after->head.contains("X-Kept: yes\r\n"));
}

TEST_F(StandInConnectionTest, ClosesAfterTheAnswerWhenTheClientAsks)
{
    // One client asks for the close by header, the other by speaking HTTP/1.0, where a connection
    // is not kept open unless requested.
    const QByteArray requests[] = {
        "GET /api/x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
        "GET /api/x HTTP/1.0\r\n\r\n",
    };
    for (const QByteArray &request : requests) {
        RawClient client(port());
        ASSERT_TRUE(client.connected());
        client.write(request);
        // Not const, because takeResponse() removes what it parses from the front.
        std::optional<QByteArray> received = client.readUntilClosed();
        ASSERT_TRUE(received) << request.constData();
        const auto response = takeResponse(*received);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 404);
        EXPECT_TRUE(response->head.contains("Connection: close\r\n"));
    }
}

struct MalformedCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters and digits, or
    // underscores.
    const char *name;
    QByteArray wire;
};

// googletest finds this by argument-dependent lookup, so it has to share the namespace of
// MalformedCase. It keeps failure output to the name instead of dumping up to 70 KiB of wire
// bytes.
void PrintTo(const MalformedCase &c, std::ostream *os)
{
    *os << c.name;
}

class MalformedRequest : public ::testing::TestWithParam<MalformedCase>
{
protected:
    StandInBackend backend;
};

TEST_P(MalformedRequest, GetsBadRequestAndTheConnectionClosed)
{
    const quint16 port = static_cast<quint16>(backend.origin().port());
    {
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        client.write(GetParam().wire);
        // Reading up to the close checks two things at once: that an answer came and that the
        // server ended the connection itself.
        std::optional<QByteArray> received = client.readUntilClosed();
        ASSERT_TRUE(received) << "the connection stayed open";
        const auto response = takeResponse(*received);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 400);
        EXPECT_TRUE(response->head.contains("Connection: close\r\n"));
        EXPECT_EQ(response->body, R"({"error":"bad_request"})");
    }
    // A refused request must leave no trace in the log. It is read after the close, when the
    // server has dealt with the input.
    EXPECT_TRUE(backend.requests().isEmpty());

    // The server carries on.
    RawClient next(port);
    ASSERT_TRUE(next.connected());
    next.write("GET /api/x HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto response = next.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
}

// The TLS bytes come from hex because they include zeros, at which a string literal would be cut
// off. "oversizedBody" declares 67108865 bytes, one more than 64 MiB, but sends three, so the
// refusal must rest on the declared length. The unterminated head likewise has to be refused
// before any blank line arrives.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRequest,
    ::testing::Values(
        MalformedCase{"garbage", "\x7f\x01 hello\r\n\r\n"},
        // A TLS hello has no line end, but its first byte already rules out a method.
        MalformedCase{"tlsHello", QByteArray::fromHex("160301020001000001fc0303")},
        MalformedCase{"missingVersion", "GET /api/x\r\n\r\n"},
        MalformedCase{"headerWithoutColon", "GET /api/x HTTP/1.1\r\nHost x\r\n\r\n"},
        MalformedCase{"oversizedHead", "GET /api/x HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n"},
        MalformedCase{"unterminatedOversizedHead", "GET /api/x HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a')},
        MalformedCase{"oversizedBody", "POST /api/x HTTP/1.1\r\nContent-Length: 67108865\r\n\r\nabc"},
        MalformedCase{"conflictingLengths",
                      "POST /api/x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
        MalformedCase{"badChunk", "POST /api/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\nabc\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StandInConnectionTest, ClientLeavingDuringADelayedAnswerDoesNotDisturbTheServer)
{
    StandInAnswer slow = StandInAnswer::json(200, "late");
    slow.delay = 100ms;
    backend.queueAnswer("GET", "/api/slow", slow);
    {
        RawClient client(port());
        ASSERT_TRUE(client.connected());
        // write() returns once the bytes are handed to the system, so the abort that follows does
        // not discard a request still queued in the socket.
        client.write("GET /api/slow HTTP/1.1\r\nHost: x\r\n\r\n");
        client.close();
    }
    // Give the held-back answer time to come due with nobody left to take it. Bounded, three
    // times its delay: the server has nothing to show for it but must not be disturbed.
    QTest::qWait(300);

    RawClient next(port());
    ASSERT_TRUE(next.connected());
    next.write("GET /api/x HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto response = next.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
}

TEST_F(StandInConnectionTest, WebSocketRequestCanBeHandedToAWebSocketServer)
{
    // The realtime endpoint will hand its connections over like this; the canned refusal
    // shows that tests can still refuse an upgrade with a status of their choice.
    backend.onServerThread([](StandInServer &server, StandInState &) {
        // Created inside the callback so that it lives in the server's thread, as its parent does;
        // Qt requires both to share one. The parent also deletes it.
        auto *webSockets = new QWebSocketServer(QStringLiteral("stand-in"), QWebSocketServer::NonSecureMode, &server);
        QObject::connect(webSockets, &QWebSocketServer::newConnection, webSockets, [webSockets] {
            // One signal may stand for several pending connections, so they are drained until null
            // comes back.
            while (QWebSocket *socket = webSockets->nextPendingConnection()) {
                socket->setParent(webSockets);
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [socket](const QString &text) {
                    socket->sendTextMessage(QStringLiteral("echo ") + text);
                });
            }
        });
        // Returning true means the handler has taken the socket over, false that it declines. The
        // path is compared without the query, so "?ticket=t1" does not prevent a match.
        server.setUpgradeHandler([webSockets](QTcpSocket *socket, const RecordedRequest &request) {
            if (request.path() != "/api/v1/realtime")
                return false;
            webSockets->handleConnection(socket);
            return true;
        });
    });
    // A queued answer comes before the upgrade handler and is used up by one request. The first
    // attempt therefore gets the 401, and the second, with the queue empty, reaches the handler.
    backend.queueAnswer("GET", "/api/v1/realtime", StandInAnswer::json(401, R"({"error":"unauthorized"})"));
    QUrl url = backend.apiBaseURL();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/api/v1/realtime"));
    url.setQuery(QStringLiteral("ticket=t1"));

    QWebSocket refused;
    refused.setProxy(QNetworkProxy::NoProxy);
    // QWebSocket::error names both a getter and a signal, so the overload has to be picked. The
    // spy is set up before open() so that no emission is missed.
    QSignalSpy refusedErrors(&refused, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    refused.open(url);
    EXPECT_TRUE(refusedErrors.wait(waitMs));

    QWebSocket client;
    client.setProxy(QNetworkProxy::NoProxy);
    QSignalSpy connected(&client, &QWebSocket::connected);
    QSignalSpy messages(&client, &QWebSocket::textMessageReceived);
    client.open(url);
    // QWebSocket works asynchronously, unlike RawClient; wait() runs the event loop that drives
    // the handshake.
    ASSERT_TRUE(connected.wait(waitMs));
    client.sendTextMessage(QStringLiteral("hi"));
    ASSERT_TRUE(messages.wait(waitMs));
    EXPECT_EQ(messages.front().front().toString(), QStringLiteral("echo hi"));

    const QList<RecordedRequest> requests = backend.requests();
    // The refused attempt is recorded too, so index 1 is the accepted one.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].target, "/api/v1/realtime?ticket=t1");
    EXPECT_EQ(requests[1].header("upgrade").value_or("").toLower(), "websocket");
    client.close();
}

} // namespace
