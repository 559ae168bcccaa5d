#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/CaptureErrorText.h"
#include "audio/SystemAudioStreamError.h"
#include "model/APIClientError.h"
#include "realtime/RealtimeAudioFrameCodec.h"
#include "realtime/RealtimeSessionController.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <algorithm>
#include <memory>
#include <set>

using namespace std::chrono_literals;
using namespace WorkbenchTest;

namespace {

// Gives milliseconds, the unit of sleepsBegun(), so that a whole table of waits compares in one
// step: seconds({1, 2}) is 1000 ms and 2000 ms.
std::vector<std::chrono::milliseconds> seconds(std::initializer_list<int> values)
{
    std::vector<std::chrono::milliseconds> result;
    for (const int value : values)
        result.emplace_back(value * 1000);
    return result;
}

// A new live session of the client's account on the stand-in.
CreatedRealtimeSession createServerSession(const SessionAPIClient &client)
{
    // Runs the coroutine to its end, so the caller has the session's id and ticket on return.
    return runCoro(client.createSession(LanguageCode::english, {LanguageCode::mandarin}, AudioInputKind::microphone,
                                        AcademicSubject::general, true, std::nullopt, std::nullopt, false));
}

// The refusal test passes the same bytes to the back end and to APIClientError, so the banner it
// expects is built from exactly what the model receives.
QByteArray errorBody(const char *code, const char *message)
{
    return QJsonDocument(QJsonObject{{s("error"), s(code)}, {s("message"), s(message)}}).toJson(QJsonDocument::Compact);
}

// The model on fakes with the platform's time moved by hand.
class LiveModelTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // A fatal assertion in the base SetUp() leaves only that function, so each level has to
        // ask before it builds on the one below.
        if (HasFatalFailure())
            return;
        // Time and devices are set before the model is made, so that whatever it reads while being
        // built is already in place.
        platform.manualTime = true;
        platform.directory.setSnapshot(deskAndLapel());
        makeModel();
    }

    void TearDown() override
    {
        // The model is missing when SetUp() gave up early. Otherwise capture is stopped before the
        // base class takes its fixtures down.
        if (model)
            model->live().audio().stop();
        ModelTest::TearDown();
    }
};

// A live session recording on a fake realtime socket, with its server session on the
// stand-in back end and the platform's time moved by hand.
class ReconnectTest : public LiveModelTest
{
protected:
    void SetUp() override
    {
        LiveModelTest::SetUp();
        if (HasFatalFailure())
            return;
        // The back end has to know the token before the client made with it asks for a session on
        // the next lines.
        const QString token = backend.acceptToken(s("user-1"));
        model->account().setAPIClient(SessionAPIClient{backend.apiBaseURL(), std::nullopt, token, HTTPSession()});
        const CreatedRealtimeSession created = createServerSession(model->account().apiClient());
        sessionID = created.sessionId;
        // Holds the id the back end has just given out, so it can only be built after the session
        // exists. Answers are queued and requests are counted under this path.
        resumePath = "/api/v1/sessions/" + sessionID.toUtf8() + "/resume";
        // Marks the session as recording without going through a start. The active recording has
        // to be the session created above, because the resume requests are counted for that id
        // alone.
        ModelTestAccess::session(model->live()).isRecording.set(true);
        ModelTestAccess::bookkeeping(model->live()).activeRecordingID = sessionID;
        model->live().realtime().connect(RealtimeSessionConfiguration{sessionID, created.wsTicket, model->account().apiClient().baseURL,
                                                               created.acceptedTargetLanguages, token, std::nullopt},
                                  false);
        // The fake service says it is ready, which completes the connection; a loss after this
        // point is the loss of a working session.
        platform.sockets.last()->receiveText(R"({"type":"session.ready"})");
        // Drops the request that created the session, so that the tests see just what the model
        // asks for afterwards.
        backend.clearRequests();
    }

    // The socket drops; the model starts reconnecting and its first wait begins.
    void loseConnection()
    {
        // Counted before the failure, so that the growth of the list shows the wait this loss has
        // begun.
        const std::size_t sleeps = clock().sleepsBegun().size();
        platform.sockets.last()->fail(RealtimeSocketFailure{s("The network connection was lost."), std::nullopt});
        // Waiting for the sleep and not merely for the reconnecting flag matters: runAttempt()
        // needs a sleep it can advance to.
        ASSERT_TRUE(waitUntil([&] { return clock().sleepsBegun().size() > sleeps; }));
        ASSERT_TRUE(model->live().session().isReconnecting.get());
    }

    // Ends the current wait and lets the attempt after it run until it waits again or
    // gives up; answers each resume request that reaches the back end.
    void runAttempt()
    {
        const std::size_t sleeps = clock().sleepsBegun().size();
        ASSERT_TRUE(clock().advanceToNextSleep());
        // An attempt that fails for the moment shows itself by a further sleep, one that ends the
        // reconnect by an empty reconnectTask. Waiting for the sleep alone would hang after a
        // refusal such as a 404.
        ASSERT_TRUE(waitUntil(
            [&] { return clock().sleepsBegun().size() > sleeps || !ModelTestAccess::bookkeeping(model->live()).reconnectTask; }));
    }

