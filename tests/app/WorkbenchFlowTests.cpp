// The main window's flow without a window: the start that waits for a sign-in, what a
// recording's start and end change (also both within one turn), the reload policy, and the
// stop route it shares with the other surfaces. (The tray's side of the shared routes is
// tested with the tray's menu, whose key sequences need Qt's GUI module.)

#include "AppSessionHarness.h"

#include "app/AppSession.h"
#include "audio/AudioSnapshotBuilder.h"
#include "audio/FakeCaptureBackend.h"
#include "auth/AuthManagerTestSupport.h"
#include "auth/AuthTransport.h"
#include "auth/FakeAuthClock.h"
#include "auth/HostedAuthManager.h"
#include "auth/InMemorySecretStore.h"
#include "auth/KeychainTokenStore.h"
#include "auth/TokenResponse.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "shell/StopRecordingRoute.h"
#include "shell/WorkbenchFlow.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workspace/FakeWorkbenchPlatform.h"
#include "workspace/ModelTestAccess.h"

#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// One main window's flow on an application session over the stand-in back end (see
// AppSessionHarness), its sign-in offering e-mail. No widget exists.
class WorkbenchFlowTest : public ::testing::Test, protected AppSessionHarness
{
protected:
    WorkbenchFlowTest()
        : AppSessionHarness(s("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000002"))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        buildWindow();
        runCoro(session->bootstrap());
    }

    // The session and one window's flow over it, not yet bootstrapped.
    void buildWindow()
    {
        build({HostedAuthProvider::email});
        navigation = std::make_unique<WorkbenchNavigator>(session->model().library().state());
        flow = std::make_unique<WorkbenchFlow>(*session, *navigation);
        // What the window does with a sign-in request: it shows the sheet for the reason.
        QObject::connect(flow.get(), &WorkbenchFlow::signInRequested, flow.get(), [this](SignInReason reason) {
            flow->setSignInReason(reason);
            flow->setLoginPresented(true);
        });
    }

    void TearDown() override
    {
        if (session) {
            EXPECT_TRUE(waitUntil([&] { return !model().live().lifecycle().isStarting(); }, 30s));
            if (model().live().session().isRecording.get())
                runCoro(model().live().stopLiveSession());
        }
        flow.reset();
        navigation.reset();
        if (m_formerHome) {
            session.reset();
            processPendingEvents();
            qputenv("HOME", *m_formerHome);
        }
    }

    void moveHomeForTheTest()
    {
        m_formerHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
    }

    [[nodiscard]] WorkbenchModel &model() { return session->model(); }

    // The session's creations at the stand-in, each with the authorisation it carried.
    [[nodiscard]] QStringList sessionCreations() const
    {
        QStringList seen;
        for (const RecordedRequest &request : backend.requests("POST", "/api/v1/sessions"))
            seen.append(QString::fromLatin1(request.header("Authorization").value_or(QByteArray())));
        return seen;
    }

    void signInAs(const QString &accessToken)
    {
        session->auth().adoptTokenResponse(TokenResponse{accessToken, s("eml1.r"), 3600, std::nullopt}, std::nullopt,
                                           std::nullopt);
    }

    std::unique_ptr<WorkbenchNavigator> navigation;
    std::unique_ptr<WorkbenchFlow> flow;

private:
    std::optional<QByteArray> m_formerHome;
};

} // namespace

// Record while signed out asks for the sign-in; the start it asked for waits until the
// sign-in has completed and the model holds the account's current token, so that it goes out
// with the named account's token and not with the one the account had before it was named.
TEST_F(WorkbenchFlowTest, TheStartAfterASignInWaitsForTheModelToHoldTheCurrentToken)
{
    flow->startRecording();
    EXPECT_EQ(flow->signInReason(), SignInReason::startTranslation);
    EXPECT_TRUE(flow->presentations().isLoginPresented);

    const QString first = backend.acceptToken(s("new-user"), AuthTest::jwt(QJsonObject{{s("sub"), s("new-user")}}));
    const QString named = backend.acceptToken(
        s("new-user"), AuthTest::jwt(QJsonObject{{s("sub"), s("new-user")}, {s("name"), s("Ada")}}));
    signInAs(first);
    EXPECT_FALSE(flow->presentations().isLoginPresented) << "a finished sign-in closes the sheet";
    flow->signInSheetClosed(false);
    EXPECT_TRUE(flow->startsAfterSignIn());
    EXPECT_EQ(flow->signInReason(), SignInReason::account);
    // The account is named before the model has taken the first token.
    signInAs(named);
    EXPECT_FALSE(session->holdsCurrentAccessToken()) << "the model takes each token on a later turn";

    // One start only, and it went out with the named account's token.
    ASSERT_TRUE(waitUntil([&] { return !sessionCreations().isEmpty(); }, 10s));
    EXPECT_EQ(sessionCreations(), QStringList{s("Bearer ") + named});
    EXPECT_FALSE(flow->startsAfterSignIn());
}

