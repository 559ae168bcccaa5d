// The websocket client against Qt's websocket server and against scripted raw servers, all
// on loopback in the test's thread.
#include "RealtimeTestSupport.h"

#include "realtime/RealtimeWebSocket.h"
#include "realtime/WebSocketProtocol.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using RealtimeTest::waitMs;
using RealtimeTest::waitUntil;

// One `sendFinished` report. `error` is empty when the send succeeded.
struct Finished
{
    RealtimeSocket::MessageId id;
    std::optional<QString> error;
};

// Everything a socket reports, in order.
struct Recorder
{
    // The connections hold this recorder's address, so it must stay where it was built while the
    // socket can still emit.
    explicit Recorder(RealtimeSocket &socket)
    {
        QObject::connect(&socket, &RealtimeSocket::textMessageReceived, &socket,
                         [this](const QByteArray &text) { events.push_back("text:" + text); });
        QObject::connect(&socket, &RealtimeSocket::binaryMessageReceived, &socket, [this](const QByteArray &data) {
            events.push_back("binary:" + QByteArray::number(data.size()));
        });
        QObject::connect(&socket, &RealtimeSocket::sendFinished, &socket,
                         [this](RealtimeSocket::MessageId id, const std::optional<QString> &error) {
                             sends.push_back({id, error});
                             // Sends go into both lists: `sends` keeps the error text and id for
                             // checks, and `events` shows where the send finished relative to
                             // messages, pongs and the failure.
                             events.push_back((error ? "send-failed:" : "sent:") + QByteArray::number(id));
                         });
        QObject::connect(&socket, &RealtimeSocket::pingFinished, &socket,
                         [this](RealtimeSocket::MessageId id, const std::optional<QString> &error) {
                             events.push_back((error ? "ping-failed:" : "pong:") + QByteArray::number(id));
                         });
        QObject::connect(&socket, &RealtimeSocket::failed, &socket, [this](const RealtimeSocketFailure &f) {
            failure = f;
            events.push_back("failed");
        });
    }

    std::vector<QByteArray> events;
    std::vector<Finished> sends;
    // Stays empty until the socket reports its end, which is what the tests poll for. A repeated
    // report would overwrite it, but would show up as a second "failed" in `events`.
    std::optional<RealtimeSocketFailure> failure;
};

// The subprotocols travel as one raw comma-separated header, exactly as given. The transfer
// timeout doubles as the limit on connecting: the silent-server test passes 200 ms here and
// expects the socket to give up.
QNetworkRequest requestFor(const QUrl &url, QByteArray subprotocols = "voxtide.v1, voxtide.auth.dG9r",
                           int timeoutMs = 5000)
{
    QNetworkRequest request(url);
    request.setRawHeader("Sec-WebSocket-Protocol", subprotocols);
    request.setRawHeader("X-Client", "mac-direct");
    request.setTransferTimeout(timeoutMs);
    return request;
}

// Runs the client against Qt's own websocket implementation. The handlers installed in SetUp fill
// `peers` and `received` from the event loop, so a test has to wait on them before reading either.
class QtServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client offers two subprotocols and the server knows one of them, so the negotiated
        // result has to be `voxtide.v1`.
        server.setSupportedSubprotocols({QStringLiteral("voxtide.v1")});
        server.setProxy(QNetworkProxy::NoProxy);
        // No port is given, so the system picks a free one and `url()` reads it back. A failed
        // assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            while (QWebSocket *peer = server.nextPendingConnection()) {
                peer->setParent(&server);
                peers.push_back(peer);
                QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                                 [this](const QString &text) { received.push_back("text:" + text.toUtf8()); });
                QObject::connect(peer, &QWebSocket::binaryMessageReceived, peer, [this](const QByteArray &data) {
                    received.push_back("binary:" + data);
                });
                // Read at the moment the connection is accepted, so a test must set `greeting`
                // before it opens its socket.
                if (greeting)
                    peer->sendTextMessage(*greeting);
            }
        });
    }

    QUrl url(const QString &path = QStringLiteral("/v1/realtime/sessions/s1?ticket=t1")) const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

    QWebSocketServer server{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
    // Guarded pointers: an entry turns null if its socket is destroyed, and clearing the vector
    // does not destroy the sockets.
    std::vector<QPointer<QWebSocket>> peers;
    std::vector<QByteArray> received;
    std::optional<QString> greeting;
};