    // Counts since the last clearRequests(), for this session alone.
    [[nodiscard]] qsizetype resumeRequests() const
    {
        return backend.requests("POST", resumePath).size();
    }

    void queueResumeAnswers(int status, int count = 1, QByteArray body = errorBody("server_error", "Try later."))
    {
        for (int i = 0; i < count; ++i)
            backend.queueAnswer("POST", resumePath, StandInAnswer::json(status, body));
    }

    [[nodiscard]] ManualWorkbenchClock &clock() { return platform.manualClock; }
    [[nodiscard]] const std::optional<QString> &banner() const { return model->account().banner().bannerError.get(); }

    StandInBackend backend;
    QString sessionID;
    QByteArray resumePath;
};

// The clock moves only in runAttempt(), so the requests take no time on it and the attempts fall
// exactly on the sums of the waits.
TEST_F(ReconnectTest, TransientFailuresAreRetriedAfterTheBackOffTable)
{
    const std::chrono::milliseconds lostAt = clock().elapsed();
    queueResumeAnswers(500, 7);
    loseConnection();

    std::vector<std::chrono::milliseconds> attemptTimes;
    for (int attempt = 0; attempt < 7; ++attempt) {
        runAttempt();
        attemptTimes.push_back(clock().elapsed() - lostAt);
        ASSERT_EQ(resumeRequests(), attempt + 1);
    }
    // Running sums of the waits below: 1, 1 + 2 = 3, 3 + 4 = 7, and so on to 31 + 30 = 61 and 61 +
    // 30 = 91.
    EXPECT_EQ(attemptTimes, seconds({1, 3, 7, 15, 31, 61, 91}));
    // Eight waits for seven attempts, since the seventh failure has already begun the next one.
    // From the sixth on the wait stays at 30 s.
    EXPECT_EQ(clock().sleepsBegun(), seconds({1, 2, 4, 8, 16, 30, 30, 30}));
    EXPECT_TRUE(model->live().session().isReconnecting.get());
    EXPECT_EQ(banner(), std::nullopt) << "a server error is transient";
}

TEST_F(ReconnectTest, NetworkReturnCutsTheWaitShortWithoutRestartingTheTable)
{
    // Four answers for the attempts in the loop, one for the attempt the network brings on and one
    // for the wake.
    queueResumeAnswers(500, 6);
    loseConnection();
    for (int attempt = 0; attempt < 4; ++attempt)
        runAttempt();
    // Four waits of 1, 2, 4 and 8 s are over and the fifth is running, so there are 16 s to be cut
    // short.
    ASSERT_EQ(clock().sleepsBegun().back(), 16s);
    const std::chrono::milliseconds before = clock().elapsed();

    platform.network->report(true);
    // The sixth sleep begins only after the fifth attempt has failed, so its start shows that this
    // attempt is over.
    ASSERT_TRUE(waitUntil([&] { return clock().sleepsBegun().size() == 6; }));
    EXPECT_EQ(resumeRequests(), 5) << "the fifth attempt ran at once";
    // The clock has not moved, so it was the network report and not the end of the 16 s that began
    // the attempt.
    EXPECT_EQ(clock().elapsed(), before);
    // The wait after 16 s in the table. A table begun anew would give 1 s here.
    EXPECT_EQ(clock().sleepsBegun().back(), 30s);
    // The interrupted sleep has to be gone; left pending, it would make two and could start an
    // attempt of its own later.
    EXPECT_EQ(clock().pendingSleeps(), 1);

    // A wake does the same.
    platform.sleepWake->wake();
    ASSERT_TRUE(waitUntil([&] { return clock().sleepsBegun().size() == 7; }));
    EXPECT_EQ(resumeRequests(), 6);
    EXPECT_EQ(clock().sleepsBegun().back(), 30s);
}

TEST_F(ReconnectTest, GivesUpAtTheFirstAttemptTwoHoursAfterTheLoss)
{
    const std::chrono::milliseconds lostAt = clock().elapsed();
    // Attempts at 1, 3, 7, 15 and 31 s, then every 30 s from 61 s: the last before the two
    // hours is at 7171 s, the next at 7201 s.
    const int attemptsBefore = 5 + 238;
    // There is no answer for the attempt at 7201 s: it finds the two hours passed and gives up
    // before it sends a request, as the count below confirms.
    queueResumeAnswers(503, attemptsBefore);
    loseConnection();
    // The number of rounds is left to the model; the loop ends when the model drops its reconnect
    // task.
    while (ModelTestAccess::bookkeeping(model->live()).reconnectTask)
        runAttempt();
    // The task can be gone before the stop it set off has reported, so the banner is waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return banner().has_value(); }));

    // The limit is looked at when an attempt is due and not by a timer of its own, hence 7201 s
    // and not 7200 s.
    EXPECT_EQ(clock().elapsed() - lostAt, 7201s);
    EXPECT_EQ(resumeRequests(), attemptsBefore);
    EXPECT_EQ(banner(), s("The connection was lost for more than 2 hours. The recording was saved."));
    EXPECT_EQ(clock().pendingSleeps(), 0);
}

