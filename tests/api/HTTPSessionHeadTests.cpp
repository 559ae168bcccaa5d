// The head-only request of HTTPSession against a raw loopback server that controls
// exactly what goes on the wire, including a body that never finishes.
#include "api/HTTPSession.h"
#include "support/RunCoro.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Answers every request with the next scripted head and body bytes, then leaves the
// connection open, so a client that waits for the whole body would wait forever.
class ScriptedServer
{
public:
    // Connections are drained in a loop until nextPendingConnection returns null, so several that
    // are waiting at once are picked up by a single signal.
    ScriptedServer()
    {
        // No port is given, so the system picks a free one; url() reads it back with serverPort().
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                sockets.push_back(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                // The server itself never closes a socket, so a disconnect during a test means the
                // client let go of the connection.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++closedByClient; });
            }
        });
    }

    [[nodiscard]] QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

    // Answers are used up in order across connections, not per connection or per path. It must be
    // set before the request that needs it is sent.
    std::vector<QByteArray> script;
    // The first line of each request head, without its line break, in order of arrival, such as
    // "GET /export HTTP/1.1".
    std::vector<QByteArray> requestLines;
    int closedByClient = 0;

private:
    // TCP may deliver a head in pieces or several heads together, so bytes gather in a buffer and
    // the loop takes out complete heads until none is left. An incomplete head stays for the next
    // readyRead. A request body is not skipped, so this suits requests without one.
    void answer(QTcpSocket *socket)
    {
        QByteArray &pending = buffers[socket];
        pending += socket->readAll();
        while (true) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            requestLines.push_back(pending.first(pending.indexOf("\r\n")));
            // Drops the head and the four bytes of the blank line that ends it. For "GET /a
            // HTTP/1.1\r\n\r\n", end is 15 and 19 bytes go, which leaves the buffer at the start
            // of the next request.
            pending.remove(0, end + 4);
            // Once the script is used up, a request is still recorded but gets no answer.
            if (answered < script.size())
                socket->write(script[answered++]);
        }
    }

    QTcpServer server;
    std::vector<QTcpSocket *> sockets;
    // Keyed by socket, so that partial heads on parallel connections do not mix.
    std::map<QTcpSocket *, QByteArray> buffers;
    std::size_t answered = 0;
};

class HTTPSessionHead : public ::testing::Test
{
protected:
    // Without this a proxy configured on the machine could take the loopback requests.
    HTTPSessionHead() { manager.setProxy(QNetworkProxy::NoProxy); }

    HTTPRequest get(const QString &path) const
    {
        return HTTPRequest{QNetworkRequest(server.url(path)), "GET", std::nullopt, std::nullopt};
    }

    ScriptedServer server;
    QNetworkAccessManager manager;
    // Declared after the manager it points to, so it is destroyed first.
    HTTPSession session{&manager};
};

// 50 MB announced, a few bytes sent, and the rest never comes.
const QByteArray endlessAudio = "HTTP/1.1 200 OK\r\n"
                                "Content-Type: audio/webm; codecs=opus\r\n"
                                "Content-Disposition: attachment; filename=\"talk.webm\"\r\n"
                                "Content-Length: 50000000\r\n"
                                "\r\n"
                                "\x1a\x45\xdf\xa3";

TEST_F(HTTPSessionHead, ReturnsAtTheHeadAndCancelsTheTransfer)
{
    server.script = {endlessAudio};

    const HTTPResponse head = runCoro(session.responseHead(get(QStringLiteral("/export"))), std::chrono::seconds(10));

    EXPECT_EQ(head.statusCode, 200);
    // The server wrote "Content-Type"; asking in lower case shows that the lookup ignores case.
    EXPECT_EQ(head.header("content-type"), QByteArray("audio/webm; codecs=opus"));
    EXPECT_EQ(head.header("Content-Disposition"), QByteArray("attachment; filename=\"talk.webm\""));
    EXPECT_TRUE(head.body.isEmpty());
    // The connection is given up rather than left to download the rest.
    EXPECT_TRUE(QTest::qWaitFor([this] { return server.closedByClient == 1; }, 5000));
}

TEST_F(HTTPSessionHead, TheWholeBodyRequestWouldStillBeWaiting)
{
    server.script = {endlessAudio};
    HTTPRequest request = get(QStringLiteral("/export"));
    // Well under the 10 seconds given to runCoro, so the transfer's own time-out ends the wait and
    // surfaces as a TransportError.
    request.request.setTransferTimeout(1500);

    // Proves the scripted answer really never finishes, so the test above shows the
    // head request did not wait for the body.
    EXPECT_THROW(runCoro(session.data(std::move(request)), std::chrono::seconds(10)), TransportError);
}

