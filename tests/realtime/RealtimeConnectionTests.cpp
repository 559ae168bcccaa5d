// The controller's connection half on fake sockets: connect, readiness, heartbeat, losses,
// refusals and stop.
#include "RealtimeTestSupport.h"

#include "realtime/RealtimeSessionError.h"
#include "support/RunCoro.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using namespace RealtimeTest;
using State = RealtimeConnectionState::Case;

// Builds a message with a type and nothing else. QJsonObject compares whole objects, so an
// expectation against typed("close") also proves that the message carried no further fields.
QJsonObject typed(const char *type)
{
    return QJsonObject{{QStringLiteral("type"), QString::fromUtf8(type)}};
}

// Leaves out the language, the end time and the final flag, so a test using it relies on the
// controller's defaults for those. The start time decides where the segment lands in the
// transcript.
QJsonObject sourceDelta(const char *id, const char *text, qint64 startMs = 0)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("source.transcript.delta")},
                       {QStringLiteral("segmentId"), QString::fromUtf8(id)},
                       {QStringLiteral("text"), QString::fromUtf8(text)},
                       {QStringLiteral("startMs"), startMs}};
}

// Runs the task and reports how it ended.
template <typename Task>
std::exception_ptr outcome(Task task, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    // Failures of the task surface as exceptions from runCoro. Catching them here lets a test go
    // on checking the controller after a wait that failed.
    try {
        runCoro(std::move(task), timeout);
    } catch (...) {
        // The exception_ptr keeps the exception alive beyond this handler, so a caller can rethrow
        // it later and read its fields.
        return std::current_exception();
    }
    // Null stands for a normal end, which is why the tests write EXPECT_FALSE(outcome(...)) for
    // success.
    return nullptr;
}