TEST_F(ReconnectTest, ResumeRefusalsEndTheSessionWithTheirText)
{
    struct Case
    {
        int status;
        QByteArray body;
        QString banner;
    };
    const QByteArray ended = errorBody("session_ended", "This session has ended. Start a new one to continue.");
    // This body has an activeSessionId and no message, so the text cannot simply be copied out of
    // it; errorDescription() supplies the expected wording.
    const QByteArray active = QJsonDocument(QJsonObject{{s("error"), s("session_active")},
                                                        {s("activeSessionId"), s("session-77")}})
                                  .toJson(QJsonDocument::Compact);
    const QByteArray missing = errorBody("session_not_found", "No such session.");
    // A session that is not found gets a fixed text of the model's own, while the 409 and the 429
    // show the description of the HTTP error.
    const std::vector<Case> cases{
        {404, missing, s("The translation session could not be resumed. The recording was saved.")},
        {409, ended, APIClientError::httpStatus(409, QString::fromUtf8(ended)).errorDescription()},
        {429, active, APIClientError::httpStatus(429, QString::fromUtf8(active)).errorDescription()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Without this the wait for a banner further down would be met at once by the text of the
        // case before.
        model->account().bannerSink().report(std::nullopt);
        model->live().cancelReconnect();
        // Each case is a new loss of a new connection, as the stop of the one before ended it.
        ModelTestAccess::session(model->live()).isRecording.set(true);
        ModelTestAccess::bookkeeping(model->live()).activeRecordingID = sessionID;
        model->live().realtime().connect(RealtimeSessionConfiguration{sessionID, s("t"), model->account().apiClient().baseURL,
                                                               {LanguageCode::mandarin}, std::nullopt, std::nullopt},
                                  true);
        platform.sockets.last()->receiveText(R"({"type":"session.ready"})");
        // The loss has to strike a finished connection; the ready message may still be on its way
        // through the event loop.
        ASSERT_TRUE(waitUntil(
            [&] { return model->live().realtime().connectionState().is(RealtimeConnectionState::Case::connected); }));
        // Starts the count at zero for each case, so that exactly one request can be expected
        // below.
        backend.clearRequests();
        queueResumeAnswers(c.status, 1, c.body);
        loseConnection();
        runAttempt();
        // The attempt ended by dropping the task, not by beginning another wait: a refusal is
        // final where a 500 or 503 is retried.
        EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).reconnectTask);
        ASSERT_TRUE(waitUntil([&] { return banner().has_value(); }));
        EXPECT_EQ(resumeRequests(), 1);
        EXPECT_EQ(banner(), c.banner);
        EXPECT_EQ(clock().pendingSleeps(), 0) << "no further attempt";
    }
}

TEST_F(ReconnectTest, AnAccountRestrictionOnResumeIsRecordedWithoutABanner)
{
    // Ends the loop like the other refusals, but is kept by the account as a restriction and
    // leaves the banner empty.
    queueResumeAnswers(423, 1, errorBody("account_suspended", "This account is suspended."));
    loseConnection();
    runAttempt();
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).reconnectTask);
    EXPECT_EQ(banner(), std::nullopt);
    ASSERT_TRUE(model->account().currentAccountRestriction());
    EXPECT_EQ(model->account().currentAccountRestriction()->kind(), AccountRestriction::Kind::suspended);
}

TEST_F(ReconnectTest, ASuccessfulReconnectResendsThePauseAndClearsTheReconnect)
{
    // Paused before the loss: the new connection must hear of it again.
    ModelTestAccess::session(model->live()).isTranslationPaused.set(true);
    // Leaves ample time for the ready message, which the test sends by hand after it has looked at
    // what went out before it.
    ModelTestAccess::timings(*model).liveSessionReadyTimeout = 60s;
    loseConnection();
    const qsizetype socketsBefore = platform.sockets.sockets().size();
    // The attempt is stepped here without runAttempt(), because it neither sleeps again nor ends
    // until the new socket has received its ready message.
    ASSERT_TRUE(clock().advanceToNextSleep());
    // A new socket shows that the resume request was answered and the model is connecting again.
    ASSERT_TRUE(waitUntil([&] { return platform.sockets.sockets().size() > socketsBefore; }));
    FakeRealtimeSocket *socket = platform.sockets.last();
    EXPECT_FALSE(socket->sentTexts().join().contains(R"("type":"pause")")) << "not before the service is ready";
    socket->receiveText(R"({"type":"session.ready"})");
    ASSERT_TRUE(waitUntil([&] { return !model->live().session().isReconnecting.get(); }));

    // The pause message may still be queued when the reconnecting flag falls.
    settle();
    EXPECT_TRUE(socket->sentTexts().join().contains(R"("type":"pause")"));
    EXPECT_EQ(resumeRequests(), 1);
    // Nothing of the reconnect may stay behind: no task, no wait, no time of loss and no sleep on
    // the clock.
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).reconnectTask);
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).reconnectWait);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->live()).reconnectingSince, std::nullopt);
    EXPECT_EQ(clock().pendingSleeps(), 0);
    EXPECT_EQ(banner(), std::nullopt);
}