TEST_F(QtServer, ExchangesMessagesAndFinishesEachSendInOrder)
{
    greeting = QStringLiteral("{\"type\":\"hello\"}");
    RealtimeWebSocket socket;
    Recorder recorder(socket);
    socket.open(requestFor(url()));
    // Sent before the upgrade: held until it completes.
    const auto first = socket.send(RealtimeSocketMessage::text("{\"type\":\"start\"}"));
    ASSERT_TRUE(waitUntil([&] { return !peers.empty(); }, waitMs));
    // 70000 bytes is past 65535, the largest size a 16-bit length field can hold, so this message
    // needs the 64-bit form.
    const auto second = socket.send(RealtimeSocketMessage::binary(QByteArray(70000, 'a')));
    const auto third = socket.send(RealtimeSocketMessage::text("{\"type\":\"pause\"}"));
    const auto ping = socket.sendPing();
    // Both ends need waiting for: three messages on the server, and on the client the greeting,
    // three finished sends and one pong, which makes five events.
    ASSERT_TRUE(waitUntil([&] { return received.size() == 3 && recorder.events.size() >= 5; }, waitMs));

    EXPECT_EQ(received[0], "text:{\"type\":\"start\"}");
    EXPECT_EQ(received[1], "binary:" + QByteArray(70000, 'a'));
    EXPECT_EQ(received[2], "text:{\"type\":\"pause\"}");
    ASSERT_EQ(recorder.sends.size(), 3u);
    EXPECT_EQ(recorder.sends[0].id, first);
    EXPECT_EQ(recorder.sends[1].id, second);
    EXPECT_EQ(recorder.sends[2].id, third);
    for (const Finished &f : recorder.sends)
        EXPECT_FALSE(f.error);
    // The greeting is expected ahead even of the send that was queued before the upgrade. The
    // pong's place is not fixed, so the check after this one searches for it.
    EXPECT_EQ(recorder.events.front(), "text:{\"type\":\"hello\"}");
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "pong:" + QByteArray::number(ping)),
              recorder.events.end());

    // What the server saw of the upgrade.
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0]->requestUrl().query(), u"ticket=t1");
    EXPECT_EQ(peers[0]->request().rawHeader("Sec-WebSocket-Protocol"), "voxtide.v1, voxtide.auth.dG9r");
    EXPECT_EQ(peers[0]->request().rawHeader("X-Client"), "mac-direct");
    // The server's answer names only the protocol it supports, while the offer above keeps both
    // entries.
    EXPECT_EQ(peers[0]->subprotocol(), u"voxtide.v1");

    // Messages the other way, any size.
    peers[0]->sendBinaryMessage(QByteArray(1 << 20, 'b'));
    // Sent last as a marker: once it is the newest event, the 1 MiB message before it must have
    // been reported, as the entry just in front with 1 << 20 = 1048576 bytes.
    peers[0]->sendTextMessage(QStringLiteral("{\"type\":\"later\"}"));
    ASSERT_TRUE(waitUntil([&] { return recorder.events.back() == "text:{\"type\":\"later\"}"; }, waitMs));
    EXPECT_EQ(recorder.events[recorder.events.size() - 2], "binary:1048576");
    EXPECT_FALSE(recorder.failure);
}

