// The stand-in's realtime endpoint, driven by the client's own websocket from the test
// thread while the stand-in serves from its thread.
#include "model/LiveOutline.h"
#include "model/RealtimeEvent.h"
#include "realtime/RealtimeAudioFrameCodec.h"
#include "realtime/RealtimeWebSocket.h"
#include "standin/RealtimeRoutes.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/StandInBackend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Upper bound for each wait, not a fixed delay: the waits end as soon as their condition holds.
constexpr int eventWaitMs = 5000;
const QString owner = QStringLiteral("user-1");
const QString token = QStringLiteral("tok-1");

// The token travels in the subprotocol header, whose entries must be HTTP tokens. The URL-safe
// alphabet without padding avoids "/" and "=", which are not allowed there.
QByteArray authProtocol(const QString &t)
{
    return "voxtide.auth." + t.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// 100 ms of a square wave, or of silence.
QByteArray tone(bool loud, qsizetype samples = 2400)
{
    // Two bytes per sample, so the default 2400 samples make a frame of 4800 bytes.
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    // The loud wave changes sign every 20 samples, which at 2400 samples per 100 ms is a 600 Hz
    // tone. The quiet one is a constant 3 and not zero, so it also shows that near-silence is
    // treated as silence.
    for (qsizetype i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(loud ? ((i / 20) % 2 ? 8000 : -8000) : 3, pcm.data() + 2 * i);
    return pcm;
}

// One websocket to the stand-in, with everything it heard.
class Client
{
public:
    // Constructing a client already starts the connection. Whether it opened or was refused is
    // known only later, through events or failure.
    Client(const StandInBackend &backend, const QString &sessionId, const QString &ticket,
           QByteArray protocols = QByteArray())
    {
        QUrl url = backend.apiBaseURL();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(url.path() + QStringLiteral("/v1/realtime/sessions/") + sessionId);
        url.setQuery(QStringLiteral("ticket=") + ticket);
        QNetworkRequest request(url);
        // A null list means the regular offer of version plus token. Only a non-null value
        // replaces it, so cases that leave it {} send correct protocols and must fail for some
        // other reason.
        request.setRawHeader("Sec-WebSocket-Protocol",
                             protocols.isNull() ? "voxtide.v1, " + authProtocol(token) : protocols);
        // Both signals are connected before open, so no early message or refusal can be missed.
        QObject::connect(&socket, &RealtimeSocket::textMessageReceived, &socket, [this](const QByteArray &text) {
            events.append(QJsonDocument::fromJson(text).object());
        });
        QObject::connect(&socket, &RealtimeSocket::failed, &socket,
                         [this](const RealtimeSocketFailure &f) { failure = f; });
        socket.open(request);
    }

    void send(const QJsonObject &message)
    {
        socket.send(RealtimeSocketMessage::text(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    void start() { send({{QStringLiteral("type"), QStringLiteral("start")}, {QStringLiteral("resumable"), true}}); }
    void frame(qint64 sequence, const QByteArray &pcm)
    {
        // The timestamp follows from the sequence number at 100 ms a frame: frame 3 is stamped 300
        // ms. Skipping a number therefore also leaves a gap in time.
        socket.send(RealtimeSocketMessage::binary(RealtimeAudioFrameCodec::encode(sequence, sequence * 100, pcm)));
    }

    bool waitForEvent(const QString &type, int count = 1)
    {
        // Waiting runs the event loop of the test thread, which is what lets the socket deliver
        // its signals. The count is a minimum, and it covers all events since the client was made,
        // not just new ones.
        return QTest::qWaitFor([&] { return typesOf(type) >= count; }, eventWaitMs);
    }
    int typesOf(const QString &type) const
    {
        int n = 0;
        for (const QJsonObject &event : events)
            n += event.value(QStringLiteral("type")).toString() == type ? 1 : 0;
        return n;
    }
    std::optional<QJsonObject> lastOf(const QString &type) const
    {
        // Searches from the newest event back, so the first match is the latest one. The result is
        // empty if the type was never heard, and callers that dereference it wait for the type
        // first.
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (it->value(QStringLiteral("type")).toString() == type)
                return *it;
        }
        return std::nullopt;
    }

    RealtimeWebSocket socket;
    QList<QJsonObject> events;
    std::optional<RealtimeSocketFailure> failure;
};

class RealtimeRoutes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.acceptToken(owner, token);
        backend.acceptToken(QStringLiteral("user-2"), QStringLiteral("tok-2"));
        // Every test starts with session-1 granted and its ticket unused.
        ticket = grant(QStringLiteral("session-1"));
    }

    // A live session of user-1 translated into French and German, and a ticket for it.
    QString grant(const QString &id, QString subject = QStringLiteral("biology-chemistry")) const
    {
        QString ticket = QStringLiteral("ticket-") + id;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            StandInLiveSession session;
            session.id = id;
            session.owner = owner;
            session.ticket = ticket;
            // Five minutes ahead, well beyond the waits used here, so a ticket does not expire in
            // the middle of a test.
            session.ticketExpiresAt = QDateTime::currentDateTimeUtc().addSecs(300);
            session.request = QJsonObject{{QStringLiteral("sourceLanguage"), QStringLiteral("en")},
                                          {QStringLiteral("subject"), subject}};
            // The order matters to the speech test, which expects the last translation it hears to
            // be the German one.
            session.acceptedTargetLanguages = {QStringLiteral("fr"), QStringLiteral("de")};
            // A session has to be entered in both maps: the session under its id, and the id under
            // its ticket.
            state.sessions.sessions.insert(id, session);
            state.sessions.sessionIdByTicket.insert(ticket, id);
        });
        return ticket;
    }

    RealtimeSessionRecord record(const QString &id = QStringLiteral("session-1")) const
    {
        RealtimeSessionRecord r;
        // The server's state is read on the server's own thread, and the result is a copy taken at
        // that moment. The lambda writes to a local by reference, so this relies on the call
        // returning only after the lambda has run.
        backend.onServerThread([&](StandInServer &, StandInState &state) { r = state.realtime.sessions.value(id); });
        return r;
    }

    StandInBackend backend;
    QString ticket;
};

