// The controller with its real websocket against the stand-in back end: the upgrade as the
// service sees it, refusals, readiness, drops with queue and replay, the close handshake.
#include "RealtimeStandInSupport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace RealtimeTest;
using State = RealtimeConnectionState::Case;

// Follows one successful connection from the back end's side: first the HTTP upgrade request as it
// was received, then the start message that precedes readiness.
TEST(RealtimeStandIn, UpgradeCarriesTicketSubprotocolsAndIdentityThenTheStartMessage)
{
    StandInHarness h;
    const CreatedRealtimeSession session = h.createSession();
    // Creating the session was itself a REST request; clearing the log leaves the upgrade as the
    // only entry, which the size check below relies on.
    h.backend.clearRequests();
    h.controller.connect(h.configuration(session), false);
    // Waits are given in nanoseconds, so this allows five seconds.
    runCoro(h.controller.waitUntilReady(5'000'000'000));
    EXPECT_TRUE(h.controller.connectionState().is(State::connected));
    EXPECT_EQ(h.controller.glossarySnapshotVersion(), QStringLiteral("standin-2025-01"));
    EXPECT_EQ(h.controller.glossarySelectedTermCount(), 760);

    const QList<RecordedRequest> requests = h.backend.requests();
    ASSERT_EQ(requests.size(), 1);
    const RecordedRequest &upgrade = requests[0];
    EXPECT_EQ(upgrade.method, "GET");
    EXPECT_EQ(upgrade.target, "/api/v1/realtime/sessions/" + session.sessionId.toUtf8()
                                  + "?ticket=" + QUrl::toPercentEncoding(session.wsTicket));
    // "tok-1" is dG9rLTE= in base64; the padding is dropped.
    EXPECT_EQ(upgrade.header("Sec-WebSocket-Protocol"), QByteArray("voxtide.v1, voxtide.auth.dG9rLTE"));
    EXPECT_EQ(upgrade.header("X-Client"), QByteArray("mac-direct"));
    EXPECT_TRUE(upgrade.header("X-Client-Version"));
    EXPECT_FALSE(upgrade.header("Authorization"));
    EXPECT_EQ(upgrade.header("Upgrade").value_or("").toLower(), "websocket");
    EXPECT_EQ(h.record(session.sessionId).startMessages, 1);
}

// The session is created with a valid token and only the socket goes without one, so the refusal
// can come only from the upgrade.
TEST(RealtimeStandIn, WithoutATokenOnlyTheProtocolVersionIsOfferedAndTheAccountIsRefused)
{
    StandInHarness h;
    const CreatedRealtimeSession session = h.createSession();
    h.backend.clearRequests();
    // The empty string has to be passed explicitly, because leaving the argument out would apply
    // the helper's default token.
    h.controller.connect(h.configuration(session, QString()), false);
    EXPECT_THROW(runCoro(h.controller.waitUntilReady(5'000'000'000)), RealtimeSocketError);
    const QList<RecordedRequest> requests = h.backend.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("Sec-WebSocket-Protocol"), QByteArray("voxtide.v1"));
    EXPECT_EQ(h.controller.accountRefusalStatus(), 401);
    // An account refusal ends the connection instead of marking it lost. Callers reconnect on a
    // loss, and repeating the attempt with the same account would be refused again.
    EXPECT_TRUE(h.controller.connectionState().is(State::ended));
    EXPECT_FALSE(h.controller.hasLostConnection());
}

// Separates refusals that concern the account, which end the connection, from other HTTP failures,
// which leave it lost and open to another attempt. The error text and the status in the exception
// are the same for both kinds.
TEST(RealtimeStandIn, RefusedUpgradesAreAccountRefusalsOnlyFor401And423)
{
    for (const int status : {423, 401, 500, 503}) {
        SCOPED_TRACE(status);
        StandInHarness h;
        const CreatedRealtimeSession session = h.createSession();
        // The refusal has to be in place before connect(), since the upgrade is answered from this
        // list. A fresh harness for each status keeps one refusal from affecting the next.
        h.onEndpoint(
            [status](RealtimeEndpoint &, StandInState &state) { state.realtime.upgradeRefusals.push_back(status); });
        h.controller.connect(h.configuration(session), false);
        try {
            runCoro(h.controller.waitUntilReady(5'000'000'000));
            ADD_FAILURE() << "became ready";
        } catch (const RealtimeSocketError &error) {
            EXPECT_EQ(error.failure().refusedUpgradeStatus, status);
        }
        const bool account = status == 401 || status == 423;
        EXPECT_EQ(h.controller.accountRefusalStatus(), account ? std::optional<int>(status) : std::nullopt);
        EXPECT_EQ(h.controller.connectionState().is(State::ended), account);
        // Ended and lost exclude each other: 401 and 423 give ended, 500 and 503 give lost.
        EXPECT_EQ(h.controller.connectionState().is(State::lost), !account);
        EXPECT_EQ(h.controller.lastError(),
                  QStringLiteral("The translation service refused the connection (HTTP %1).").arg(status));
    }
}

// Runs three stages on one session: a wait that expires before readiness, an error for a single
// target that leaves the connection usable, and a session error that fails the start of a resumed
// connection.
TEST(RealtimeStandIn, ReadyMayBeLateAndSessionErrorsFailTheStart)
{
    StandInHarness h;
    const CreatedRealtimeSession session = h.createSession();
    // Readiness comes after 400 ms while the first wait allows 100 ms, so that wait has to expire.
    // The delay stays set for the resumed connection further down.
    h.onEndpoint(
        [](RealtimeEndpoint &, StandInState &state) { state.realtime.readyDelay = std::chrono::milliseconds(400); });
    h.controller.connect(h.configuration(session), false);
    try {
        runCoro(h.controller.waitUntilReady(100'000'000));
        ADD_FAILURE() << "became ready too early";
    } catch (const RealtimeSessionError &error) {
        EXPECT_EQ(error.errorCase(), RealtimeSessionError::Case::notReady);
    }
    // The socket stayed open: a second wait sees the late "session.ready".
    runCoro(h.controller.waitUntilReady(5'000'000'000));
    EXPECT_TRUE(h.controller.isConnected());

    // "target.unavailable" shows; "session.error" before readiness fails the wait.
    h.onEndpoint([&](RealtimeEndpoint &endpoint, StandInState &) {
        endpoint.sendEvent(session.sessionId,
                           QJsonObject{{QStringLiteral("type"), QStringLiteral("target.unavailable")},
                                       {QStringLiteral("language"), "fr"},
                                       {QStringLiteral("message"), QStringLiteral("No French today")}});
    });
    // The event crosses a real socket, so the error appears only after the event loop has run.
    ASSERT_TRUE(waitUntil([&] { return h.controller.lastError().has_value(); }, waitMs));
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("No French today"));
    EXPECT_EQ(h.controller.targetErrors().at(LanguageCode::french), u"No French today");

    const CreatedRealtimeSession resumed = runCoro(h.client().resumeSession(session.sessionId));
    h.controller.connect(h.configuration(resumed), true);
    // The error goes out about 50 ms into the wait, ahead of the 400 ms readiness delay still in
    // force, so it reaches the controller before "session.ready". Without that delay the session
    // could become ready first and the wait would succeed.
    QTimer::singleShot(50, [&] {
        h.onEndpoint([&](RealtimeEndpoint &endpoint, StandInState &) {
            endpoint.sendEvent(session.sessionId,
                               QJsonObject{{QStringLiteral("type"), QStringLiteral("session.error")},
                                           {QStringLiteral("code"), QStringLiteral("quota")},
                                           {QStringLiteral("message"), QStringLiteral("Out of minutes")}});
        });
    });
    try {
        runCoro(h.controller.waitUntilReady(5'000'000'000));
        ADD_FAILURE() << "became ready";
    } catch (const RealtimeSessionError &error) {
        EXPECT_EQ(error.errorCase(), RealtimeSessionError::Case::failed);
        EXPECT_EQ(error.description(), u"Out of minutes");
    }
    // The code and the message are kept separately, and an error of this kind ends the connection
    // rather than marking it lost.
    EXPECT_EQ(h.controller.lastErrorCode(), QStringLiteral("quota"));
    EXPECT_TRUE(h.controller.connectionState().is(State::ended));
}

// Drops a connection between frames, captures more audio while offline, and checks that the
// service ends up with one unbroken sequence across both connections.
TEST(RealtimeStandIn, AudioAfterADropIsQueuedAndReplayedInOrderAheadOfNewAudio)
{
    StandInHarness h;
    const CreatedRealtimeSession session = h.createSession({LanguageCode::french, LanguageCode::german});
    h.controller.connect(h.configuration(session), false);
    runCoro(h.controller.waitUntilReady(5'000'000'000));

    SpeechFeed feed{h.controller};
    feed(30);
    // The drop must not happen while frames are still on their way; with all 30 received, the
    // second connection has to start at sequence 30.
    ASSERT_TRUE(waitUntil([&] { return h.record(session.sessionId).frames == 30; }, waitMs));

    int dropped = 0;
    h.onEndpoint(
        [&](RealtimeEndpoint &endpoint, StandInState &) { dropped = endpoint.dropConnections(session.sessionId); });
    EXPECT_EQ(dropped, 1);
    ASSERT_TRUE(waitUntil([&] { return h.controller.hasLostConnection(); }, waitMs));
    EXPECT_TRUE(h.controller.connectionState().is(State::lost));
    feed(12);
    h.controller.pause();
    h.controller.resume();
    // Twelve frames plus the pause and the resume make 14 entries, while only the frames count as
    // audio: 12 × 100 ms = 1200 ms. Control messages share the queue so that they keep their place
    // among the frames.
    EXPECT_EQ(h.controller.catchUp().size(), 14u);
    EXPECT_EQ(h.controller.catchUpAudioMs(), 1200);

    const CreatedRealtimeSession resumed = runCoro(h.client().resumeSession(session.sessionId));
    h.controller.connect(h.configuration(resumed), true);
    // Connecting with the resuming flag must keep the queue; nothing is sent from it until the
    // session is ready.
    EXPECT_EQ(h.controller.catchUp().size(), 14u);
    runCoro(h.controller.waitUntilReady(5'000'000'000));
    // Captured while the replay runs: behind it.
    feed(3);
    ASSERT_TRUE(waitUntil([&] { return !h.controller.isReplaying(); }, waitMs));
    feed(5);
    // The feed has now handed over 30 + 12 + 3 + 5 = 50 frames.
    ASSERT_TRUE(waitUntil([&] { return h.record(session.sessionId).frames == feed.sequence; }, waitMs));

    const RealtimeSessionRecord record = h.record(session.sessionId);
    std::vector<quint32> expected(static_cast<size_t>(feed.sequence));
    std::iota(expected.begin(), expected.end(), 0u);
    // Comparing with 0 to 49 in order catches a gap, a repeat and a swap alike. The digest below
    // then checks the audio bytes themselves, which sequence numbers alone would not.
    EXPECT_EQ(record.sequences, expected);
    // Each 100 ms frame holds 2400 samples, so 50 frames make 120,000.
    EXPECT_EQ(record.samples, feed.sequence * 2400);
    EXPECT_EQ(record.pcmDigest, digestOf(feed.sent));
    ASSERT_EQ(record.connections.size(), 2u);
    EXPECT_EQ(record.connections[1].firstSequence, 30u);
    EXPECT_EQ(record.connections[1].sequenceBreaks, 0);
    // The pause and resume arrived between the frames they were sent between.
    ASSERT_EQ(record.controlMessages.size(), 2);
    EXPECT_EQ(record.controlMessages[0].value(QStringLiteral("type")).toString(), u"pause");
    EXPECT_FALSE(record.paused);

    // The service's answers reached the session view.
    ASSERT_TRUE(waitUntil([&] { return h.controller.translations().size() == 2; }, waitMs));
    EXPECT_TRUE(h.controller.sourceTranscript());
    EXPECT_FALSE(h.controller.transcriptSegments().empty());
    EXPECT_TRUE(std::is_sorted(h.controller.transcriptSegments().begin(), h.controller.transcriptSegments().end(),
                               TranscriptSegmentList::ordersBefore));
}

// Covers a connection that stays open while nobody reads from it. Writes still succeed, so only a
// missing pong reveals the loss, and audio sent since the last pong has to be kept for replay.
TEST(RealtimeStandIn, APeerThatStopsReadingIsALossAndItsUnreadAudioIsReplayed)
{
    StandInHarness h;
    // A short interval lets the unanswered ping be noticed well within the ten-second wait below.
    h.controller.setHeartbeatInterval(std::chrono::milliseconds(200));
    const CreatedRealtimeSession session = h.createSession();
    h.controller.connect(h.configuration(session), false);
    runCoro(h.controller.waitUntilReady(5'000'000'000));

    SpeechFeed feed{h.controller};
    feed(10);
    // Read by the service and confirmed by a pong: these must not come again.
    ASSERT_TRUE(waitUntil([&] { return h.record(session.sessionId).frames == 10; }, waitMs));
    // Receipt alone is not enough: until a pong confirms them, the controller would have to replay
    // these frames, and they would arrive twice.
    ASSERT_TRUE(waitUntil([&] { return h.controller.unconfirmedAudioMs() == 0; }, waitMs));

    // The service stops reading; the connection stays up and takes the audio all the same.
    int stalled = 0;
    h.onEndpoint(
        [&](RealtimeEndpoint &endpoint, StandInState &) { stalled = endpoint.stallConnections(session.sessionId); });
    // One stalled connection proves that the stall took hold before more audio is fed; otherwise
    // the frames would simply be read.
    ASSERT_EQ(stalled, 1);
    feed(10);
    ASSERT_TRUE(waitUntil([&] { return h.controller.hasLostConnection(); }, 10'000))
        << "an unanswered ping must end a half-open connection";
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("The translation service stopped answering."));
    // Only the second ten frames are queued, 10 × 100 ms. The first ten were confirmed and must
    // not be among them.
    EXPECT_EQ(h.controller.catchUpAudioMs(), 1000);

    const CreatedRealtimeSession resumed = runCoro(h.client().resumeSession(session.sessionId));
    h.controller.connect(h.configuration(resumed), true);
    runCoro(h.controller.waitUntilReady(5'000'000'000));
    feed(5);
    ASSERT_TRUE(waitUntil([&] { return !h.controller.isReplaying(); }, waitMs));
    // The service reads the close after everything sent before it.
    runCoro(h.controller.stop());

    const RealtimeSessionRecord record = h.record(session.sessionId);
    std::vector<quint32> expected(static_cast<size_t>(feed.sequence));
    std::iota(expected.begin(), expected.end(), 0u);
    // The 25 frames appear once each: ten from the first connection, ten replayed and five
    // captured after the reconnect.
    EXPECT_EQ(record.sequences, expected);
    EXPECT_EQ(record.pcmDigest, digestOf(feed.sent));
    EXPECT_EQ(h.controller.droppedCatchUpMs(), 0);
}

// Two stops overlap here: the first still waits for an answer to its close when the session is
// resumed and stopped again. The second must send a close of its own and not count the earlier one
// as its own.
TEST(RealtimeStandIn, AStopAfterAReconnectEndsTheResumedSessionWithItsOwnClose)
{
    // Declared before the harness so that it is destroyed after it, because the pending first stop
    // writes to it.
    bool firstStopped = false;
    StandInHarness h;
    const CreatedRealtimeSession session = h.createSession();
    h.onEndpoint([](RealtimeEndpoint &, StandInState &state) { state.realtime.answerClose = false; });
    h.controller.connect(h.configuration(session), false);
    runCoro(h.controller.waitUntilReady(5'000'000'000));
    h.controller.setCloseTimeoutNanoseconds(1'000'000'000);
    // The stop is started without being waited for. Seeing one control message at the service then
    // proves that its close was sent on the old socket.
    auto firstStop = stopAndMark(&h.controller, &firstStopped);
    ASSERT_TRUE(waitUntil([&] { return h.record(session.sessionId).controlMessages.size() == 1; }, waitMs));

    // While that close goes unanswered, the session is resumed on a new socket and stopped.
    h.onEndpoint([](RealtimeEndpoint &, StandInState &state) { state.realtime.answerClose = true; });
    const CreatedRealtimeSession resumed = runCoro(h.client().resumeSession(session.sessionId));
    // With a limit this long, the second stop is expected to finish through the service's answer
    // and not through its timeout.
    h.controller.setCloseTimeoutNanoseconds(30'000'000'000);
    h.controller.connect(h.configuration(resumed), true);
    runCoro(h.controller.waitUntilReady(5'000'000'000));
    runCoro(h.controller.stop());
    bool ended = false;
    h.onEndpoint([&](RealtimeEndpoint &, StandInState &state) {
        ended = state.sessions.sessions.value(session.sessionId).ended;
    });
    EXPECT_TRUE(ended) << "the resumed session must have been closed by its own stop";
    // One close from each stop; a single message would mean that the second stop had sent none.
    EXPECT_EQ(h.record(session.sessionId).controlMessages.size(), 2);
    EXPECT_TRUE(h.controller.connectionState().is(State::ended));
    // The first stop must also complete, although its close was never answered and a new
    // connection has since replaced its own.
    ASSERT_TRUE(waitUntil([&] { return firstStopped; }, waitMs));
}

// Stopping takes one of two ways: it returns as soon as the service answers the close, or gives up
// after the timeout. The controller ends in the same clean state either way; only the session at
// the service differs.
TEST(RealtimeStandIn, StopClosesWithTheHandshakeOrAfterTheTimeout)
{
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "unanswered");
        StandInHarness h;
        h.controller.setCloseTimeoutNanoseconds(300'000'000);
        const CreatedRealtimeSession session = h.createSession();
        h.onEndpoint([answered](RealtimeEndpoint &, StandInState &state) { state.realtime.answerClose = answered; });
        h.controller.connect(h.configuration(session), false);
        runCoro(h.controller.waitUntilReady(5'000'000'000));
        QElapsedTimer clock;
        clock.start();
        runCoro(h.controller.stop());
        // The limits sit on either side of the 300 ms timeout. Under 250 ms the stop cannot have
        // waited it out; from 290 ms it must have, with 10 ms allowed for a timer that fires
        // early.
        if (answered)
            EXPECT_LT(clock.elapsed(), 250);
        else
            EXPECT_GE(clock.elapsed(), 290);
        EXPECT_TRUE(h.controller.connectionState().is(State::ended));
        EXPECT_FALSE(h.controller.isStopping());
        // A close that goes unanswered is not reported as an error, since the user asked for the
        // stop.
        EXPECT_FALSE(h.controller.lastError());
        bool ended = false;
        h.onEndpoint([&](RealtimeEndpoint &, StandInState &state) {
            ended = state.sessions.sessions.value(session.sessionId).ended;
        });
        // The service marks the session ended only when it answers the close, so after a timeout
        // it still counts as open there.
        EXPECT_EQ(ended, answered);
        // value(0) yields an empty object when no control message arrived, so the comparison fails
        // without reading out of range. Comparing the whole object also rules out extra fields.
        const QJsonObject close = h.record(session.sessionId).controlMessages.value(0);
        EXPECT_EQ(close, (QJsonObject{{QStringLiteral("type"), QStringLiteral("close")}}));
    }
}

} // namespace