TEST_F(QtServer, CancelClosesWithTheCodeAndReportsNothingInsideTheCall)
{
    RealtimeWebSocket socket;
    Recorder recorder(socket);
    socket.open(requestFor(url()));
    ASSERT_TRUE(waitUntil([&] { return !peers.empty(); }, waitMs));
    socket.send(RealtimeSocketMessage::text("{}"));
    // A filled `peers` only shows that the server accepted. Sends are held until the upgrade
    // completes, so a finished one shows that the client's side is open too and `cancel` has a
    // live connection to close.
    ASSERT_TRUE(waitUntil([&] { return !recorder.sends.empty(); }, waitMs));
    // Created before the cancel, because a spy records only the signals emitted after it is
    // attached.
    QSignalSpy disconnected(peers[0].data(), &QWebSocket::disconnected);

    socket.cancel(1001);
    // Checked before the event loop runs again: `cancel` must return without having reported
    // anything, so a caller is not re-entered from its own call. The failure arrives in the later
    // wait.
    EXPECT_FALSE(recorder.failure);
    ASSERT_TRUE(disconnected.wait(waitMs));
    // `CloseCodeGoingAway` is 1001, the code handed to `cancel`.
    EXPECT_EQ(peers[0]->closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    ASSERT_TRUE(waitUntil([&] { return recorder.failure.has_value(); }, waitMs));
    // A send after the end fails, later.
    const auto late = socket.send(RealtimeSocketMessage::text("{}"));
    // The count is still 1 right after the call, so the caller holds the id in `late` before the
    // report that carries it arrives.
    EXPECT_EQ(recorder.sends.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return recorder.sends.size() == 2; }, waitMs));
    EXPECT_EQ(recorder.sends[1].id, late);
    EXPECT_TRUE(recorder.sends[1].error);
}

TEST_F(QtServer, ServerCloseAndServerAbortEndTheSocket)
{
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "abort" : "close");
        // Both rounds share one server, so the old entry has to go. Otherwise the wait below would
        // pass at once and `peers[0]` would be the previous round's socket.
        peers.clear();
        RealtimeWebSocket socket;
        Recorder recorder(socket);
        socket.open(requestFor(url()));
        ASSERT_TRUE(waitUntil([&] { return !peers.empty(); }, waitMs));
        socket.send(RealtimeSocketMessage::text("{}"));
        ASSERT_TRUE(waitUntil([&] { return !recorder.sends.empty(); }, waitMs));
        if (abort)
            peers[0]->abort();
        else
            peers[0]->close(QWebSocketProtocol::CloseCodeAbnormalDisconnection);
        ASSERT_TRUE(waitUntil([&] { return recorder.failure.has_value(); }, waitMs));
        // The status belongs to an upgrade refused over HTTP. Here the upgrade succeeded, so it
        // stays empty in both rounds.
        EXPECT_FALSE(recorder.failure->refusedUpgradeStatus);
        // Only an orderly close delivers a code to quote, here 1006 for
        // `CloseCodeAbnormalDisconnection`. The wording after an abort is left open.
        if (!abort) {
            EXPECT_EQ(recorder.failure->description,
                      u"The translation service closed the connection (code 1006).");
        }
        EXPECT_EQ(recorder.events.back(), "failed");
    }
}

// A server that answers every connection with the same bytes, then closes or stays silent.
class ScriptedServer : public ::testing::Test
{
protected:
    // Starts listening and installs the handler, so a test that calls it again must first close
    // the server and disconnect its signals. An empty `answer` means the request is read and never
    // answered, whatever `closeAfter` says.
    void serve(QByteArray answer, bool closeAfter = true)
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, answer, closeAfter] {
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                peer->setParent(&server);
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, answer, closeAfter] {
                    request += peer->readAll();
                    // The request may arrive in pieces, so nothing is written until the blank line
                    // that ends its head has been collected.
                    if (!request.contains("\r\n\r\n") || answer.isEmpty())
                        return;
                    peer->write(answer);
                    if (closeAfter)
                        peer->disconnectFromHost();
                });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/x?ticket=t").arg(server.serverPort())); }

    QTcpServer server;
    // Grows across connections. Tests that loop clear it, or the blank line of an earlier request
    // would trigger the answer too soon.
    QByteArray request;
};