TEST_F(RealtimeRoutes, UpgradeNeedsTheSessionsTicketAndItsOwnersToken)
{
    struct Case
    {
        const char *name;
        QString sessionId;
        QString ticket;
        QByteArray protocols;
        int status;
    };
    // The first five fail on who is asking and get 401. The last has the right ticket and token
    // but offers no voxtide.v1, so it is a bad request, 400.
    const Case cases[] = {
        {"unknown ticket", QStringLiteral("session-1"), QStringLiteral("nope"), {}, 401},
        {"ticket of another session", QStringLiteral("session-2"), ticket, {}, 401},
        {"no token", QStringLiteral("session-1"), ticket, "voxtide.v1", 401},
        {"another account's token", QStringLiteral("session-1"), ticket, "voxtide.v1, " + authProtocol("tok-2"), 401},
        {"a token nobody issued", QStringLiteral("session-1"), ticket, "voxtide.v1, " + authProtocol("forged"), 401},
        {"no protocol version", QStringLiteral("session-1"), ticket, authProtocol(token), 400},
    };
    // The session must exist, or its case above would fail for an unknown session and not for a
    // ticket that belongs to another one.
    grant(QStringLiteral("session-2"));
    for (const Case &c : cases) {
        Client client(backend, c.sessionId, c.ticket, c.protocols);
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.failure.has_value(); }, eventWaitMs)) << c.name;
        EXPECT_EQ(client.failure->refusedUpgradeStatus, c.status) << c.name;
    }

    // A test can refuse with any status, once.
    backend.onServerThread([](StandInServer &, StandInState &state) { state.realtime.upgradeRefusals.push_back(423); });
    {
        // Ticket and token are right here, so the status can only come from the queued refusal.
        // Neither this nor the refusals above use the ticket up, since the same one opens the
        // socket below.
        Client refused(backend, QStringLiteral("session-1"), ticket);
        ASSERT_TRUE(QTest::qWaitFor([&] { return refused.failure.has_value(); }, eventWaitMs));
        EXPECT_EQ(refused.failure->refusedUpgradeStatus, 423);
    }

    // The right ticket and token open the socket, once.
    Client accepted(backend, QStringLiteral("session-1"), ticket);
    accepted.start();
    // Waiting for the ready event makes sure the first connection has taken the ticket before the
    // second one tries it.
    ASSERT_TRUE(accepted.waitForEvent(QStringLiteral("session.ready")));
    const QJsonObject ready = *accepted.lastOf(QStringLiteral("session.ready"));
    EXPECT_EQ(ready.value(QStringLiteral("sessionId")).toString(), u"session-1");
    EXPECT_EQ(ready.value(QStringLiteral("glossarySnapshotVersion")).toString(), u"standin-2025-01");
    EXPECT_EQ(ready.value(QStringLiteral("selectedTermCount")).toInt(), 760);
    Client again(backend, QStringLiteral("session-1"), ticket);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.failure.has_value(); }, eventWaitMs));
    EXPECT_EQ(again.failure->refusedUpgradeStatus, 401);
    // Refused upgrades leave no trace in the record; only the accepted connection is counted.
    EXPECT_EQ(record().connections.size(), 1u);
}