TEST_F(ReconnectTest, AServiceThatEndsTheSessionDuringTheReconnectStopsItWithItsError)
{
    ModelTestAccess::timings(*model).liveSessionReadyTimeout = 60s;
    loseConnection();
    ASSERT_TRUE(clock().advanceToNextSleep());
    // One socket from SetUp() and one from the reconnect.
    ASSERT_TRUE(waitUntil([&] { return platform.sockets.sockets().size() == 2; }));
    // Comes in place of the ready message, while the attempt is still waiting for it. The
    // service's own words then appear inside the banner.
    platform.sockets.last()->receiveText(R"({"type":"session.error","message":"Quota exhausted"})");
    ASSERT_TRUE(waitUntil([&] { return banner().has_value(); }));
    EXPECT_EQ(banner(), s("Translation stopped: Quota exhausted. The recording was saved locally."));
}

TEST_F(ReconnectTest, StoppingDuringAWaitEndsTheLoopWithoutAnotherRequest)
{
    // One answer more than should be used, so that a wrongly made second request would be answered
    // and counted.
    queueResumeAnswers(500, 2);
    loseConnection();
    runAttempt();
    ASSERT_EQ(resumeRequests(), 1);

    // What the stop does first.
    model->live().cancelReconnect();
    EXPECT_FALSE(model->live().session().isReconnecting.get());
    // Cancelling takes the pending 2 s sleep off the clock as well as clearing the flag.
    EXPECT_EQ(clock().pendingSleeps(), 0);
    // Far beyond the 2 s that were left to wait; a loop still alive would wake and ask again.
    clock().advance(10min);
    spinFor(100ms); // bounded: proves that no further attempt comes
    EXPECT_EQ(resumeRequests(), 1);
    // The waits of 1 s and 2 s, and none after the cancel.
    EXPECT_EQ(clock().sleepsBegun().size(), 2u);
}

// The same reconnect on the real websocket: the stand-in drops the connection after a few
// frames, the session is resumed with a new ticket, the pause made during the loss and the
// queued audio reach the service on the new connection.
class StandInSocketTest : public ModelTest
{
};

TEST_F(StandInSocketTest, ALostWebsocketIsResumedOnTheStandInAndCarriesOnPaused)
{
    StandInBackend backend;
    FakeWorkbenchPlatform standInPlatform;
    standInPlatform.realSockets = true;
    standInPlatform.manualTime = true;
    ManualWorkbenchClock &clock = standInPlatform.manualClock;
    // Made by hand because the model needs the platform with real sockets, which is set up above
    // it. The client set just below directs it to the running back end.
    model = std::make_unique<WorkbenchModel>(QUrl(s("http://127.0.0.1:9/api")), std::nullopt, std::nullopt,
                                             HTTPSession(), *noteStore, anonymousOwnerID, playback.get(), *defaults,
                                             standInPlatform);
    const QString token = backend.acceptToken(s("user-1"));
    model->account().setAPIClient(SessionAPIClient{backend.apiBaseURL(), std::nullopt, token, HTTPSession()});
    const CreatedRealtimeSession created = createServerSession(model->account().apiClient());
    const QString id = created.sessionId;
    ModelTestAccess::session(model->live()).isRecording.set(true);
    ModelTestAccess::bookkeeping(model->live()).activeRecordingID = id;
    ModelTestAccess::timings(*model).liveSessionReadyTimeout = 20s;
    model->live().realtime().connect(RealtimeSessionConfiguration{id, created.wsTicket, backend.apiBaseURL(),
                                                           created.acceptedTargetLanguages, token, std::nullopt},
                              false);
    runCoro(model->live().realtime().waitUntilReady(20'000'000'000));

    // The server's state is changed on the server's own thread. It is done after the connection is
    // ready, and the limit matches the three frames sent next.
    backend.onServerThread([&](StandInServer &, StandInState &state) { state.realtime.dropAfterFrames[id] = 3; });
    const QByteArray pcm(4800, '\x10');
    // Frame n carries the start time (n - 1) * 100, thus 0, 100 and 200. The third one reaches the
    // limit and brings the connection down.
    for (qint64 sequence = 1; sequence <= 3; ++sequence)
        model->live().realtime().sendAudio(sequence, (sequence - 1) * 100, pcm);
    // The socket is a real one and the drop takes real time, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return model->live().session().isReconnecting.get(); }, 20s));

    // During the loss: paused, and more audio waits for the new connection.
    model->live().togglePause();
    ASSERT_TRUE(model->live().session().isTranslationPaused.get());
    // Goes on with the numbers 4 and 5 at 300 and 400, so that a lost or reordered frame shows up
    // in the sequences the service records.
    for (qint64 sequence = 4; sequence <= 5; ++sequence)
        model->live().realtime().sendAudio(sequence, (sequence - 1) * 100, pcm);

    // Only the back-off wait runs on the hand-moved clock. The reconnecting flag can be up before
    // that sleep has begun, and there would be nothing to advance to.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 1; }));
    ASSERT_TRUE(clock.advanceToNextSleep());
    ASSERT_TRUE(waitUntil([&] { return !model->live().session().isReconnecting.get(); }, 20s));
    EXPECT_EQ(model->live().realtime().connectionState(), RealtimeConnectionState::connected());
    EXPECT_EQ(model->account().banner().bannerError.get(), std::nullopt);

    int resumes = 0;
    std::size_t connections = 0;
    std::vector<quint32> sequences;
    bool paused = false;
    // The frames and the pause are still travelling when the model is connected again, so the
    // server's record is read repeatedly until both have arrived.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Copies the values out on the server's thread; the condition below uses the copies
            // and relies on this call having finished.
            backend.onServerThread([&](StandInServer &, StandInState &state) {
                resumes = state.sessions.sessions.value(id).resumeCount;
                const RealtimeSessionRecord record = state.realtime.sessions.value(id);
                connections = record.connections.size();
                sequences = record.sequences;
                paused = record.paused;
            });
            // Counts different numbers, because a frame sent on both connections is recorded more
            // than once.
            return std::set<quint32>(sequences.begin(), sequences.end()).size() == 5 && paused;
        },
        20s));
    EXPECT_EQ(resumes, 1);
    // The dropped connection and its one successor.
    EXPECT_EQ(connections, 2u);
    EXPECT_EQ(std::set<quint32>(sequences.begin(), sequences.end()), (std::set<quint32>{1, 2, 3, 4, 5}));
    // Equal neighbours pass, so 1, 2, 3, 3, 4, 5 is in order, but a step back such as 1, 2, 3, 2
    // is not.
    EXPECT_TRUE(std::is_sorted(sequences.begin(), sequences.end()));
}