TEST_F(ScriptedServer, RefusedUpgradeReportsItsStatusAfterFailingQueuedSends)
{
    for (const int status : {401, 423, 500}) {
        SCOPED_TRACE(status);
        server.close();
        // Removes the previous round's `newConnection` handler, which would otherwise still take
        // connections and answer them with the old status. Closing first matters as well, since a
        // server that is already listening cannot listen again.
        server.disconnect();
        request.clear();
        serve("HTTP/1.1 " + QByteArray::number(status) + " No\r\nContent-Type: application/json\r\n"
              "Content-Length: 2\r\n\r\n{}");
        RealtimeWebSocket socket;
        Recorder recorder(socket);
        socket.open(requestFor(url()));
        // The send and the ping are both queued before any upgrade, so neither can reach the
        // server. Each must still be finished, with an error.
        const auto start = socket.send(RealtimeSocketMessage::text("{\"type\":\"start\"}"));
        const auto ping = socket.sendPing();
        ASSERT_TRUE(waitUntil([&] { return recorder.failure.has_value(); }, waitMs));
        EXPECT_EQ(recorder.failure->refusedUpgradeStatus, status);
        EXPECT_EQ(recorder.failure->description,
                  QStringLiteral("The translation service refused the connection (HTTP %1).").arg(status));
        // Comparing the whole list fixes the order and rules out extras: the queued items fail in
        // the order they were queued, and the socket's own failure comes last.
        EXPECT_EQ(recorder.events, (std::vector<QByteArray>{"send-failed:" + QByteArray::number(start),
                                                            "ping-failed:" + QByteArray::number(ping), "failed"}));
        // The request as it went out: our headers, the key, never a token outside the subprotocol.
        EXPECT_TRUE(request.startsWith("GET /v1/x?ticket=t HTTP/1.1\r\n"));
        EXPECT_TRUE(request.contains("\r\nSec-WebSocket-Protocol: voxtide.v1, voxtide.auth.dG9r\r\n"));
        EXPECT_TRUE(request.contains("\r\nSec-WebSocket-Version: 13\r\n"));
        // Header names ignore case, so the request is lowered before the search.
        EXPECT_FALSE(request.toLower().contains("authorization"));
    }
}

TEST_F(ScriptedServer, AnswersThatDoNotUpgradeFailWithoutAStatus)
{
    struct Case
    {
        const char *name;
        QByteArray answer;
    };
    // The first answer does say 101, but its accept value does not match the key. It still counts
    // as a failed upgrade and not as a refusal with a status.
    const Case cases[] = {
        {"wrong accept", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Accept: nope\r\n\r\n"},
        {"not http", "SSH-2.0-OpenSSH\r\n\r\n"},
        {"closed without an answer", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.close();
        server.disconnect();
        request.clear();
        // `serve` would keep the connection open for an empty answer, which is the timeout case.
        // Here the server has to hang up without replying, so the handler is written out.
        if (c.answer.isEmpty()) {
            ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
            QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
                while (QTcpSocket *peer = server.nextPendingConnection())
                    peer->disconnectFromHost();
            });
        } else {
            // The server leaves the connection open after answering, so the failure cannot come
            // from the server closing it.
            serve(c.answer, false);
        }
        RealtimeWebSocket socket;
        Recorder recorder(socket);
        socket.open(requestFor(url()));
        ASSERT_TRUE(waitUntil([&] { return recorder.failure.has_value(); }, waitMs));
        EXPECT_FALSE(recorder.failure->refusedUpgradeStatus);
    }
}