TEST_F(HTTPSessionHead, RedirectsAreRefusedOrFollowedAsAsked)
{
    const QByteArray redirect = "HTTP/1.1 302 Found\r\n"
                                "Location: /storage/talk\r\n"
                                "Content-Disposition: attachment; filename=\"talk.caf\"\r\n"
                                "Content-Length: 0\r\n\r\n";
    // The first redirect answers the refused request, the second answers the followed one, and the
    // last answers the request that following leads to.
    server.script = {redirect, redirect, endlessAudio};

    const HTTPResponse refused =
        runCoro(session.responseHead(get(QStringLiteral("/export")), HTTPSession::Redirects::refuse));
    EXPECT_EQ(refused.statusCode, 302);
    EXPECT_EQ(refused.header("Location"), QByteArray("/storage/talk"));
    EXPECT_EQ(refused.header("Content-Disposition"), QByteArray("attachment; filename=\"talk.caf\""));
    // A single request line shows that /storage/talk was not asked for.
    ASSERT_EQ(server.requestLines.size(), 1u);

    const HTTPResponse followed = runCoro(session.responseHead(get(QStringLiteral("/export"))));
    EXPECT_EQ(followed.statusCode, 200);
    EXPECT_EQ(followed.header("Content-Type"), QByteArray("audio/webm; codecs=opus"));
    // One request from the refused call plus two from the followed one. The assertion also guards
    // the index below.
    ASSERT_EQ(server.requestLines.size(), 3u);
    EXPECT_EQ(server.requestLines[2], QByteArray("GET /storage/talk HTTP/1.1"));
}

TEST_F(HTTPSessionHead, RefusalsAreHeadsTooAndTransportFailuresThrow)
{
    // This body is complete and nine bytes long, so its absence below is not due to the server
    // holding it back.
    server.script = {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"};
    const HTTPResponse missing = runCoro(session.responseHead(get(QStringLiteral("/gone"))));
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_TRUE(missing.body.isEmpty());

    // Listening and closing again yields a port number on which nothing listens, so that
    // connecting to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    HTTPRequest nowhere{QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port))), "GET", std::nullopt,
                        std::nullopt};
    EXPECT_THROW(runCoro(session.responseHead(std::move(nowhere))), TransportError);
}

} // namespace

namespace {

TEST(HTTPSessionTimeout, ASilentServerIsATimeoutNotACancellation)
{
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.serverPort())));
    request.setTransferTimeout(200);
    try {
        // The temporary session lives until the end of the full expression, so it outlasts the
        // request that runCoro drives.
        runCoro(HTTPSession().data(HTTPRequest{request, "GET", std::nullopt, std::nullopt}));
        FAIL() << "a silent server gave an answer";
    } catch (const TransportError &error) {
        EXPECT_EQ(error.code(), QNetworkReply::TimeoutError);
        EXPECT_FALSE(error.isCancellation());
    }
}

TEST(HTTPSessionTimeout, ACancellationIsOneHoweverLateItComes)
{
    // A body that keeps coming, fast enough that the transfer never times out however
    // long it runs; the request is called off only once a whole time-out has gone by
    // since it was sent.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Becomes null when the socket is deleted, so a late tick of the trickle does not write to a
    // dangling pointer.
    QPointer<QTcpSocket> socket;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &socket] {
        socket = server.nextPendingConnection();
        // The head goes out as soon as the connection is made, without reading the request.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 50000000\r\n\r\n");
    });
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    constexpr int timeoutMs = 1500;
    QElapsedTimer running;
    running.start();
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, &manager, [&socket, &running, &manager] {
        if (socket)
            socket->write(QByteArray(1024, 'x'));
        // The clock starts before the request is sent; the extra 200 ms make sure that a full
        // time-out has passed since sending. The abort therefore falls at about 1700 ms.
        if (running.elapsed() > timeoutMs + 200) {
            // Replies are children of the manager that made them, which gives the test a way to
            // reach a reply that the session does not hand out.
            for (QNetworkReply *reply : manager.findChildren<QNetworkReply *>())
                reply->abort();
        }
    });
    // 1 KiB every 20 ms is about 50 KiB/s.
    trickle.start(20);

    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/slow").arg(server.serverPort())));
    request.setTransferTimeout(timeoutMs);
    try {
        runCoro(HTTPSession(&manager).data(HTTPRequest{request, "GET", std::nullopt, std::nullopt}));
        FAIL() << "a transfer that never ends gave an answer";
    } catch (const TransportError &error) {
        EXPECT_TRUE(error.isCancellation()) << error.what();
    }
}

} // namespace