// --- reactions to the connection state --------------------------------------------------

class ConnectionStateTest : public LiveModelTest
{
protected:
    // Sets the recording flag alone: there is no server session and no socket, since these tests
    // supply the connection states themselves.
    void SetUp() override
    {
        LiveModelTest::SetUp();
        if (HasFatalFailure())
            return;
        ModelTestAccess::session(model->live()).isRecording.set(true);
    }

    // Emits the controller's signal directly, so the model reacts to a state that no connection
    // has really gone through. settle() lets the reaction run before the test looks at it.
    void publish(const RealtimeConnectionState &state)
    {
        Q_EMIT model->live().realtime().connectionStateChanged(state);
        settle();
    }

    [[nodiscard]] const std::optional<QString> &banner() const { return model->account().banner().bannerError.get(); }
};

TEST_F(ConnectionStateTest, AStatePublishedTwiceInARowIsHandledOnce)
{
    const QString ended = s("Translation stopped: The realtime translation session ended unexpectedly. The recording "
                            "was saved locally.");
    publish(RealtimeConnectionState::ended());
    ASSERT_TRUE(waitUntil([&] { return banner().has_value(); }));
    EXPECT_EQ(banner(), ended);

    // The stop ended the session; another one records.
    model->account().bannerSink().report(std::nullopt);
    // Without a recording session the missing banner below would prove nothing, as there would be
    // nothing to stop.
    ModelTestAccess::session(model->live()).isRecording.set(true);
    publish(RealtimeConnectionState::ended());
    spinFor(50ms); // bounded: proves that no banner comes
    EXPECT_EQ(banner(), std::nullopt) << "the same state again";

    // A different state in between makes the next ended a new one, so it is handled again.
    publish(RealtimeConnectionState::connected());
    publish(RealtimeConnectionState::ended());
    ASSERT_TRUE(waitUntil([&] { return banner().has_value(); }));
    EXPECT_EQ(banner(), ended);
}

TEST_F(ConnectionStateTest, EndedWhileReconnectingDoesNothing)
{
    // Just the flag, with no reconnect task behind it, so that the flag alone has to hold the stop
    // back.
    ModelTestAccess::session(model->live()).isReconnecting.set(true);
    publish(RealtimeConnectionState::ended());
    EXPECT_EQ(banner(), std::nullopt);
}

TEST_F(ConnectionStateTest, ALossBeginsOneReconnectAndTwoLossesAtTheSameMomentAreOne)
{
    ModelTestAccess::bookkeeping(model->live()).activeRecordingID = s("session-1");
    // Lies before the present, so the test can tell the time of the loss from the time at which
    // the model heard of it.
    const QDateTime since = platform.manualClock.now().addSecs(-3);
    publish(RealtimeConnectionState::lost(since));
    EXPECT_TRUE(model->live().session().isReconnecting.get());
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->live()).reconnectingSince, since);
    // The first wait is the full second of the table; the three seconds already gone are not taken
    // off it.
    EXPECT_EQ(platform.manualClock.sleepsBegun(), seconds({1}));

    // Another loss report while one reconnect runs starts nothing new.
    publish(RealtimeConnectionState::connecting());
    publish(RealtimeConnectionState::lost(since.addSecs(1)));
    // The earlier time has to stay, because the two-hour limit is measured from it.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->live()).reconnectingSince, since);
    EXPECT_EQ(platform.manualClock.sleepsBegun(), seconds({1}));

    // With the reconnect gone, the stopping stage is the one thing left that can refuse the next
    // loss.
    model->live().cancelReconnect();
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::stopping);
    publish(RealtimeConnectionState::lost(since.addSecs(2)));
    EXPECT_FALSE(model->live().session().isReconnecting.get()) << "not while a stop runs";
}