TEST_F(ScriptedServer, SilentServerTimesOutAfterTheRequestTimeout)
{
    // An empty answer makes the server accept and read but never reply, leaving the timeout as the
    // way for the attempt to end.
    serve({}, false);
    RealtimeWebSocket socket;
    Recorder recorder(socket);
    // 200 ms is far below the 5 seconds `waitUntil` allows, so the socket's own limit runs out
    // first.
    socket.open(requestFor(url(), "voxtide.v1", 200));
    ASSERT_TRUE(waitUntil([&] { return recorder.failure.has_value(); }, waitMs));
    EXPECT_EQ(recorder.failure->description, u"The connection to the translation service timed out.");
}

// A server that completes the upgrade itself, then sends frames exactly as a test writes
// them, and keeps every byte the client sends after its upgrade request.
class UpgradingServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                peer->setParent(&server);
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] { read(*peer); });
                QObject::connect(peer, &QTcpSocket::disconnected, peer, [this] { clientGone = true; });
            }
        });
    }

    // Handles two phases with one buffer. Until the blank line arrives, `fromClient` collects the
    // upgrade request. After that the request is cut off, and the buffer holds nothing but the
    // client's frames, which is what `closeCodeFromClient` relies on.
    void read(QTcpSocket &peer)
    {
        fromClient += peer.readAll();
        if (upgraded)
            return;
        const qsizetype end = fromClient.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QByteArray key;
        // Splitting at the newline leaves a carriage return on each line, which `trimmed` removes
        // together with the space after the colon. The key must be exact, because the accept value
        // is computed from it.
        for (const QByteArray &line : fromClient.first(end).split('\n')) {
            if (line.toLower().startsWith("sec-websocket-key:"))
                key = line.sliced(line.indexOf(':') + 1).trimmed();
        }
        // The 4 is the length of the blank-line marker. This has to come after the key has been
        // read, since it discards the header lines.
        fromClient.remove(0, end + 4);
        upgraded = true;
        // The test's frames go out in the same write as the response, so the client can find frame
        // bytes directly behind the response head and must not lose them.
        peer.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Accept: "
                   + WebSocketProtocol::acceptValue(key) + "\r\n\r\n" + frames);
    }

    // The code of the first close frame among the client's frames, which are masked.
    std::optional<quint16> closeCodeFromClient() const
    {
        const auto *bytes = reinterpret_cast<const uchar *>(fromClient.constData());
        qsizetype at = 0;
        while (at + 2 <= fromClient.size()) {
            // The low seven bits hold the length and the top bit is the mask flag. The values 126
            // and 127 are markers saying that the real length follows in two or eight bytes.
            quint64 length = bytes[at + 1] & 0x7F;
            qsizetype head = 2;
            if (length == 126 && at + 4 <= fromClient.size()) {
                length = qFromBigEndian<quint16>(bytes + at + 2);
                head = 4;
            } else if (length == 127 && at + 10 <= fromClient.size()) {
                length = qFromBigEndian<quint64>(bytes + at + 2);
                head = 10;
            }
            // Four mask bytes sit between the length and the payload. For a short frame at offset
            // 0, the payload starts at 0 + 2 + 4 = 6.
            const qsizetype payload = at + head + 4;
            if (quint64(fromClient.size() - payload) < length)
                return std::nullopt;
            // Opcode 8 is a close. One with an empty payload is legal but carries no code, so the
            // scan moves past it.
            if ((bytes[at] & 0x0F) == 0x8 && length >= 2) {
                const uchar *mask = bytes + payload - 4;
                // Undoes the mask and joins the bytes, high one first. With mask bytes 0x12 0x34,
                // code 1007 (0x03EF) arrives as 0x11 0xDB and comes back as 0x03 0xEF.
                return quint16((bytes[payload] ^ mask[0]) << 8 | (bytes[payload + 1] ^ mask[1]));
            }
            at = payload + qsizetype(length);
        }
        return std::nullopt;
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/x?ticket=t").arg(server.serverPort())); }

    QTcpServer server;
    QByteArray frames;
    QByteArray fromClient;
    bool upgraded = false;
    bool clientGone = false;
};

