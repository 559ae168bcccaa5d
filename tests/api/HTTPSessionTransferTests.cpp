// How HTTPSession carries a body that comes slowly or that must not be held: the deadline
// that no trickle moves, and a body handed to a sink as it arrives. Against a loopback
// server whose every byte the test writes itself.
#include "api/HTTPSession.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Answers the first request of a connection with `head`; the body is what the test sends.
class HandFedServer
{
public:
    HandFedServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *next = server.nextPendingConnection()) {
                socket = next;
                QObject::connect(next, &QTcpSocket::readyRead, next, [this, next] {
                    request += next->readAll();
                    if (!answered && request.contains("\r\n\r\n")) {
                        answered = true;
                        next->write(head);
                    }
                });
            }
        });
    }

    [[nodiscard]] QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/audio").arg(server.serverPort()));
    }

    // Once the head is out; before, nothing.
    void send(const QByteArray &bytes)
    {
        if (socket && answered)
            socket->write(bytes);
    }

    QByteArray head;

private:
    QTcpServer server;
    QPointer<QTcpSocket> socket;
    QByteArray request;
    bool answered = false;
};

class HTTPSessionTransfer : public ::testing::Test
{
protected:
    HTTPSessionTransfer() { manager.setProxy(QNetworkProxy::NoProxy); }

    [[nodiscard]] HTTPRequest get(std::chrono::milliseconds timeout) const
    {
        QNetworkRequest request(server.url());
        request.setTransferTimeout(int(timeout.count()));
        return HTTPRequest{request, "GET", std::nullopt, std::nullopt};
    }

    // Sends `piece` every `interval` once the head is out, as long as the test runs.
    void feed(QByteArray piece, std::chrono::milliseconds interval)
    {
        QObject::connect(&feeder, &QTimer::timeout, &feeder, [this, piece] { server.send(piece); });
        feeder.start(interval);
    }

    // The two ways a body is read: whole into memory, or handed to a sink.
    enum class Reading { whole, streamed };

    [[nodiscard]] QCoro::Task<HTTPResponse> fetch(Reading reading, HTTPRequest request,
                                                  std::shared_ptr<QByteArray> sunk) const
    {
        if (reading == Reading::whole)
            return session.data(std::move(request));
        return session.download(std::move(request),
                                HTTPSession::BodySink{{}, [sunk](QByteArrayView bytes) { sunk->append(bytes); }});
    }

    HandFedServer server;
    QNetworkAccessManager manager;
    HTTPSession session{&manager};
    QTimer feeder;
};

// A body that trickles in a byte at a time, well within the time-out, restarts the idle
// time-out with every byte; the deadline still ends the transfer soon after one time-out,
// as a time-out that says why, however the body is read.
TEST_F(HTTPSessionTransfer, ATrickleTimesOutThoughItsBytesKeepComing)
{
    for (const Reading reading : {Reading::whole, Reading::streamed}) {
        SCOPED_TRACE(reading == Reading::whole ? "read whole" : "streamed");
        HandFedServer fresh;
        fresh.head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mp4\r\nContent-Length: 1000000\r\n\r\n";
        QNetworkRequest request(fresh.url());
        request.setTransferTimeout(300);
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, &trickle, [&fresh] { fresh.send("x"); });
        trickle.start(20);

        try {
            runCoro(fetch(reading, HTTPRequest{request, "GET", std::nullopt, std::nullopt},
                          std::make_shared<QByteArray>()),
                    10s);
            ADD_FAILURE() << "a trickle was waited for to its end";
        } catch (const TransportError &error) {
            EXPECT_EQ(error.code(), QNetworkReply::TimeoutError) << error.what();
            EXPECT_FALSE(error.isCancellation());
            EXPECT_EQ(error.message(), QStringLiteral("The request timed out: the transfer was too slow."));
        } catch (const CoroutineTimeout &) {
            ADD_FAILURE() << "a trickle never timed out";
        }
    }
}

// A body that comes at a real rate, however long it takes, is never cut off: the deadline
// moves on with the bytes.
TEST_F(HTTPSessionTransfer, ABodyAtARealRateOutlastsManyTimeOuts)
{
    constexpr qsizetype pieces = 60;
    const QByteArray piece(1024, 'a');
    server.head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(pieces * piece.size()) + "\r\n\r\n";
    feed(piece, 20ms); // 50 KiB/s, four times a 300 ms time-out in all

    const HTTPResponse response = runCoro(session.data(get(300ms)), 20s);

    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, piece.repeated(pieces));
}

// A streamed body reaches the sink while it is still coming, after the sink saw the head;
// the response then carries no body of its own.
TEST_F(HTTPSessionTransfer, AStreamedBodyReachesTheSinkAsItComes)
{
    server.head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mp4\r\nContent-Length: 10\r\n\r\n";
    std::optional<HTTPResponse> begun;
    QByteArray sunk;
    HTTPSession::BodySink sink{
        [&](const HTTPResponse &head) {
            EXPECT_TRUE(sunk.isEmpty()) << "bytes came before the head";
            begun = head;
        },
        [&](QByteArrayView bytes) { sunk.append(bytes); },
    };
    std::optional<HTTPResponse> response;
    auto run = [&]() -> QCoro::Task<void> { response = co_await session.download(get(5s), sink); };
    QCoro::Task<void> running = run();

    ASSERT_TRUE(waitUntil([&] { return begun.has_value(); }));
    EXPECT_EQ(begun->statusCode, 200);
    EXPECT_EQ(begun->header("Content-Length"), QByteArray("10"));
    server.send("first");
    ASSERT_TRUE(waitUntil([&] { return sunk == "first"; })) << "the first half waited for the rest";
    EXPECT_FALSE(response);
    server.send("-last");
    runCoro(std::move(running));

    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode, 200);
    EXPECT_TRUE(response->body.isEmpty());
    EXPECT_EQ(sunk, QByteArray("first-last"));
}

// A sink that refuses the answer stops the transfer at once; the request throws what it threw.
TEST_F(HTTPSessionTransfer, ASinksRefusalEndsTheTransfer)
{
    server.head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n";
    QByteArray sunk;
    HTTPSession::BodySink sink{
        [](const HTTPResponse &) { throw std::system_error(ENOSPC, std::generic_category(), "too large"); },
        [&](QByteArrayView bytes) { sunk.append(bytes); },
    };
    feed("audio", 20ms);
    try {
        runCoro(session.download(get(5s), sink), 10s);
        ADD_FAILURE() << "a refused answer was read";
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code().value(), ENOSPC);
    }
    EXPECT_TRUE(sunk.isEmpty());
}

} // namespace