TEST_F(ConnectionStateTest, ACaptureErrorDuringASessionStopsItWithTheErrorsDescription)
{
    // Replaces the devices from SetUp() with a set that has a default sink, as system audio is
    // captured here instead of a microphone.
    platform.directory.setSnapshot(AudioSnapshotBuilder()
                                       .sink(10, s("speakers"), 11)
                                       .microphone(1, s("desk"), s("Desk"))
                                       .defaults(s("desk"), s("speakers")));
    runCoro(model->live().audio().start(AudioInputKind::system, std::nullopt), 10s);
    const std::exception_ptr error = std::make_exception_ptr(SystemAudioStreamError(12, s("Entity killed")));
    // Ends the running stream with the error, which is the way a failure of the capture device
    // reaches the model.
    platform.backend.lastStream()->end(error);
    ASSERT_TRUE(waitUntil([&] { return banner().has_value(); }));
    EXPECT_EQ(banner(), s("Translation stopped: Audio capture failed: ") + captureErrorDescription(error)
                            + s(". The recording was saved locally."));

    // Not while a stop runs.
    model->account().bannerSink().report(std::nullopt);
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::stopping);
    // The first error ended its stream, so a new one has to run before it can fail.
    runCoro(model->live().audio().start(AudioInputKind::system, std::nullopt), 10s);
    platform.backend.lastStream()->end(error);
    spinFor(50ms); // bounded: proves that no banner comes
    EXPECT_EQ(banner(), std::nullopt);
    model->live().audio().stop();
}

// --- pause and the session clock ---------------------------------------------------------

class PauseAndClockTest : public LiveModelTest
{
protected:
    void SetUp() override
    {
        LiveModelTest::SetUp();
        if (HasFatalFailure())
            return;
        model->live().realtime().connect(RealtimeSessionConfiguration{s("session-1"), s("ticket-1"),
                                                               QUrl(s("https://api.example.com/base")),
                                                               {LanguageCode::mandarin}, s("token"), std::nullopt},
                                  false);
        // Kept so that the tests can read everything the model sends on this connection.
        socket = platform.sockets.last();
        socket->receiveText(R"({"type":"session.ready"})");
        runCoro(model->live().audio().start(AudioInputKind::microphone, std::nullopt), 10s);
        ASSERT_TRUE(model->live().audio().isRunning());
        // Set last, when the connection is ready and the capture is running.
        ModelTestAccess::session(model->live()).isRecording.set(true);
    }

    // Captures `ms` of audio at the device's 48 kHz.
    void capture(qint64 ms)
    {
        // 48 sample frames make one millisecond, so capture(300) delivers 14400.
        platform.backend.lastStream()->deliver(ms * 48);
        // Waits for the capture side alone; the model has not necessarily handled the frames yet,
        // which the test of late frames makes use of.
        model->live().audio().waitForCapturedBuffers();
    }

    // One tick of the session clock.
    void tick()
    {
        // The session clock has to be the only sleeper, otherwise the wait below could be met by
        // someone else's sleep.
        ASSERT_EQ(platform.manualClock.pendingSleeps(), 1);
        platform.manualClock.advance(100ms);
        // The clock going back to sleep shows that the tick has been dealt with. For this reason
        // tick() cannot be used for the tick that ends the clock.
        ASSERT_TRUE(waitUntil([&] { return platform.manualClock.pendingSleeps() == 1; }));
    }

    [[nodiscard]] QList<QByteArray> controlTypes() const
    {
        QList<QByteArray> types;
        for (const QByteArray &text : socket->sentTexts()) {
            const QByteArray type = QJsonDocument::fromJson(text).object().value(s("type")).toString().toUtf8();
            // Other messages on the socket are passed over, so that the tests can compare the
            // exact list of pauses and resumes.
            if (type == "pause" || type == "resume")
                types.append(type);
        }
        return types;
    }

    FakeRealtimeSocket *socket = nullptr;
};

TEST_F(PauseAndClockTest, TogglePauseTellsTheServiceAfterCaptureStopsAndBeforeItRestarts)
{
    model->live().togglePause();
    // The flag and the capture change within the call itself; only the message needs the event
    // loop.
    EXPECT_TRUE(model->live().session().isTranslationPaused.get());
    EXPECT_TRUE(model->live().audio().isPaused());
    settle();
    EXPECT_EQ(controlTypes(), QList<QByteArray>{"pause"});

    model->live().togglePause();
    EXPECT_FALSE(model->live().session().isTranslationPaused.get());
    EXPECT_FALSE(model->live().audio().isPaused());
    settle();
    EXPECT_EQ(controlTypes(), (QList<QByteArray>{"pause", "resume"}));

    // Not while a stop runs, nor without a session.
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::stopping);
    // Refused because of the stage alone, as the session is still recording here.
    model->live().togglePause();
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::idle);
    ModelTestAccess::session(model->live()).isRecording.set(false);
    model->live().togglePause();
    EXPECT_FALSE(model->live().session().isTranslationPaused.get());
    settle();
    // Two toggles that both took effect would leave the session unpaused as well. The unchanged
    // count shows that neither did.
    EXPECT_EQ(controlTypes().size(), 2);
}