// Frames as a server writes them: never masked, short payloads only.
QByteArray shortServerFrame(quint8 firstByte, const QByteArray &payload)
{
    // The second byte is the bare length, so the payload must stay at 125 bytes or fewer. In the
    // first byte the top bit marks the final fragment and the low four bits are the opcode: 0x01
    // starts a text, 0x80 ends it, and 0x81 is a whole text.
    return QByteArray(1, char(firstByte)) + char(payload.size()) + payload;
}

TEST_F(UpgradingServer, WhatTheServerMustNotSendFailsTheConnectionWithACloseTheServerReads)
{
    struct Case
    {
        const char *name;
        QByteArray frames;
        quint16 closeCode;
        const char16_t *description;
    };
    // The byte 0xFF never occurs in UTF-8. 0xCE opens a two-byte character that "A" cannot finish,
    // so that text is broken only across its fragments. 0xC1 is a final text frame with a reserved
    // bit set.
    const Case cases[] = {
        {"text that is not UTF-8", shortServerFrame(0x81, "{\"text\":\"\xff\"}"), 1007,
         u"The translation service sent text that is not valid UTF-8."},
        {"a character broken between fragments", shortServerFrame(0x01, "{\"text\":\"\xce") + shortServerFrame(0x80, "A\"}"),
         1007, u"The translation service sent text that is not valid UTF-8."},
        {"a reserved bit", shortServerFrame(0xC1, "{}"), 1002,
         u"The translation service sent a message this app cannot read."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fromClient.clear();
        // Left true, it would make the server treat the next upgrade request as frames and never
        // answer it.
        upgraded = false;
        clientGone = false;
        // Before each bad message, a good one whose "é" is split between its fragments.
        frames = shortServerFrame(0x01, "caf\xc3") + shortServerFrame(0x80, "\xa9") + c.frames;
        RealtimeWebSocket socket;
        Recorder recorder(socket);
        socket.open(requestFor(url()));
        // The failure alone is not enough: the close frame is read from the server's side, so the
        // test also waits until the server has seen the client leave.
        ASSERT_TRUE(waitUntil([&] { return clientGone && recorder.failure.has_value(); }, waitMs));

        EXPECT_EQ(closeCodeFromClient(), c.closeCode);
        EXPECT_EQ(recorder.failure->description, QString::fromUtf16(c.description));
        // The good message arrives whole before the failure, and nothing of the bad one is
        // reported.
        EXPECT_EQ(recorder.events, (std::vector<QByteArray>{"text:caf\xc3\xa9", "failed"}));
    }
}

TEST(RealtimeWebSocket, AddressesItCannotUseFailLater)
{
    // The first address has the wrong scheme and the second has no host, so neither gives the
    // socket anything to connect to.
    for (const char *address : {"http://127.0.0.1:1/x", "ws:///nohost"}) {
        RealtimeWebSocket socket;
        Recorder recorder(socket);
        socket.open(requestFor(QUrl(QString::fromUtf8(address))));
        // `open` must return before the failure is reported, even though the address alone already
        // decides the outcome.
        EXPECT_FALSE(recorder.failure) << address;
        ASSERT_TRUE(waitUntil([&] { return recorder.failure.has_value(); }, waitMs)) << address;
    }
    // Nothing listens on port 1.
    RealtimeWebSocket socket;
    Recorder recorder(socket);
    socket.open(requestFor(QUrl(QStringLiteral("ws://127.0.0.1:1/x"))));
    ASSERT_TRUE(waitUntil([&] { return recorder.failure.has_value(); }, waitMs));
    // The TCP connection itself is refused, so there was no HTTP answer to take a status from.
    EXPECT_FALSE(recorder.failure->refusedUpgradeStatus);
}

} // namespace