// A session the back end refuses and that cannot be renewed ends with the signed-out card;
// its OK leaves the app signed out with nothing of the ended session in the way, so that
// Record asks for the sign-in again.
TEST_F(WorkbenchFlowTest, TheCardOfASessionTheServiceRefusedLeavesTheAppSignedOut)
{
    // A later launch over a stored session the back end no longer takes; the launch and the
    // window each wait for its bootstrap, as the app's do.
    flow.reset();
    navigation.reset();
    session.reset();
    ASSERT_TRUE(runCoro(KeychainTokenStore(secrets).save(
        StoredAuthSession{AuthTest::jwt(QJsonObject{{s("sub"), s("forgotten")}}), s("refresh-the-service-forgot"),
                          clock.now().addSecs(3600), std::nullopt})));
    buildWindow();
    QCoro::Task<void> window = session->bootstrap();
    QCoro::Task<void> launch = session->bootstrap();
    // The renewal is due at once on the sign-in's clock, which the test turns.
    ASSERT_TRUE(waitUntil(
        [&] {
            clock.advance(0ms);
            return !session->auth().accessToken();
        },
        10s));
    runCoro(std::move(launch));
    runCoro(std::move(window));
    ASSERT_TRUE(waitUntil(
        [&] {
            const AccountRestrictionState &restrictions = model().account().state().accountRestrictions.get();
            return model().account().isAnonymousWorkspace() && restrictions.alert() && restrictions.current();
        },
        10s));
    EXPECT_EQ(model().account().state().accountRestrictions.get().alert()->kind(),
              AccountRestriction::Kind::signedOut);

    flow->acknowledgeRestriction();
    ASSERT_TRUE(waitUntil([&] { return !model().account().currentAccountRestriction(); }, 10s))
        << "the ended session's restriction blocks nothing";
    EXPECT_FALSE(model().account().state().accountRestrictions.get().alert());
    EXPECT_EQ(session->auth().state(), HostedAuthManager::State::signedOut());
    EXPECT_FALSE(session->auth().accountRestriction());

    flow->startRecording();
    EXPECT_TRUE(flow->presentations().isLoginPresented);
    EXPECT_EQ(flow->signInReason(), SignInReason::startTranslation);
}