// Frames captured just before a pause that reach the model after it still go to the
// service, all of them, in order, and ahead of the pause message.
TEST_F(PauseAndClockTest, FramesCapturedBeforeAPauseGoAheadOfThePauseMessage)
{
    capture(300); // numbered and handed over, not yet handled by the model
    // Numbers start at 0, so the next number is also the count of frames captured so far.
    const qint64 captured = model->live().audio().sequence();
    ASSERT_GT(captured, 0);
    model->live().togglePause();
    capture(200); // paused: nothing of it is numbered or sent
    settle();

    QList<quint32> sequences;
    bool pauseSent = false;
    // sent() holds frames and texts in one list, in the order of sending, which is what lets the
    // test see a frame after the pause message.
    for (const FakeRealtimeSocket::Sent &sent : socket->sent()) {
        if (sent.message.kind == RealtimeSocketMessage::Kind::binary) {
            EXPECT_FALSE(pauseSent) << "a frame after the pause message";
            const std::optional<DecodedRealtimeAudioFrame> frame = RealtimeAudioFrameCodec::decode(sent.message.data);
            ASSERT_TRUE(frame);
            sequences.append(frame->sequence);
        } else if (QJsonDocument::fromJson(sent.message.data).object().value(s("type")).toString() == s("pause")) {
            pauseSent = true;
        }
    }
    EXPECT_TRUE(pauseSent);
    ASSERT_EQ(sequences.size(), captured);
    // With the size checked above, this leaves no room for a gap, a repetition or a swap: frame i
    // has number i.
    for (qsizetype i = 0; i < sequences.size(); ++i)
        EXPECT_EQ(sequences[i], quint32(i));
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->live()).forwardFramesBelow, 0);
}

TEST_F(PauseAndClockTest, ElapsedTimeFollowsTheMediaClockInWholeSecondsAndHoldsWhilePaused)
{
    model->live().startClock();
    // Stays within second 0, so the displayed time does not move.
    capture(960);
    tick();
    EXPECT_EQ(model->live().clock().elapsedMs.get(), 0);

    // 960 + 80 = 1040 enters second 1. The time shown is then the media clock itself, not the
    // value rounded down to 1000.
    capture(80);
    ASSERT_EQ(model->live().audio().mediaClockMs(), 1040);
    tick();
    EXPECT_EQ(model->live().clock().elapsedMs.get(), 1040);

    // 1040 + 500 = 1540 is still second 1, so the value stays at 1040.
    capture(500);
    tick();
    EXPECT_EQ(model->live().clock().elapsedMs.get(), 1040) << "still the same second";

    model->live().togglePause();
    capture(1000);
    tick();
    EXPECT_EQ(model->live().clock().elapsedMs.get(), 1040) << "paused capture does not move the clock";

    model->live().togglePause();
    // Takes the media clock from about 1540 into second 2. Had the paused second counted, it would
    // be in second 3.
    capture(500);
    tick();
    EXPECT_EQ(model->live().clock().elapsedMs.get(), model->live().audio().mediaClockMs());
    EXPECT_EQ(model->live().clock().elapsedMs.get() / 1000, 2);

    // A stop in progress keeps the value; a finished stop ends the clock.
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::stopping);
    // A further second of audio would carry the time into second 3; the stage holds it in second
    // 2.
    capture(1000);
    tick();
    EXPECT_EQ(model->live().clock().elapsedMs.get() / 1000, 2);
    ModelTestAccess::session(model->live()).isRecording.set(false);
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::idle);
    // Moved without tick(), which would wait for another sleep that must not come: the clock
    // wakes, finds no recording and ends.
    platform.manualClock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return platform.manualClock.pendingSleeps() == 0; }));
    spinFor(50ms); // bounded: proves that the clock does not start again
    EXPECT_EQ(platform.manualClock.pendingSleeps(), 0);
}

TEST_F(PauseAndClockTest, ASecondOfRecordingChangesTheClockAreaAlone)
{
    // The clock is started and ticked once before the spies are attached, so that changes made by
    // the start are not counted.
    model->live().startClock();
    capture(960);
    tick();
    // Spies cannot be moved into a vector, so it holds pointers to them.
    std::vector<std::unique_ptr<QSignalSpy>> others;
    // A new state area has to be added to this list, or its changes during recording go unnoticed.
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &model->live().capture(), &model->live().session(), &model->live().captions(), &model->notes().state(), &model->library().state(),
             &model->recordings().state(), &model->insights().state(), &model->account().state(), &model->account().banner()})
        others.push_back(std::make_unique<QSignalSpy>(area, &WorkbenchStateArea::changed));
    QSignalSpy clock(&model->live().clock(), &WorkbenchStateArea::changed);

    // Reaches 1040 and so a new second, which is the one change expected of the clock area.
    capture(80);
    tick();
    capture(500);
    tick(); // the same second again: no change to tell of

    EXPECT_EQ(clock.count(), 1);
    EXPECT_EQ(model->live().clock().elapsedMs.get(), 1040);
    for (const auto &spy : others)
        EXPECT_EQ(spy->count(), 0);
}

TEST_F(PauseAndClockTest, StartingTheClockAgainReplacesTheRunningOne)
{
    model->live().startClock();
    model->live().startClock();
    settle();
    // Two clocks would leave two sleeps pending, and tick() could no longer tell when its tick was
    // handled.
    EXPECT_EQ(platform.manualClock.pendingSleeps(), 1);
}

// --- the hand-moved clock ----------------------------------------------------------------

struct SleepOutcome
{
    char name;
    bool completed;
    std::chrono::milliseconds at;
    friend bool operator==(const SleepOutcome &, const SleepOutcome &) = default;
};