// Tests the type of a stored exception by throwing it again, since an exception_ptr gives no
// direct access to it. Classes derived from E match too. A null pointer gives false, and so does
// an exception of another type, which is swallowed here.
template <typename E>
bool is(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so the success case has to be
        // kept out of the call.
        if (error)
            std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

TEST(RealtimeConnection, ConnectOpensTheRequestAndSendsTheStartMessageFirst)
{
    Harness h;
    EXPECT_TRUE(h.controller.connectionState().is(State::idle));
    FakeRealtimeSocket *socket = h.connect();
    ASSERT_TRUE(socket);
    ASSERT_TRUE(socket->openedRequest());
    // The ticket travels in the query of the upgrade request, and the path of the endpoint is kept
    // in front of the session path.
    EXPECT_EQ(socket->openedRequest()->url().toString(),
              u"wss://api.example.com/base/v1/realtime/sessions/session-1?ticket=ticket-1");
    // Both subprotocols share one header as a comma-separated list, so their order and the
    // separator are part of the expected value.
    EXPECT_EQ(socket->openedRequest()->rawHeader("Sec-WebSocket-Protocol"), "voxtide.v1, voxtide.auth.dG9rZW4");
    // The server has said nothing yet, so the start message must have gone out without waiting for
    // "session.ready".
    ASSERT_EQ(socket->sentTexts().size(), 1);
    EXPECT_EQ(parsed(socket->sentTexts()[0]), (QJsonObject{{QStringLiteral("type"), QStringLiteral("start")},
                                                           {QStringLiteral("resumable"), true}}));
    // An open socket with the start message sent still counts as connecting. The move to connected
    // comes with "session.ready" below.
    EXPECT_TRUE(h.controller.connectionState().is(State::connecting));
    EXPECT_FALSE(h.controller.isConnected());
    EXPECT_EQ(h.controller.selectedTargetLanguage(), LanguageCode::french);

    // Selecting a target goes out at once, ready or not.
    h.controller.selectTargetLanguage(LanguageCode::german);
    // The last message is checked because the start message came before it on the same socket.
    EXPECT_EQ(
        parsed(socket->sentTexts().back()),
        (QJsonObject{{QStringLiteral("type"), QStringLiteral("select_target")}, {QStringLiteral("language"), "de"}}));
    EXPECT_EQ(h.controller.selectedTargetLanguage(), LanguageCode::german);

    // The ready message does two things: it moves the state to connected and publishes the
    // glossary version and term count that it carries.
    h.receive(QJsonObject{{QStringLiteral("type"), QStringLiteral("session.ready")},
                          {QStringLiteral("glossarySnapshotVersion"), QStringLiteral("g-7")},
                          {QStringLiteral("selectedTermCount"), 42}});
    EXPECT_TRUE(h.controller.isConnected());
    EXPECT_TRUE(h.controller.connectionState().is(State::connected));
    EXPECT_EQ(h.controller.glossarySnapshotVersion(), QStringLiteral("g-7"));
    EXPECT_EQ(h.controller.glossarySelectedTermCount(), 42);

    // A new connect abandons the old socket with 1001, whose later reports change nothing.
    FakeRealtimeSocket *second = h.connect();
    EXPECT_NE(second, socket);
    EXPECT_EQ(socket->cancelCodes(), QList<quint16>{1001});
    // The glossary version belonged to the abandoned session, so it must be gone before the new
    // one reports its own.
    EXPECT_FALSE(h.controller.glossarySnapshotVersion());
    // Each of these two reports would show if the old socket were still heard: the ready message
    // would turn connecting into connected, and the failure would set lastError and mark the
    // connection lost.
    socket->receiveText(compact(typed("session.ready")));
    socket->fail({QStringLiteral("late"), std::nullopt});
    EXPECT_TRUE(h.controller.connectionState().is(State::connecting));
    EXPECT_FALSE(h.controller.lastError());
}

TEST(RealtimeConnection, ResumingKeepsTheSessionViewAndAFreshConnectClearsIt)
{
    Harness h;
    h.connectReady();
    // This and the next two messages fill one piece of state each: a transcript segment, a live
    // summary and a target error. The two connects below then treat them differently.
    h.receive(sourceDelta("s1", "hello", 100));
    h.receive(QJsonObject{{QStringLiteral("type"), QStringLiteral("assistant.summary.delta")},
                          {QStringLiteral("language"), "fr"}, {QStringLiteral("text"), QStringLiteral("résumé")}});
    h.receive(QJsonObject{{QStringLiteral("type"), QStringLiteral("target.unavailable")},
                          {QStringLiteral("language"), "de"}});
    h.lose();
    // Copied before reconnecting, so that the value after the resuming connect can be compared
    // with the first loss.
    const QDateTime since = *h.controller.lostSince();

    // With true the connect resumes: transcript, summary and loss time stay. The target errors and
    // lastError go even so, because they described the connection that was lost.
    h.connect(true);
    EXPECT_EQ(h.controller.transcriptSegments().size(), 1u);
    EXPECT_TRUE(h.controller.sourceTranscript());
    EXPECT_TRUE(h.controller.liveSummary());
    EXPECT_EQ(h.controller.lostSince(), since);
    EXPECT_TRUE(h.controller.targetErrors().empty());
    EXPECT_FALSE(h.controller.lastError());

    // With false nothing of the earlier session may remain, and the loss time goes too because
    // there is no gap left to bridge.
    h.connect(false);
    EXPECT_TRUE(h.controller.transcriptSegments().empty());
    EXPECT_FALSE(h.controller.sourceTranscript());
    EXPECT_FALSE(h.controller.liveSummary());
    EXPECT_FALSE(h.controller.lostSince());
}

TEST(RealtimeConnection, WaitUntilReadyEndsEachWay)
{
    // Already connected: at once.
    {
        Harness h;
        h.connectReady();
        // The limit of 1 leaves no room for a real wait, so this passes only if the connected
        // state is noticed before any waiting starts.
        EXPECT_FALSE(outcome(h.controller.waitUntilReady(1)));
    }
    // "session.ready" while waiting.
    {
        Harness h;
        h.connect();
        // The timer fires while outcome() is running the task. Capturing the harness by reference
        // works because outcome() does not return before the task has ended or run out of time.
        QTimer::singleShot(20, [&h] { h.ready(); });
        EXPECT_FALSE(outcome(h.controller.waitUntilReady(5'000'000'000)));
    }
    // No answer in time: notReady, and the socket stays open.
    {
        Harness h;
        FakeRealtimeSocket *socket = h.connect();
        // The limit is in nanoseconds, so this is 30 ms, far below the five seconds that outcome()
        // allows. The error therefore comes from the wait itself and not from the test's own
        // limit.
        const auto error = outcome(h.controller.waitUntilReady(30'000'000));
        ASSERT_TRUE(is<RealtimeSessionError>(error));
        try {
            std::rethrow_exception(error);
        } catch (const RealtimeSessionError &e) {
            EXPECT_EQ(e.errorCase(), RealtimeSessionError::Case::notReady);
            EXPECT_EQ(e.description(), u"Translation service took too long to become ready");
        }
        // Running out of time ends only the caller's wait. The connection attempt goes on, and
        // closing it is left to the caller.
        EXPECT_TRUE(socket->cancelCodes().isEmpty());
    }
    // A connect while waiting cancels the wait.
    {
        Harness h;
        h.connect();
        // The waiting caller asked about the first attempt, so it gets RealtimeWaitCancelled and
        // is not carried over to the readiness of the second.
        QTimer::singleShot(10, [&h] { h.connect(); });
        EXPECT_TRUE(is<RealtimeWaitCancelled>(outcome(h.controller.waitUntilReady(5'000'000'000))));
    }
    // "session.error" first: failed with its message.
    {
        Harness h;
        h.connect();
        // The one message feeds three places: its text becomes the description of the thrown
        // error, its code becomes lastErrorCode, and the state goes to ended, not lost.
        QTimer::singleShot(10, [&h] {
            h.receive(QJsonObject{{QStringLiteral("type"), QStringLiteral("session.error")},
                                  {QStringLiteral("message"), QStringLiteral("Quota exceeded")},
                                  {QStringLiteral("code"), QStringLiteral("quota")}});
        });
        const auto error = outcome(h.controller.waitUntilReady(5'000'000'000));
        ASSERT_TRUE(is<RealtimeSessionError>(error));
        try {
            std::rethrow_exception(error);
        } catch (const RealtimeSessionError &e) {
            EXPECT_EQ(e.errorCase(), RealtimeSessionError::Case::failed);
            EXPECT_EQ(e.description(), u"Quota exceeded");
        }
        EXPECT_EQ(h.controller.lastErrorCode(), QStringLiteral("quota"));
        EXPECT_TRUE(h.controller.connectionState().is(State::ended));
    }
    // The socket fails first: its error, with the status of a refused upgrade.
    {
        Harness h;
        h.connect();
        // The waiter receives a RealtimeSocketError here, not a RealtimeSessionError, so a caller
        // can read the HTTP status and tell a refused upgrade from other failures.
        QTimer::singleShot(10, [&h] { h.socket()->fail({QStringLiteral("refused"), 423}); });
        const auto error = outcome(h.controller.waitUntilReady(5'000'000'000));
        ASSERT_TRUE(is<RealtimeSocketError>(error));
        try {
            std::rethrow_exception(error);
        } catch (const RealtimeSocketError &e) {
            EXPECT_EQ(e.failure().refusedUpgradeStatus, 423);
        }
    }
    // The controller goes away while a caller waits.
    {
        // The harness lives on the heap so that the timer can destroy it, controller included,
        // while the wait is suspended. The wait must then end without using the controller again.
        auto h = std::make_unique<Harness>();
        h->connect();
        QTimer::singleShot(10, [&h] { h.reset(); });
        EXPECT_TRUE(is<RealtimeWaitCancelled>(outcome(h->controller.waitUntilReady(5'000'000'000))));
    }
}

TEST(RealtimeConnection, FailuresBeforeReadinessAreRefusalsOrLosses)
{
    struct Case
    {
        std::optional<int> status;
        // True when the status means that the account was turned away, false when the failure
        // counts as an ordinary loss.
        bool refusal;
    };
    // 401 and 423 end the session with a refusal status. A 500, or a failure with no status at
    // all, leaves it lost, the state from which a resuming connect can follow.
    for (const Case &c : {Case{401, true}, Case{423, true}, Case{500, false}, Case{std::nullopt, false}}) {
        // A missing status is printed as 0 in the trace of a failed expectation.
        SCOPED_TRACE(c.status.value_or(0));
        Harness h;
        h.connect();
        h.socket()->fail({QStringLiteral("The translation service refused the connection."), c.status});
        // The socket's message is shown in both groups; the status decides only the state and the
        // refusal fields.
        EXPECT_EQ(h.controller.lastError(), QStringLiteral("The translation service refused the connection."));
        if (c.refusal) {
            EXPECT_TRUE(h.controller.connectionState().is(State::ended));
            EXPECT_EQ(h.controller.accountRefusalStatus(), c.status);
            EXPECT_FALSE(h.controller.hasLostConnection());
        } else {
            EXPECT_TRUE(h.controller.connectionState().is(State::lost));
            EXPECT_FALSE(h.controller.accountRefusalStatus());
            // Nothing moves the fake clock in this case, so the loss must carry exactly the
            // harness's current time.
            EXPECT_EQ(h.controller.lostSince(), h.now);
        }
    }
    // A 423 after readiness is not an account refusal.
    Harness h;
    // The same status as in the table, but after "session.ready". This shows that the phase of the
    // connection counts as well as the number.
    h.connectReady();
    h.socket()->fail({QStringLiteral("x"), 423});
    EXPECT_FALSE(h.controller.accountRefusalStatus());
    EXPECT_TRUE(h.controller.connectionState().is(State::lost));
}

TEST(RealtimeConnection, LossTimeIsTheLastGoodMoment)
{
    Harness h;
    // A short real interval makes the first ping come quickly. The times compared below come from
    // the harness's own clock, which moves only when the test moves it.
    h.controller.setHeartbeatInterval(std::chrono::milliseconds(10));
    FakeRealtimeSocket *socket = h.connectReady();
    const QDateTime readyAt = h.now;
    // A ping has to be outstanding before answerPings() has anything to answer.
    ASSERT_TRUE(waitUntil([&] { return !socket->pings().empty(); }, waitMs));
    h.now = h.now.addSecs(5);
    socket->answerPings();
    const QDateTime pongAt = h.now;
    EXPECT_EQ(h.controller.lastHeardAt(), pongAt);
    // With readiness at T, the pong comes at T+5 s and the loss at T+35 s. The expected loss time
    // is T+5 s, the last moment the peer was heard, not the moment the failure was noticed.
    h.now = h.now.addSecs(30);
    h.lose();
    EXPECT_EQ(h.controller.connectionState(), RealtimeConnectionState::lost(pongAt));
    // Guards the test itself: if both moments were equal, the check above could not tell a pong
    // from readiness.
    EXPECT_NE(pongAt, readyAt);

    // A resuming connect that fails before readiness keeps the first moment.
    h.now = h.now.addSecs(60);
    // This attempt fails at T+95 s without ever becoming ready, so nothing newer was heard and T+5
    // s must stand. Using the time of the retry would hide most of the gap.
    h.connect(true);
    h.lose();
    EXPECT_EQ(h.controller.connectionState(), RealtimeConnectionState::lost(pongAt));
    h.connect(true);
    // Readiness is what clears the loss; the resuming connect alone did not.
    h.ready();
    EXPECT_FALSE(h.controller.hasLostConnection());
}

TEST(RealtimeConnection, HeartbeatPingsAndAFailedPingCancelsTheSocket)
{
    Harness h;
    h.controller.setHeartbeatInterval(std::chrono::milliseconds(20));
    FakeRealtimeSocket *socket = h.connectReady();
    // From here each ping gets its pong without help from the test, which plays a healthy peer.
    socket->setAnswerPingsAutomatically(true);
    h.settle();
    EXPECT_TRUE(socket->pings().empty()); // the first ping comes one interval after the connect
    // A peer that answers keeps its socket, ping after ping.
    ASSERT_TRUE(waitUntil([&] { return socket->pings().size() >= 3; }, waitMs));
    EXPECT_TRUE(socket->cancelCodes().isEmpty());
    EXPECT_FALSE(h.controller.lastError());

    // The connection ends with the next ping unanswered: its error shows, and then the loss.
    socket->setAnswerPingsAutomatically(false);
    // Tying the failure to the ping signal makes sure that it lands while a ping is outstanding,
    // whatever the timing of the heartbeat.
    QObject::connect(socket, &FakeRealtimeSocket::pinged, socket,
                     [socket] { socket->failLater({QStringLiteral("Socket is not connected"), std::nullopt}); });
    ASSERT_TRUE(waitUntil([&] { return h.controller.hasLostConnection(); }, waitMs));
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("Socket is not connected"));
    // The controller cancels the socket itself, with 1001 and not the 1000 of an orderly stop.
    EXPECT_EQ(socket->cancelCodes(), QList<quint16>{1001});
    // Taken after the loss, so any later growth could only come from a heartbeat that outlived its
    // connection.
    const auto pings = socket->pings().size();
    QTest::qWait(60); // bounded, three intervals: proves that no ping follows
    EXPECT_EQ(socket->pings().size(), pings); // the heartbeat ended with the socket
}

TEST(RealtimeConnection, StopOnAHealthySocketWaitsForTheCloseHandshake)
{
    struct Case
    {
        const char *name;
        std::function<void(Harness &)> serverAnswer; // empty: the server never answers
    };
    const Case cases[] = {
        {"session.ended", [](Harness &h) { h.receive(typed("session.ended")); }},
        {"socket failure", [](Harness &h) { h.lose(); }},
        {"no answer", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // 150 ms is long enough to tell a server that answers after 10 ms from one that never
        // does, and short enough to wait out in full.
        h.controller.setCloseTimeoutNanoseconds(150'000'000);
        FakeRealtimeSocket *socket = h.connectReady();
        h.receive(sourceDelta("s1", "kept"));
        std::vector<bool> stopping;
        // Connected only once the session is ready, so the list holds just the changes made by the
        // stop.
        QObject::connect(&h.controller, &RealtimeSessionController::isStoppingChanged, &h.controller,
                         [&stopping](bool value) { stopping.push_back(value); });
        // Scheduled before stop() is run, because runCoro does not return until the stop has
        // finished. The harness and the case both outlive that call.
        if (c.serverAnswer)
            QTimer::singleShot(10, [&] { c.serverAnswer(h); });
        QElapsedTimer clock;
        clock.start();
        runCoro(h.controller.stop());
        // An answer must end the stop early. Without one the stop has to last for the whole
        // timeout; the bound of 140 leaves 10 ms for a timer that fires slightly early.
        if (c.serverAnswer)
            EXPECT_LT(clock.elapsed(), 150);
        else
            EXPECT_GE(clock.elapsed(), 140);
        EXPECT_EQ(parsed(socket->sentTexts().back()), typed("close"));
        // Exactly one change each way: the flag rises when the stop starts waiting and falls when
        // it ends, whichever way it ended.
        EXPECT_EQ(stopping, (std::vector<bool>{true, false}));
        EXPECT_TRUE(h.controller.connectionState().is(State::ended));
        EXPECT_FALSE(h.controller.isConnected());
        // Stopping ends the connection but keeps the transcript, so the captions stay readable
        // afterwards.
        EXPECT_EQ(h.controller.transcriptSegments().size(), 1u);
        // The case of a socket that failed by itself is left out, since this test sets no rule for
        // its close code. The other two must end with the normal code, 1000, even when the server
        // stayed silent.
        if (!c.serverAnswer || std::string(c.name) == "session.ended") {
            EXPECT_EQ(socket->cancelCodes(), QList<quint16>{1000});
        }
        // Socket errors after stop began are not the user's problem.
        EXPECT_FALSE(h.controller.lastError());
    }
}

TEST(RealtimeConnection, AStopAfterAReconnectClosesTheNewSocketOnItsOwnTimer)
{
    // Both flags are declared before the harness and so destroyed after it, because stopAndMark is
    // given their addresses and sets them when a stop ends.
    bool firstStopped = false;
    bool secondStopped = false;
    Harness h;
    // The first stop gets 200 ms and the second, further down, 30 s. Each must keep the limit that
    // was set when it began, so the later change may not stretch the first wait.
    h.controller.setCloseTimeoutNanoseconds(200'000'000);
    FakeRealtimeSocket *first = h.connectReady();
    auto firstStop = stopAndMark(&h.controller, &firstStopped);
    EXPECT_EQ(parsed(first->sentTexts().back()), typed("close"));

    // No answer to that close; a new connection begins and is stopped in turn.
    h.controller.setCloseTimeoutNanoseconds(30'000'000'000);
    // Reconnecting replaces the socket that the first stop is still waiting on, so from here two
    // stops overlap on two different sockets.
    FakeRealtimeSocket *second = h.connect(true);
    h.ready();
    auto secondStop = stopAndMark(&h.controller, &secondStopped);
    // Two messages means start and close: the earlier close on the first socket must not count for
    // this one.
    EXPECT_EQ(second->sentTexts().size(), 2);
    EXPECT_EQ(parsed(second->sentTexts().back()), typed("close")) << "the new session must be told to close";

    // The first stop's time runs out; the second waits on for its own answer.
    ASSERT_TRUE(waitUntil([&] { return firstStopped; }));
    // Gives a wrongly shared completion the chance to reach the second stop before the next lines
    // check that it is still waiting.
    h.settle();
    EXPECT_FALSE(secondStopped);
    // The flag must stay up while any stop is waiting. The first one to finish may not clear it
    // for the second.
    EXPECT_TRUE(h.controller.isStopping());
    EXPECT_TRUE(second->cancelCodes().isEmpty());
    EXPECT_EQ(first->cancelCodes(), QList<quint16>{1001});

    // Answers the second session only. It ends the second stop long before its 30 s are over and
    // closes that socket with 1000.
    h.receive(typed("session.ended"));
    ASSERT_TRUE(waitUntil([&] { return secondStopped; }));
    EXPECT_EQ(second->cancelCodes(), QList<quint16>{1000});
    EXPECT_FALSE(h.controller.isStopping());
    EXPECT_TRUE(h.controller.connectionState().is(State::ended));
}

TEST(RealtimeConnection, StopWhileLostReturnsAtOnceAndSendsNothing)
{
    Harness h;
    FakeRealtimeSocket *first = h.connectReady();
    h.lose();
    // Audio given while the connection is lost is held for catch-up instead of being sent, which
    // the single entry below confirms.
    h.controller.sendAudio(1, 100, chunk(1));
    FakeRealtimeSocket *second = h.connect(true); // reconnecting, not ready yet
    ASSERT_EQ(h.controller.catchUp().size(), 1u);
    std::vector<bool> stopping;
    QObject::connect(&h.controller, &RealtimeSessionController::isStoppingChanged, &h.controller,
                     [&stopping](bool value) { stopping.push_back(value); });
    // The 200 ms limit makes the test fail if stop() waits for a close handshake that a connection
    // not yet ready cannot complete.
    runCoro(h.controller.stop(), std::chrono::milliseconds(200));
    // There was nothing to wait for, so observers must not see the stopping flag flicker.
    EXPECT_TRUE(stopping.empty());
    EXPECT_TRUE(h.controller.connectionState().is(State::ended));
    // The held audio is dropped with its duration, and the loss is cleared. The checks on both
    // sockets below show that it was not sent on the way out.
    EXPECT_TRUE(h.controller.catchUp().empty());
    EXPECT_EQ(h.controller.catchUpAudioMs(), 0);
    EXPECT_FALSE(h.controller.hasLostConnection());
    EXPECT_EQ(second->cancelCodes(), QList<quint16>{1001});
    EXPECT_TRUE(second->sentBinaries().isEmpty());
    EXPECT_TRUE(first->sentBinaries().isEmpty());
}

TEST(RealtimeConnection, SessionErrorAfterReadinessLeavesAStopAlone)
{
    Harness h;
    // Five seconds is far beyond the 30 ms observed below, so the timeout cannot be what ends the
    // wait there.
    h.controller.setCloseTimeoutNanoseconds(5'000'000'000);
    h.connectReady();
    bool stopped = false;
    auto stopTask = stopAndMark(&h.controller, &stopped);
    // No message field is given, so the general text has to appear. Unlike a socket failure during
    // a stop, this error is shown to the user.
    h.receive(QJsonObject{{QStringLiteral("type"), QStringLiteral("session.error")}});
    QTest::qWait(30); // bounded: proves that the error does not end the stop's wait
    EXPECT_FALSE(stopped);
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("Realtime session failed"));
    EXPECT_TRUE(h.controller.connectionState().is(State::ended));
    // A later socket failure keeps it ended and ends the stop's wait.
    h.lose();
    ASSERT_TRUE(waitUntil([&] { return stopped; }, waitMs));
    EXPECT_TRUE(h.controller.connectionState().is(State::ended));
}

TEST(RealtimeConnection, PlainWebSocketToARemoteHostIsRefusedWithoutOpeningAnything)
{
    Harness h;
    RealtimeSessionConfiguration configuration = h.configuration();
    configuration.endpoint = QUrl(QStringLiteral("http://api.example.com"));
    // Calls the controller directly, because the harness helper would use its own configuration
    // and not the altered endpoint.
    h.controller.connect(configuration, false);
    // The check comes before any socket is made, so the ticket and the start message never leave
    // the machine unencrypted.
    EXPECT_TRUE(h.sockets.sockets().isEmpty());
    EXPECT_TRUE(h.controller.connectionState().is(State::ended));
    const QString text =
        QStringLiteral("Live translation needs a secure (https) connection to the translation service.");
    EXPECT_EQ(h.controller.lastError(), text);
    // A wait that begins after the refusal must report it at once. The 500 ms limit is a tenth of
    // the wait's own five seconds, so sitting out the wait would fail here.
    const auto error = outcome(h.controller.waitUntilReady(5'000'000'000), std::chrono::milliseconds(500));
    ASSERT_TRUE(is<RealtimeSessionError>(error));
    try {
        std::rethrow_exception(error);
    } catch (const RealtimeSessionError &e) {
        EXPECT_EQ(e.description(), text);
    }
    // Audio and control messages go nowhere.
    h.controller.sendAudio(0, 0, chunk(0));
    h.controller.pause();
    EXPECT_TRUE(h.controller.catchUp().empty());

    // On this computer, plain ws is fine.
    configuration.endpoint = QUrl(QStringLiteral("http://127.0.0.1:8080/api"));
    // The refused attempt made no socket, so this one is the first. The loopback address is what
    // permits http, which becomes ws in the request.
    h.controller.connect(configuration, false);
    ASSERT_EQ(h.sockets.sockets().size(), 1);
    EXPECT_EQ(h.socket()->openedRequest()->url().scheme(), u"ws");
}

TEST(RealtimeConnection, NoMessageOfAnyShapeDisturbsTheController)
{
    Harness h;
    FakeRealtimeSocket *socket = h.connectReady();
    h.receive(sourceDelta("s1", "steady", 10));
    // A copy, so that the final comparison would notice any changed field, not only an added or
    // removed segment.
    const auto segments = h.controller.transcriptSegments();
    // The list goes from broken JSON through wrong field types to known types with missing or
    // unsuitable values. Near the end are a term count far outside the range of an int and a byte
    // string with a zero in it, which needs its explicit length of 11 to keep the bytes after the
    // zero. The last entry opens 100000 arrays and closes none, which tests the nesting depth.
    const std::vector<QByteArray> odd{
        "",
        "not json",
        "[]",
        "null",
        "42",
        "{}",
        "{\"type\":7}",
        "{\"type\":null}",
        "{\"type\":\"unknown.kind\",\"text\":\"x\"}",
        "{\"type\":\"source.transcript.delta\",\"segmentId\":5,\"text\":\"x\"}",
        "{\"type\":\"source.transcript.delta\",\"segmentId\":\"s2\",\"language\":\"xx\",\"text\":\"x\"}",
        "{\"type\":\"source.transcript.delta\",\"segmentId\":\"s2\",\"startMs\":\"soon\",\"text\":\"x\"}",
        "{\"type\":\"source.transcript.delta\",\"text\":\"no id\"}",
        "{\"type\":\"translation.transcript.final\",\"segmentId\":\"t1\",\"text\":\"no language\"}",
        "{\"type\":\"recording.outline.updated\",\"points\":\"many\"}",
        "{\"type\":\"recording.outline.updated\",\"language\":\"fr\",\"points\":[1,null,{\"text\":5}],\"terms\":{}}",
        "{\"type\":\"caption.enhanced\",\"segmentId\":\"s1\",\"language\":\"fr\",\"text\":\"x\"}",
        "{\"type\":\"session.ready\",\"selectedTermCount\":1e300}",
        QByteArray("\xff\xfe\x00{\"type\":", 11),
        QByteArray(100000, '['),
    };
    for (const QByteArray &message : odd)
        socket->receiveText(message);
    // The fixed seed repeats the same 500 messages on each run, so a failure can be reproduced.
    QRandomGenerator random(7);
    for (int i = 0; i < 500; ++i) {
        // bounded(64) gives 0 to 63, so empty messages are included. The array starts
        // uninitialized, and the loop below fills each byte.
        QByteArray bytes(random.bounded(64), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        socket->receiveText(bytes);
        // The same bytes go in as a binary frame as well, since both kinds of frame can reach the
        // controller.
        socket->receiveBinary(bytes);
    }
    EXPECT_EQ(h.controller.transcriptSegments(), segments);
    EXPECT_TRUE(h.controller.isConnected());
    EXPECT_FALSE(h.controller.lastError());
}

} // namespace