// A sign-in opened from the account starts nothing, nor does one the user leaves signed out.
TEST_F(WorkbenchFlowTest, OnlyASignInAskedForByRecordStartsARecording)
{
    const QString token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
    struct Case
    {
        const char *name;
        SignInReason reason;
        bool signsIn;
    };
    const Case cases[] = {
        {"Record's sign-in, left without signing in", SignInReason::startTranslation, false},
        {"a sign-in for the account", SignInReason::account, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        flow->setSignInReason(c.reason);
        flow->setLoginPresented(true);
        if (c.signsIn)
            signInAs(token);
        flow->setLoginPresented(false);
        flow->signInSheetClosed(false);
        EXPECT_FALSE(flow->startsAfterSignIn());
        EXPECT_EQ(flow->signInReason(), SignInReason::account);
    }
    ASSERT_TRUE(waitUntil([&] { return session->holdsCurrentAccessToken(); }, 10s));
    spinFor(200ms); // bounded: proves that no recording starts
    EXPECT_TRUE(sessionCreations().isEmpty());
}

// What a recording's start and end change in the window: the live captions follow again (and
// take the focus on the live page); an end closes the stop question, and the find where the
// session's captions were searched. Both are seen also when they fall within one turn.
TEST_F(WorkbenchFlowTest, ARecordingsStartAndEndAreHandledAlsoWithinOneTurn)
{
    session->preferences().setConfirmsBeforeStopping(true);
    QSignalSpy focusRequests(flow.get(), &WorkbenchFlow::liveCaptionsFocusRequested);
    struct Case
    {
        const char *name;
        std::vector<bool> writes; // of the recording flag, all within one turn
        bool onRecordingPage;
        bool following;     // the live captions follow afterwards
        int focusRequests;  // the live captions asked for the focus
        bool asksToStop;    // the stop question is still up
        bool findPresented; // the find is still up
    };
    const Case cases[] = {
        {"a start on the live page", {true}, false, true, 1, true, true},
        {"an end on the live page", {false}, false, false, 0, false, false},
        {"a start and an end in one turn", {true, false}, false, true, 1, false, false},
        {"a start and an end in one turn, on a recording's page", {true, false}, true, true, 0, false, true},
        {"an end, a start and an end in one turn", {false, true, false}, false, true, 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Arranged: the flag as the case's first write finds it, the captions scrolled away,
        // the stop question and the find up.
        ModelTestAccess::session(model().live()).isRecording.set(!c.writes.front());
        WorkbenchNavigation at = navigation->navigation();
        at.path.clear();
        if (c.onRecordingPage)
            at.path.append(WorkbenchDetail::recording(s("rec-1")));
        navigation->setNavigation(at);
        flow->setSourceCaptionFollowing(false);
        flow->setStopConfirmationPresented(true);
        flow->showCaptionFind();
        focusRequests.clear();

        for (const bool recording : c.writes)
            ModelTestAccess::session(model().live()).isRecording.set(recording);

        EXPECT_EQ(flow->sourceCaptionFollowing(), c.following);
        EXPECT_EQ(focusRequests.size(), c.focusRequests);
        EXPECT_EQ(flow->presentations().isStopConfirmationPresented, c.asksToStop);
        EXPECT_EQ(flow->isCaptionFindPresented(), c.findPresented);
    }
    ModelTestAccess::session(model().live()).isRecording.set(false);
}

// The window reloads the recordings as soon as it becomes active and every ten seconds while
// it is, never before the initial load has finished.
TEST_F(WorkbenchFlowTest, TheReloadRunsOnActivationAndEveryTickWhileActiveAfterTheInitialLoad)
{
    QList<bool> reloads; // periodic or not, in order
    flow->setRecordingsReload([&](bool periodic) { reloads.append(periodic); });
    bool active = false;
    flow->setActiveWindowCheck([&] { return active; });
    EXPECT_EQ(flow->reloadTimer().interval(), WorkbenchFlow::periodicReloadIntervalMs);
    EXPECT_FALSE(flow->reloadTimer().isActive());

    // Before the initial load nothing reloads.
    active = true;
    flow->windowActivated();
    flow->periodicReload();
    EXPECT_TRUE(reloads.isEmpty());

    QSignalSpy loaded(flow.get(), &WorkbenchFlow::initialLoadCompleted);
    flow->start();
    ASSERT_TRUE(waitUntil([&] { return flow->hasCompletedInitialLoad(); }));
    EXPECT_EQ(loaded.size(), 1);
    // The timer runs only while an account is signed in.
    EXPECT_FALSE(flow->reloadTimer().isActive()) << "signed out";
    signInAs(backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}})));
    ASSERT_TRUE(waitUntil([&] { return flow->reloadTimer().isActive(); })) << "signed in";

    struct Case
    {
        const char *name;
        bool active;
        bool activation; // else a tick of the timer
        QList<bool> reloads;
    };
    const Case cases[] = {
        {"activation", true, true, {false}},
        {"a tick while active", true, false, {true}},
        {"a tick while another window is active", false, false, {}},
        {"activation reloads whatever the check says", false, true, {false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reloads.clear();
        active = c.active;
        if (c.activation)
            flow->windowActivated();
        else
            flow->periodicReload();
        EXPECT_EQ(reloads, c.reloads);
    }

    session->auth().signOut();
    ASSERT_TRUE(waitUntil([&] { return !flow->reloadTimer().isActive(); })) << "signed out again";
}

// A main window stops through the stop route every surface takes: it asks over itself exactly
// when the route asks, does nothing when the route does nothing, and the question's "Stop
// Recording" stops nothing that no longer runs.
TEST_F(WorkbenchFlowTest, TheWindowAsksToStopExactlyWhenTheSharedRouteAsks)
{
    struct Case
    {
        const char *name;
        bool recording;
        bool finishing;
        bool confirms;
        StopRecordingRoute::Step step;
    };
    const Case cases[] = {
        {"nothing records", false, false, true, StopRecordingRoute::Step::nothing},
        {"a stop is finishing", true, true, true, StopRecordingRoute::Step::nothing},
        {"recording, the user wants to be asked", true, false, true, StopRecordingRoute::Step::asking},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelTestAccess::session(model().live()).isRecording.set(c.recording);
        ModelTestAccess::session(model().live()).isFinishingRecording.set(c.finishing);
        session->preferences().setConfirmsBeforeStopping(c.confirms);
        flow->setStopConfirmationPresented(false);

        bool asked = false;
        EXPECT_EQ(StopRecordingRoute(model(), session->preferences()).request([&] { asked = true; }), c.step);
        EXPECT_EQ(asked, c.step == StopRecordingRoute::Step::asking);

        flow->requestStop();
        EXPECT_EQ(flow->presentations().isStopConfirmationPresented, c.step == StopRecordingRoute::Step::asking)
            << "the window asks over itself exactly when the route asks";

        // The answer stops nothing here: nothing runs, or a stop already finishes.
        if (c.step == StopRecordingRoute::Step::nothing) {
            StopRecordingRoute::confirm(model());
            EXPECT_FALSE(model().live().lifecycle().isStopping());
        }
    }
    ModelTestAccess::session(model().live()).isFinishingRecording.set(false);
    ModelTestAccess::session(model().live()).isRecording.set(false);
}

// The record button toggles through the route the tray shares: while a recording runs it is
// the stop (asked over this window, as the user wants), otherwise the start, which signed
// out asks for the sign-in in this window. A stop that finishes starts nothing.
TEST_F(WorkbenchFlowTest, TheRecordButtonStopsWhileARecordingRunsAndStartsOtherwise)
{
    struct Case
    {
        const char *name;
        bool recording;
        bool finishing;
        bool asksToSignIn;
        bool asksToStop;
    };
    const Case cases[] = {
        {"nothing records", false, false, true, false},
        {"recording", true, false, false, true},
        {"a stop is finishing", true, true, false, false},
    };
    session->preferences().setConfirmsBeforeStopping(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelTestAccess::session(model().live()).isRecording.set(c.recording);
        ModelTestAccess::session(model().live()).isFinishingRecording.set(c.finishing);
        flow->setLoginPresented(false);
        flow->setStopConfirmationPresented(false);

        flow->toggleRecording();
        EXPECT_EQ(flow->presentations().isLoginPresented, c.asksToSignIn);
        EXPECT_EQ(flow->presentations().isStopConfirmationPresented, c.asksToStop);
        EXPECT_FALSE(model().live().lifecycle().isStopping()) << "asked first, or nothing to stop";
    }
    ModelTestAccess::session(model().live()).isFinishingRecording.set(false);
    ModelTestAccess::session(model().live()).isRecording.set(false);
}

// Signing out while a recording runs and a note edit waits for its write: the recording is
// stopped and saved with its captions, its upload queued, and the edit is in the note store,
// all while the account still holds its token; only then does the token go and the window
// show the signed-out workspace.
TEST_F(WorkbenchFlowTest, SignOutSavesARunningRecordingAndAPendingNoteEditBeforeTheTokenGoes)
{
    // The recordings folder lies in the test's home until the session is gone: the stop's
    // last steps may still write the recording while the test ends.
    moveHomeForTheTest();
    ASSERT_TRUE(LocalRecordingStore::recordingsDirectory().startsWith(home.path()));
    platform.directory.setSnapshot(
        AudioSnapshotBuilder().microphone(1, s("desk"), s("Desk")).defaults(s("desk")));

    signInAs(backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}})));
    ASSERT_TRUE(waitUntil([&] { return session->holdsCurrentAccessToken(); }, 10s));
    runCoro(model().live().startLiveSession(), 30s);
    ASSERT_TRUE(model().live().session().isRecording.get())
        << model().account().banner().bannerError.get().value_or(QString()).toStdString();
    const QString recordingID = model().live().activeRecordingID().value_or(QString());
    FakeCaptureStream *stream = platform.backend.lastStream();
    ASSERT_NE(stream, nullptr);
    for (int i = 0; i < 20; ++i)
        stream->deliver(4800, 0.25f);
    ASSERT_TRUE(waitUntil([&] { return model().live().captions().transcriptSegments.get().size() > 0; }, 10s));

    const Note note
        = runCoro(noteStore->createNote(s("user-1"), s("course-1"), s("notebook-1"), std::nullopt, std::nullopt));
    runCoro(model().notes().reloadNotes());
    model().notes().selectNote(note);
    model().notes().renameSelectedNote(s("Written before signing out"));

    // What the account had saved when its token went.
    bool tokenWent = false;
    bool recordingRanThen = true;
    std::optional<Recording> savedThen;
    QObject::connect(&session->auth(), &HostedAuthManager::accessTokenChanged, flow.get(), [&] {
        if (session->auth().accessToken() || tokenWent)
            return;
        tokenWent = true;
        recordingRanThen = model().live().session().isRecording.get();
        savedThen = LocalRecordingStore::load(recordingID);
    });

    QCoro::Task<void> signingOut = session->signOut();
    EXPECT_TRUE(session->isSigningOut());
    EXPECT_TRUE(session->auth().accessToken()) << "the token stays while the recording is saved";

    runCoro(std::move(signingOut), 60s);
    EXPECT_FALSE(session->isSigningOut());
    ASSERT_TRUE(waitUntil([&] { return model().account().isAnonymousWorkspace(); }, 10s));
    EXPECT_TRUE(tokenWent);
    EXPECT_FALSE(recordingRanThen) << "the recording was stopped before the token went";
    ASSERT_TRUE(savedThen) << "the recording was saved before the token went";
    EXPECT_EQ(savedThen->ownerId, s("user-1"));
    EXPECT_FALSE(savedThen->transcriptSegments.empty()) << "with its captions";
    const std::optional<Note> stored = runCoro(noteStore->note(note.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, s("Written before signing out"));
    EXPECT_EQ(session->auth().state(), HostedAuthManager::State::signedOut());
    EXPECT_FALSE(model().live().session().isRecording.get());
}