TEST_F(RealtimeRoutes, CountsEveryFrameAndRefusesBadOnes)
{
    Client client(backend, QStringLiteral("session-1"), ticket);
    client.start();
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("session.ready")));
    // Number 2 is left out, so the step from 1 to 3 is the single sequence break. The second frame
    // has half the usual samples and is still accepted, for 6000 samples in all.
    client.frame(0, tone(false));
    client.frame(1, tone(false, 1200));
    client.frame(3, tone(false));
    // Frames are sent without an answer, so the test polls the server's record until all three
    // have been counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return record().frames == 3; }, eventWaitMs));
    RealtimeSessionRecord r = record();
    EXPECT_EQ(r.samples, 2400 + 1200 + 2400);
    EXPECT_EQ(r.sequences, (std::vector<quint32>{0, 1, 3}));
    EXPECT_EQ(r.sessionSequenceBreaks, 1);
    EXPECT_EQ(r.connections.at(0).sequenceBreaks, 1);
    EXPECT_EQ(r.startMessages, 1);

    QByteArray bad = RealtimeAudioFrameCodec::encode(4, 400, tone(false));
    // The header length goes from 24 to 32 while the rest of the frame stays valid, so the problem
    // recorded below can only be about this field.
    bad[6] = 32; // header length
    client.socket.send(RealtimeSocketMessage::binary(bad));
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("session.error")));
    EXPECT_EQ(client.lastOf(QStringLiteral("session.error"))->value(QStringLiteral("code")).toString(),
              u"invalid_audio_frame");
    EXPECT_EQ(record().problems, QStringList{QStringLiteral("frame header length is not 24")});
    // The bad frame was refused before being counted, so the total stays at the three good ones.
    EXPECT_EQ(record().frames, 3);
}

TEST_F(RealtimeRoutes, AudioBeforeTheStartIsAProtocolError)
{
    // The delay holds back session.ready for 300 ms, so the frame sent right after the start
    // message arrives while the session is not ready yet. Without it, the ready event could win
    // the race and the frame would be accepted.
    backend.onServerThread(
        [](StandInServer &, StandInState &state) { state.realtime.readyDelay = std::chrono::milliseconds(300); });
    Client client(backend, QStringLiteral("session-1"), ticket);
    client.start();
    client.frame(0, tone(true));
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("session.error")));
    EXPECT_EQ(record().frames, 0);
    EXPECT_EQ(client.typesOf(QStringLiteral("session.ready")), 0);
}

TEST_F(RealtimeRoutes, SpeechBecomesTranscriptsTranslationsSummaryAndOutline)
{
    Client client(backend, QStringLiteral("session-1"), ticket);
    client.start();
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("session.ready")));
    // Fifteen seconds of speech in three-second stretches, with silence between.
    qint64 sequence = 0;
    // One stretch is 30 loud frames, 3 seconds, followed by one silent frame of 100 ms. That makes
    // 31 frames a stretch and 155 in all.
    for (int stretch = 0; stretch < 5; ++stretch) {
        for (int i = 0; i < 30; ++i)
            client.frame(sequence++, tone(true));
        client.frame(sequence++, tone(false));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return record().frames == sequence; }, eventWaitMs));
    // The counts below are read without further waiting, so they rely on the third outline update
    // coming after the transcripts and summaries it follows from.
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("recording.outline.updated"), 3));
    // Each second of speech gives one final transcript: 5 stretches of 3 seconds make 15. Two
    // target languages double that to 30 translations, and each stretch adds one summary.
    EXPECT_EQ(client.typesOf(QStringLiteral("source.transcript.final")), 15);
    EXPECT_EQ(client.typesOf(QStringLiteral("translation.transcript.final")), 30);
    EXPECT_GE(client.typesOf(QStringLiteral("source.transcript.delta")), 15);
    EXPECT_EQ(client.typesOf(QStringLiteral("assistant.summary.delta")), 5);

    // Sequence numbers and timestamps include the silent frames, so the last segment starts at
    // 12400 + 2000 = 14400 ms, although only 14 seconds of speech came before it.
    const QJsonObject final = *client.lastOf(QStringLiteral("source.transcript.final"));
    EXPECT_EQ(final.value(QStringLiteral("segmentId")).toString(), u"seg-15");
    EXPECT_EQ(final.value(QStringLiteral("language")).toString(), u"en");
    // The third second of the fifth stretch, which began with frame 4 * 31.
    EXPECT_EQ(final.value(QStringLiteral("startMs")).toInteger(), 4 * 31 * 100 + 2000);
    EXPECT_EQ(final.value(QStringLiteral("endMs")).toInteger(), 4 * 31 * 100 + 3000);
    const QJsonObject translation = *client.lastOf(QStringLiteral("translation.transcript.final"));
    EXPECT_EQ(translation.value(QStringLiteral("segmentId")).toString(), u"seg-15:translation:de");
    EXPECT_TRUE(translation.value(QStringLiteral("text")).toString().startsWith(u"[de] "));
    // Every event the client can read.
    for (const QJsonObject &event : client.events)
        EXPECT_NO_THROW(RealtimeEvent::fromJson(event)) << QJsonDocument(event).toJson().constData();
    // The event goes through the client's own parser, so this also checks that the server's
    // outline has a shape the client accepts.
    const auto outline = LiveOutline::fromRealtimeEvent(
        RealtimeEvent::fromJson(*client.lastOf(QStringLiteral("recording.outline.updated"))),
        QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(outline);
    // The last update alone yields all 15 points, as many as there are final transcripts, so it
    // stands for the whole outline and not just the newest batch.
    EXPECT_EQ(outline->points().size(), 15u);
    EXPECT_EQ(outline->batchSequence(), 3);
}