// GoogleTest finds this by its name in the type's namespace and uses it in failure messages, for
// instance "c cancelled at 0ms".
void PrintTo(const SleepOutcome &o, std::ostream *os)
{
    *os << o.name << (o.completed ? " done at " : " cancelled at ") << o.at.count() << "ms";
}

// The handle is taken by value and so lives as long as the coroutine. The clock and the log are
// references that are used after the sleep, so both must outlive it.
QCoro::Task<void> sleepAndLog(ManualWorkbenchClock &clock, TaskHandle handle, std::chrono::milliseconds duration,
                              char name, std::vector<SleepOutcome> &log)
{
    const bool completed = co_await clock.sleep(handle, duration);
    log.push_back({name, completed, clock.elapsed()});
}

TEST(ManualWorkbenchClockTest, SleepsEndInTheOrderOfTheirEndAsTimeIsMoved)
{
    ManualWorkbenchClock clock;
    const QDateTime start = clock.now();
    const auto monotonicStart = clock.monotonicNow();
    std::vector<SleepOutcome> log;
    struct Sleeper
    {
        char name;
        std::chrono::milliseconds duration;
        // Each sleeper gets a handle of its own, so that one can be cancelled without touching the
        // others.
        TaskHandle handle = TaskHandle::make();
    };
    // Covers two sleeps with the same end, b and d, and one with a negative duration, e.
    std::vector<Sleeper> sleepers{{'a', 3s}, {'b', 1s}, {'c', 2s}, {'d', 1s}, {'e', -5s}};
    // QCoro tasks start at once and carry on when the Task is dropped, so every sleep has begun by
    // the end of the loop.
    for (const Sleeper &sleeper : sleepers)
        (void)sleepAndLog(clock, sleeper.handle, sleeper.duration, sleeper.name, log);
    // The negative duration is recorded as 0.
    EXPECT_EQ(clock.sleepsBegun(), (std::vector<std::chrono::milliseconds>{3s, 1s, 2s, 1s, 0s}));
    // Even the sleep of length 0 is pending: it does not end until time is moved.
    EXPECT_EQ(clock.pendingSleeps(), 5);

    sleepers[2].handle.cancel();
    EXPECT_EQ(clock.pendingSleeps(), 4) << "a cancelled sleep no longer counts";
    ASSERT_TRUE(waitUntil([&] { return log.size() == 1; }));
    EXPECT_EQ(log.back(), (SleepOutcome{'c', false, 0ms})) << "cancelled: ends at once";

    // Ends e, due at 0 s, then b and d, due at 1 s and kept in the order they were begun. All
    // three log 1 s, as they read the clock after the move.
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log[1], (SleepOutcome{'e', true, 1s}));
    EXPECT_EQ(log[2], (SleepOutcome{'b', true, 1s}));
    EXPECT_EQ(log[3], (SleepOutcome{'d', true, 1s}));

    // Brings the clock to 2.5 s, past the end of the cancelled c and half a second short of a.
    clock.advance(1500ms);
    spinFor(20ms); // bounded: proves that no sleep ends early
    EXPECT_EQ(log.size(), 4u);
    // Moves only the 500 ms that are missing, up to the end of a.
    EXPECT_TRUE(clock.advanceToNextSleep());
    ASSERT_TRUE(waitUntil([&] { return log.size() == 5; }));
    EXPECT_EQ(log[4], (SleepOutcome{'a', true, 3s}));
    // With no sleep left it returns false and moves nothing, so the elapsed time below is still 3
    // s.
    EXPECT_FALSE(clock.advanceToNextSleep());
    EXPECT_EQ(clock.elapsed(), 3s);
    EXPECT_EQ(clock.now(), start.addSecs(3));
    EXPECT_EQ(clock.monotonicNow() - monotonicStart, 3s);

    // A sleep on a handle cancelled beforehand is not a sleep at all.
    const TaskHandle cancelled = TaskHandle::make();
    cancelled.cancel();
    (void)sleepAndLog(clock, cancelled, 1s, 'f', log);
    ASSERT_TRUE(waitUntil([&] { return log.size() == 6; }));
    EXPECT_EQ(log[5], (SleepOutcome{'f', false, 3s}));
    // The cancelled f was not entered in the list, which still holds the five from the start.
    EXPECT_EQ(clock.sleepsBegun().size(), 5u);
}

// Touches nothing of the clock after the sleep: the clock may be gone by then.
QCoro::Task<void> sleepOnce(ManualWorkbenchClock &clock, std::chrono::milliseconds duration,
                            std::optional<bool> &completed)
{
    // Nobody else holds this handle, so the sleep cannot be ended by a cancel.
    completed = co_await clock.sleep(TaskHandle::make(), duration);
}

TEST(ManualWorkbenchClockTest, AClockThatGoesEndsItsSleeps)
{
    // Empty means the sleeper has not run on yet, which a plain bool could not tell from a
    // cancelled sleep.
    std::optional<bool> completed;
    {
        // Lives only in this block; its destruction has to end the pending hour, since no time is
        // moved.
        ManualWorkbenchClock clock;
        (void)sleepOnce(clock, 1h, completed);
    }
    ASSERT_TRUE(waitUntil([&] { return completed.has_value(); }));
    // A sleep ended by the clock's destruction counts as completed, not as cancelled.
    EXPECT_TRUE(*completed);
}

} // namespace