TEST_F(RealtimeRoutes, ControlMessagesAndTheCloseHandshake)
{
    Client client(backend, QStringLiteral("session-1"), ticket);
    client.start();
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("session.ready")));
    // German is among the session's accepted languages and Japanese is not. The second request
    // must therefore be answered with target.unavailable and leave the earlier choice in place.
    client.send({{QStringLiteral("type"), QStringLiteral("select_target")}, {QStringLiteral("language"), "de"}});
    client.send({{QStringLiteral("type"), QStringLiteral("select_target")}, {QStringLiteral("language"), "ja"}});
    client.send({{QStringLiteral("type"), QStringLiteral("pause")}});
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("target.unavailable")));
    EXPECT_EQ(client.lastOf(QStringLiteral("target.unavailable"))->value(QStringLiteral("language")).toString(), u"ja");
    // The answer about Japanese can arrive before the pause has been handled, so the record is
    // polled. Once it shows the pause, both earlier selections have been dealt with as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return record().paused; }, eventWaitMs));
    EXPECT_EQ(record().selectedTarget, QStringLiteral("de"));

    client.send({{QStringLiteral("type"), QStringLiteral("close")}});
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("session.ended")));
    // The socket reports the end of the connection through the same failed signal as an error, so
    // a failure here is the expected outcome of the close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.failure.has_value(); }, eventWaitMs));
    bool ended = false;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        ended = state.sessions.sessions.value(QStringLiteral("session-1")).ended;
    });
    EXPECT_TRUE(ended);
    // Two target selections, the pause and the close. The start message is not among them; it has
    // its own counter.
    EXPECT_EQ(record().controlMessages.size(), 4);
}

TEST_F(RealtimeRoutes, TestsCanDropConnectionsAndPushEvents)
{
    Client client(backend, QStringLiteral("session-1"), ticket);
    client.start();
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("session.ready")));
    int sent = 0;
    // The endpoint is reached through the server object and used on the server's thread, like the
    // rest of its state. The call returns 1 with this one connection open.
    backend.onServerThread([&](StandInServer &server, StandInState &) {
        sent = RealtimeEndpoint::of(server)->sendEvent(
            QStringLiteral("session-1"),
            QJsonObject{{QStringLiteral("type"), QStringLiteral("target.unavailable")},
                        {QStringLiteral("language"), "fr"}});
    });
    EXPECT_EQ(sent, 1);
    ASSERT_TRUE(client.waitForEvent(QStringLiteral("target.unavailable")));

    // Dropped after two more frames: the third one still arrives if the client sent it first.
    backend.onServerThread([](StandInServer &, StandInState &state) {
        // The count begins here, and no audio has been sent yet, so the two frames below are
        // exactly what it takes to trigger the drop.
        state.realtime.dropAfterFrames.insert(QStringLiteral("session-1"), 2);
    });
    client.frame(0, tone(false));
    client.frame(1, tone(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.failure.has_value(); }, eventWaitMs));
    // The upgrade had succeeded, so a dropped connection carries no refusal status. That is how it
    // differs from the refused upgrades in the first test.
    EXPECT_FALSE(client.failure->refusedUpgradeStatus);
    RealtimeSessionRecord r = record();
    EXPECT_EQ(r.frames, 2);
    EXPECT_TRUE(r.connections.at(0).droppedByTest);
    // Starts at -1 so that the 0 expected below must have come from the endpoint and not from the
    // initial value.
    int open = -1;
    backend.onServerThread([&](StandInServer &server, StandInState &) {
        open = RealtimeEndpoint::of(server)->openConnections(QStringLiteral("session-1"));
    });
    EXPECT_EQ(open, 0);
}

} // namespace
