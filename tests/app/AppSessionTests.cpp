#include "AppSessionHarness.h"
#include "workspace/ModelTestAccess.h"

#include "api/APIBaseURL.h"
#include "app/AppSession.h"
#include "auth/AuthManagerTestSupport.h"
#include "auth/AuthTransport.h"
#include "auth/FakeAuthClock.h"
#include "auth/HostedAuthManager.h"
#include "auth/InMemorySecretStore.h"
#include "auth/KeychainTokenStore.h"
#include "model/AccountRestriction.h"
#include "model/LocalIdentity.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteSyncCoordinator.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackController.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/FakeNetworkReachability.h"
#include "workspace/FakeSleepWakeMonitor.h"
#include "workspace/FakeWorkbenchPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The session on the stand-in back end (see AppSessionHarness), with a token the stand-in
// takes for user-1.
class AppSessionTest : public ::testing::Test, protected AppSessionHarness
{
protected:
    AppSessionTest()
        : AppSessionHarness(s("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001"))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The account is named twice: the back end is told that the token belongs to user-1, and
        // the token's own sub claim says the same, so the client and the service agree on who is
        // signed in. Being accepted does not sign anyone in; a test still has to store the token.
        token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
    }

    // Leaves a session behind as an earlier launch would have. Call it before the bootstrap, which
    // is what restores it.
    void storeSession(const QString &accessToken)
    {
        // The expiry is counted from the fake clock, so the access token stays current for 3600
        // seconds of test time, however long the test really takes.
        ASSERT_TRUE(runCoro(KeychainTokenStore(secrets).save(
            StoredAuthSession{accessToken, s("hosted-refresh"), clock.now().addSecs(3600), std::nullopt})));
        // Drops the entries made by this save, so that a later count over the log covers what the
        // session under test read itself.
        secrets->clearLog();
    }

    // The session is held in the harness's session member and the reference points into it. A test
    // that launches twice resets that member first, after which the earlier reference must not be
    // used.
    AppSession &build()
    {
        using P = HostedAuthProvider;
        return AppSessionHarness::build({P::email, P::apple, P::microsoft, P::google});
    }

    // The authorisation of every request to the REST API so far, in order ("" for none).
    QStringList apiAuthorizations() const
    {
        QStringList seen;
        // Realtime requests are left out because they carry the token in the WebSocket subprotocol
        // instead. A request without the header still adds an empty entry, so one sent without
        // credentials shows up in the list rather than vanishing from it.
        for (const RecordedRequest &request : backend.requests())
            if (request.path().startsWith("/api/v1/") && !request.path().startsWith("/api/v1/realtime"))
                seen.append(QString::fromLatin1(request.header("Authorization").value_or(QByteArray())));
        return seen;
    }

    // Reads through the session member, so a session must have been built. The scope is "guest"
    // when signed out and "user:" plus the account id when signed in.
    [[nodiscard]] QString noteSyncScope() { return runCoro(session->model().notes().noteSync().syncScope()); }

    QString token;
};

// Follows one token from the secret store to the model's client, to the REST headers and at last
// to the realtime handshake.
TEST_F(AppSessionTest, ARestoredSignInReachesTheFirstRequestAndTheRealtimeSocket)
{
    storeSession(token);
    AppSession &app = build();
    // The addresses are compared, not the values: the live model must share the session's
    // preferences object, or a setting changed in one would not be seen in the other.
    EXPECT_EQ(&app.model().live().preferences(), &app.preferences());
    // The stored session has not been restored yet, so at this point a start would still ask for a
    // sign-in. The same call answers start() once the bootstrap is through.
    EXPECT_EQ(app.startDecision(), StartDecision::signIn(SignInReason::startTranslation));

    runCoro(app.bootstrap());

    EXPECT_TRUE(app.hasBootstrapped());
    EXPECT_EQ(app.auth().accessToken(), token);
    EXPECT_EQ(app.model().account().apiClient().accessToken, token);
    EXPECT_FALSE(app.model().account().isAnonymousWorkspace());
    EXPECT_EQ(app.model().account().currentUserID(), s("user-1"));
    EXPECT_EQ(noteSyncScope(), s("user:user-1"));
    EXPECT_EQ(app.startDecision(), StartDecision::start());
    // The workspace refresh talked to the back end, and from its first request on as the
    // restored account.
    const QStringList authorizations = apiAuthorizations();
    // Without this check the loop below would also pass on an empty list and prove nothing.
    ASSERT_FALSE(authorizations.isEmpty());
    for (const QString &authorization : authorizations)
        EXPECT_EQ(authorization, s("Bearer ") + token);

    // A live session opened with the model's client carries the token in its subprotocol,
    // and the service takes it as the account's.
    const CreatedRealtimeSession created = runCoro(app.model().account().apiClient().createSession(
        LanguageCode::english, {LanguageCode::mandarin}, AudioInputKind::microphone,
        AcademicSubject::general, true, std::nullopt, std::nullopt, false));
    const SessionAPIClient &client = app.model().account().apiClient();
    // The ticket and session id come from the created session, while the token and user id come
    // from the model's client, so the handshake shows what the model really holds.
    app.model().live().realtime().connect(RealtimeSessionConfiguration{created.sessionId, created.wsTicket, client.baseURL,
                                                                created.acceptedTargetLanguages, client.accessToken,
                                                                client.userID},
                                   false);
    runCoro(app.model().live().realtime().waitUntilReady(20'000'000'000));
    // The loop skips whatever is not a realtime request; this flag makes sure that at least one
    // handshake was there to be looked at.
    bool upgraded = false;
    for (const RecordedRequest &request : backend.requests()) {
        if (!request.path().startsWith("/api/v1/realtime/"))
            continue;
        upgraded = true;
        // The token goes through URL-safe base64 without padding because a subprotocol name must
        // be a valid HTTP token, where "/" and "=" are not allowed.
        const QByteArray expected = "voxtide.auth." + token.toUtf8().toBase64(QByteArray::Base64UrlEncoding
                                                                             | QByteArray::OmitTrailingEquals);
        EXPECT_TRUE(request.header("Sec-WebSocket-Protocol").value_or(QByteArray()).contains(expected));
    }
    EXPECT_TRUE(upgraded);
    // Ends the connection while the back end and the session are still there.
    runCoro(app.model().live().realtime().stop());
}

// With no call to storeSession the restore finds nothing, and the workspace opens as the guest's.
TEST_F(AppSessionTest, WithoutAStoredSignInTheWorkspaceIsAnonymousAndSendsNoCredentials)
{
    AppSession &app = build();
    runCoro(app.bootstrap());

    EXPECT_TRUE(app.hasBootstrapped());
    EXPECT_FALSE(app.model().account().apiClient().accessToken);
    EXPECT_TRUE(app.model().account().isAnonymousWorkspace());
    EXPECT_FALSE(app.model().account().hasAPICredentials());
    EXPECT_EQ(noteSyncScope(), s("guest"));
    // What is ruled out is a request carrying a credential. A bootstrap that sends no REST request
    // at all meets this too.
    for (const QString &authorization : apiAuthorizations())
        EXPECT_EQ(authorization, QString());
}

// A note database that no longer opens is told at start, in the banner, rather than shown as
// an empty list of notes; its file stays as it was.
TEST_F(AppSessionTest, ADamagedNoteDatabaseIsToldAtStartAndLeftAsItWas)
{
    // The damage has to be on disk before the session is built and bootstrapped, at the very path
    // the note store uses. The folder is created here because the file is written without the
    // store's help.
    const QString path = noteStore->databasePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // 21 bytes repeated 300 times make 6300, all of which are compared again at the end.
    const QByteArray damaged = QByteArray("Not a note database.\n").repeated(300);
    {
        // The inner scope closes the file, which flushes the bytes before the bootstrap comes to
        // read them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(damaged), damaged.size());
    }
    storeSession(token);
    AppSession &app = build();

    runCoro(app.bootstrap());

    const std::optional<QString> banner = app.model().account().banner().bannerError.get();
    ASSERT_TRUE(banner.has_value()) << "the notes look empty without a word";
    EXPECT_TRUE(banner->startsWith(s("The notes on this computer could not be read: "))) << banner->toStdString();
    EXPECT_TRUE(app.model().notes().state().notes.get().empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 6300-byte contents.
    EXPECT_TRUE(file.readAll() == damaged) << "the damaged file was changed";
}

TEST_F(AppSessionTest, SignOutClearsTheAccountFromTheSignInTheSecretStoreAndTheModel)
{
    storeSession(token);
    AppSession &app = build();
    runCoro(app.bootstrap());
    // Makes sure there was a token to lose; otherwise the checks after the sign-out would hold
    // from the start.
    ASSERT_EQ(app.model().account().apiClient().accessToken, token);
    // A suspension met while signed in must not outlive the account.
    ModelTestAccess::state(app.model().account()).accountRestrictions.modify([](AccountRestrictionState &state) {
        (void)state.record(AccountRestriction::make(AccountRestriction::Kind::suspended));
    });

    // Once the awaited sign-out returns, the sign-in manager is read directly. The secret store,
    // the model's client and the note scope are given up to ten seconds each, since they may
    // follow on later turns.
    runCoro(app.signOut());

    EXPECT_FALSE(app.auth().accessToken());
    EXPECT_FALSE(app.auth().accountIdentity());
    EXPECT_FALSE(app.auth().accountRestriction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return secrets->items.empty(); }, 10'000)) << "the stored session is gone";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.model().account().apiClient().accessToken; }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return noteSyncScope() == s("guest"); }, 10'000));
    EXPECT_TRUE(app.model().account().isAnonymousWorkspace());
    EXPECT_FALSE(app.model().account().currentUserID());
    // Both halves of the restriction state have to be empty: the restriction in force and the
    // alert that tells the user about it.
    EXPECT_FALSE(app.model().account().state().accountRestrictions.get().current());
    EXPECT_FALSE(app.model().account().state().accountRestrictions.get().alert());
    EXPECT_EQ(app.startDecision(), StartDecision::signIn(SignInReason::startTranslation));

    // A later launch finds nobody signed in.
    session.reset();
    // The new session is built on the same secret store, so a session left behind by the sign-out
    // would be restored here.
    AppSession &next = build();
    runCoro(next.bootstrap());
    EXPECT_FALSE(next.auth().accessToken());
    EXPECT_TRUE(next.model().account().isAnonymousWorkspace());
}

TEST_F(AppSessionTest, TheStartRouteAsksForASignInWhileSignedOutAndOtherwiseStartsThroughTheModel)
{
    // Counts afresh at each call, so it can serve both as a plain check and as the condition of a
    // wait.
    const auto sessionCreations = [&] { return backend.requests("POST", "/api/v1/sessions").size(); };

    AppSession &signedOut = build();
    runCoro(signedOut.bootstrap());
    std::vector<StartPrompt> prompts;
    signedOut.requestStart([&](const StartPrompt &prompt) { prompts.push_back(prompt); });
    // The prompt is there as soon as requestStart returns, with no event loop turn in between.
    EXPECT_EQ(prompts, std::vector<StartPrompt>{StartPrompt{SignInReason::startTranslation}});
    QTest::qWait(50); // bounded: proves that no session is created
    EXPECT_EQ(sessionCreations(), 0);
    EXPECT_FALSE(signedOut.model().live().session().isRecording.get());

    // The signed-out session is ended before a sign-in is stored, so the second half is a fresh
    // launch and not a sign-in arriving at a running session.
    session.reset();
    storeSession(token);
    AppSession &app = build();
    runCoro(app.bootstrap());
    app.requestStart([&](const StartPrompt &prompt) { prompts.push_back(prompt); });
    // Launched, not run: the route returns before the start has done anything.
    EXPECT_EQ(sessionCreations(), 0);
    // The list is carried over from the signed-out half: its one entry is the prompt from there,
    // and the signed-in start has added none.
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sessionCreations() == 1; }, 10'000));
    // Creating the session is only part of a start, so the test also waits until the model has
    // finished starting before it looks at the recording state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.model().live().lifecycle().isStarting(); }, 30'000));
    // The start may end with or without a recording. If one is running it is stopped here, so that
    // nothing is live when the fixture is taken down.
    if (app.model().live().session().isRecording.get())
        runCoro(app.model().live().stopLiveSession());
}

TEST_F(AppSessionTest, ATokenThatChangesWhileTheWorkspaceLoadsIsAppliedBeforeTheBootstrapEnds)
{
    storeSession(token);
    // The extra claim makes this a different token string for the same account. The reload can
    // therefore be told from the first load by its header, while the user stays user-1.
    const QString renewed = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")},
                                                                                        {s("n"), 2}}));
    // The first pull is held back long enough for the token to change under it.
    backend.queueAnswer("GET", "/api/v1/sync/pull", StandInAnswer{500, {}, "{}", 3s, false});
    AppSession &app = build();

    // Started but not awaited: the coroutine runs up to its first suspension, and the waits below
    // let it go on while the test changes the token.
    QCoro::Task<void> running = app.bootstrap();
    // A recorded request means the load is under way with the first token. Changing the token any
    // earlier would test an ordinary restore instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !apiAuthorizations().isEmpty(); }, 10'000));
    app.auth().adoptTokenResponse(TokenResponse{renewed, s("hosted-refresh"), 3600, std::nullopt}, std::nullopt,
                                  std::nullopt);
    EXPECT_FALSE(app.hasBootstrapped()) << "the change arrived while the workspace loaded";
    // The held-back answer takes three seconds, so the bootstrap is still running here. It has to
    // be awaited before its outcome is read and before the session goes away.
    runCoro(std::move(running));

    EXPECT_TRUE(app.hasBootstrapped());
    EXPECT_EQ(app.model().account().apiClient().accessToken, renewed);
    // The last request decides: earlier ones may carry the old token, but the load must have been
    // repeated with the renewed one.
    EXPECT_EQ(apiAuthorizations().last(), s("Bearer ") + renewed) << "the workspace was loaded again as the renewed token";
}

TEST_F(AppSessionTest, AfterTheBootstrapEachNewTokenIsAppliedAndRestrictionsAreRecorded)
{
    storeSession(token);
    AppSession &app = build();
    // Two callers (the launch and the main window): one restore, both return bootstrapped.
    QCoro::Task<void> first = app.bootstrap();
    // Called while the first bootstrap is still suspended. Awaiting this one first shows that a
    // late caller waits for the restore in progress instead of returning early or starting
    // another.
    QCoro::Task<void> second = app.bootstrap();
    runCoro(std::move(second));
    EXPECT_TRUE(app.hasBootstrapped());
    runCoro(std::move(first));
    // One read of the access token for two callers. The count is exact because storeSession
    // cleared its own entries from the log.
    EXPECT_EQ(secrets->log().count(s("read access-token")), 1);

    const QString other = backend.acceptToken(s("user-2"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-2")}}));
    // Forgets the requests made as user-1, so that the loop below can demand user-2's token of
    // each one that follows.
    backend.clearRequests();
    // The new token belongs to another account, so user id, client and note scope must all move
    // over. Its refresh token differs in form from the stored "hosted-refresh", and the answer for
    // its renewal is queued at the apple refresh address further down.
    app.auth().adoptTokenResponse(TokenResponse{other, s("nat1.refresh-2"), 3600, std::nullopt}, std::nullopt,
                                  std::nullopt);
    // Read before the event loop has had a turn, so the model must still hold the old token
    // although the sign-in manager already has the new one.
    EXPECT_EQ(app.model().account().apiClient().accessToken, token) << "applied on a later turn, not inside the publication";
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.model().account().apiClient().accessToken == other; }, 10'000));
    EXPECT_EQ(app.model().account().currentUserID(), s("user-2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !apiAuthorizations().isEmpty(); }, 10'000));
    for (const QString &authorization : apiAuthorizations())
        EXPECT_EQ(authorization, s("Bearer ") + other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return noteSyncScope() == s("user:user-2"); }, 10'000));

    // The account is banned when its session is next renewed: the sign-in ends, the model
    // shows the ban and works signed out.
    backend.queueAnswer("POST", "/api/v1/auth/apple/refresh",
                        StandInAnswer::json(423, R"({"error":"account_banned","message":"Banned for testing."})"));
    // The adopted token lasts 3600 seconds and the fake clock has not moved since, so this step
    // takes it to its expiry. The renewal then meets the queued 423.
    clock.advance(3600s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.auth().accountRestriction().has_value(); }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.model().account().apiClient().accessToken; }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto &current = app.model().account().state().accountRestrictions.get().current();
            return current && current->kind() == AccountRestriction::Kind::banned;
        },
        10'000));
    const std::optional<AccountRestriction> alert = app.model().account().state().accountRestrictions.get().alert();
    ASSERT_TRUE(alert);
    // The text comes from the message field of the refusal, so the user reads the service's own
    // words.
    EXPECT_EQ(alert->reason(), s("Banned for testing."));
    EXPECT_TRUE(app.model().account().isAnonymousWorkspace());
}

// A stored session that the back end no longer knows (another back end, or one that forgot
// the account) and whose renewal the sign-in service refuses too: the session ends as a
// revoked one does, signed out with the signed-out card waiting, and what the account wrote
// on this computer stays there for its next sign-in.
TEST_F(AppSessionTest, ASessionTheServiceRefusesAndCannotRenewEndsSignedOut)
{
    // Names user-1 like the usual token but is not handed to acceptToken, so the back end does not
    // know it.
    const QString forgotten = AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}, {s("n"), s("forgotten")}});
    storeSession(forgotten);
    // Written straight to the store under the account's id before the session exists, so it stands
    // for work from an earlier launch.
    const Note kept = runCoro(noteStore->createNote(s("user-1"), s("course-1"), s("notebook-1"), std::nullopt,
                                                    std::nullopt));
    AppSession &app = build();
    runCoro(app.bootstrap());

    const AccountRestriction signedOut = AccountRestriction::make(AccountRestriction::Kind::signedOut);
    // The renewal is due at once on the sign-in's clock, which the test turns.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Moves no time, but lets whatever is already due on the fake clock run. It sits
            // inside the polled condition because the renewal may be scheduled only after a few
            // event-loop turns.
            clock.advance(0ms);
            return !app.auth().accessToken();
        },
        10'000))
        << "never a dead end";
    EXPECT_EQ(app.auth().state(), HostedAuthManager::State::failed(signedOut.reason()));
    // Exactly one: none would mean giving up without trying, and more would mean repeating a
    // renewal that was refused.
    EXPECT_EQ(backend.requests("POST", "/oauth2/token").size(), 1) << "renewed once before giving up";
    EXPECT_TRUE(QTest::qWaitFor([&] { return secrets->items.empty(); }, 10'000)) << "the stored session is gone";
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.model().account().isAnonymousWorkspace(); }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return app.model().account().state().accountRestrictions.get().alert() == signedOut; }, 10'000));
    EXPECT_EQ(app.startDecision(), StartDecision::signIn(SignInReason::startTranslation));

    bool stillThere = false;
    // Both id and owner have to match. A note handed over to the guest would keep its id and still
    // have left the account.
    for (const Note &note : runCoro(noteStore->notes()))
        stillThere = stillThere || (note.id == kept.id && note.ownerId == s("user-1"));
    EXPECT_TRUE(stillThere) << "the account's notes stay on this computer";
}

} // namespace

namespace {

// The factory builds on the user's real folders; here they are a temporary home.
class AppSessionFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            // The old value is kept before it is overwritten. A variable that was not set gives a
            // null array, which TearDown tells apart from one set to empty text.
            saved.emplace_back(name, qgetenv(name));
            qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
        }
    }

    void TearDown() override
    {
        // Lets work the sessions queued run out while the temporary home is still theirs.
        processPendingEvents();
        // A null value means the variable did not exist, so it is removed again; setting it to
        // empty text would leave a different environment for the tests that follow.
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

    QTemporaryDir home;
    std::vector<std::pair<const char *, QByteArray>> saved;
    FakeWorkbenchPlatform platform;
    FakeAuthClock clock;
};

TEST_F(AppSessionFactoryTest, BuildsTheGraphOnTheUsersDefaultsWithTheBuiltInSignInAddresses)
{
    QString owner;
    {
        // The inner scope ends this session before the next one is made, so the owner id can be
        // the same there only if it was kept outside the session.
        std::unique_ptr<AppSession> app = AppSession::make(
            AppSessionPlatform{platform, clock, std::make_shared<InMemorySecretStore>(), {}});
        WorkbenchModel &model = app->model();
        EXPECT_EQ(model.account().apiClient().baseURL, APIBaseURL::apiBaseURL());
        EXPECT_FALSE(model.account().apiClient().accessToken);
        EXPECT_FALSE(model.account().apiClient().userID);
        EXPECT_EQ(&model.live().preferences(), &app->preferences());
        owner = model.account().anonymousOwnerId();
        EXPECT_TRUE(LocalIdentity::isAnonymousOwnerID(owner)) << owner.toStdString();

        const HostedAuthManager::Configuration &configuration = app->auth().configuration();
        EXPECT_EQ(configuration.redirectURI, QUrl(s("voxtide://oauth/callback")));
        EXPECT_EQ(configuration.callbackScheme, s("voxtide"));
        EXPECT_EQ(configuration.hostedDomain.scheme(), s("https"));
        using P = HostedAuthProvider;
        EXPECT_EQ(configuration.enabledProviders, (QSet<P>{P::email, P::apple, P::microsoft, P::google}));
        EXPECT_FALSE(app->hasBootstrapped());
    }

    // The next launch is the same anonymous owner, and may be given its sign-in manager.
    auto auth = std::make_unique<HostedAuthManager>(HostedAuthManager::Configuration{}, SignInDependencies{},
                                                     clock);
    // Taken before the manager is moved into the factory. The pointer stays usable because the new
    // session owns the object.
    HostedAuthManager *given = auth.get();
    std::unique_ptr<AppSession> next = AppSession::make(platform, std::move(auth));
    EXPECT_EQ(&next->auth(), given);
    EXPECT_EQ(next->model().account().anonymousOwnerId(), owner);
    EXPECT_EQ(&next->model().live().preferences(), &next->preferences());
}

// A settings file that no longer reads costs only what is lost in it: the guest owner
// stays the same, and the user is told once, in the notice banner.
TEST_F(AppSessionFactoryTest, ADamagedSettingsFileKeepsTheGuestOwnerAndIsToldOnce)
{
    const QString owner = QStringLiteral("guest:0b5a4b8e-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
    // Asked for after SetUp has redirected the XDG folders, so the damaged file is written into
    // the temporary home.
    const QString path = UserDefaults::standardFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The JSON breaks off inside the second key. It no longer parses as a whole, but the
        // owner's entry before the break is complete and has to be recovered from there.
        file.write(R"({"com.voxtide.anonymous-owner-id": ")" + owner.toUtf8() + R"(", "preferences.sho)");
    }
    // A session takes ownership of its sign-in manager, so each launch needs a new one.
    auto make = [this] {
        return AppSession::make(platform, std::make_unique<HostedAuthManager>(HostedAuthManager::Configuration{},
                                                                               SignInDependencies{}, clock));
    };
    {
        std::unique_ptr<AppSession> app = make();
        EXPECT_EQ(app->model().account().anonymousOwnerId(), owner);
        EXPECT_EQ(app->model().library().state().libraryNotice.get(), settingsResetNotice());
    }
    // A second launch, made after the first session has ended: the owner is still the same, and
    // the notice is not shown again.
    std::unique_ptr<AppSession> next = make();
    EXPECT_EQ(next->model().account().anonymousOwnerId(), owner);
    EXPECT_EQ(next->model().library().state().libraryNotice.get(), std::nullopt);
}

TEST_F(AppSessionFactoryTest, APendingSessionIsBuiltOnFirstReadAndKept)
{
    int made = 0;
    PendingAppSession pending([&] {
        ++made;
        return AppSession::make(platform, std::make_unique<HostedAuthManager>(HostedAuthManager::Configuration{},
                                                                               SignInDependencies{}, clock));
    });
    EXPECT_EQ(made, 0);
    // Addresses are compared, so a second session with equal contents would not pass. The counter
    // shows that the maker ran at the first read and not again.
    AppSession *first = &pending.value();
    EXPECT_EQ(&pending.value(), first);
    EXPECT_EQ(made, 1);
}

} // namespace

TEST_F(AppSessionTest, APendingRequestIsTakenOnlyByTheWindowItMatchesAndTheLatestOneWins)
{
    AppSession &app = build();
    int changes = 0;
    QObject::connect(&app, &AppSession::pendingPresentationChanged, [&] { ++changes; });
    using P = MainWindowPresentation;
    using Target = MainWindowRequest::Target;

    // This target is a window outside the set {3, 5}: below, window 3 and a window without a
    // number are turned away, while 9 takes the request.
    app.setPendingPresentation({P::deleteAccount(), Target::newWindow({3, 5})});
    app.setPendingPresentation({P::signIn(SignInReason::startTranslation), Target::newWindow({3, 5})});
    // Posting the pending request again is no change.
    app.setPendingPresentation({P::signIn(SignInReason::startTranslation), Target::newWindow({3, 5})});
    // Three posts make two changes: the first request, then the one that replaces it. The third
    // equals what is already pending.
    EXPECT_EQ(changes, 2);

    EXPECT_EQ(app.takePendingPresentation(std::nullopt), std::nullopt);
    EXPECT_EQ(app.takePendingPresentation(3), std::nullopt);
    EXPECT_TRUE(app.pendingPresentation().has_value());
    EXPECT_EQ(app.takePendingPresentation(9), P::signIn(SignInReason::startTranslation));
    EXPECT_EQ(app.pendingPresentation(), std::nullopt);
    // The successful take is the third change. The two takes that were turned away before it left
    // both the request and the count alone.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(app.takePendingPresentation(9), std::nullopt);

    // Here the request is meant for window 7 itself, so 8 gets nothing.
    app.setPendingPresentation({P::stopRecording(), Target::window(7)});
    EXPECT_EQ(app.takePendingPresentation(8), std::nullopt);
    EXPECT_EQ(app.takePendingPresentation(7), P::stopRecording());
}

TEST_F(AppSessionTest, TheStopRegistryHoldsTheNumbersOfTheWindowsAskingNow)
{
    AppSession &app = build();
    // A window without a number has nothing to be entered under, so the call leaves the set empty.
    app.setWindowAsksToStop(std::nullopt, true);
    app.setWindowAsksToStop(4, true);
    app.setWindowAsksToStop(11, true);
    app.setWindowAsksToStop(4, true);
    // Window 4 asked twice and is held once. Taking it back once is therefore enough, and taking
    // back 12, which never asked, changes nothing: {4, 11} becomes {11}.
    EXPECT_EQ(app.windowsAskingToStop(), (QSet<int>{4, 11}));
    app.setWindowAsksToStop(4, false);
    app.setWindowAsksToStop(12, false);
    EXPECT_EQ(app.windowsAskingToStop(), (QSet<int>{11}));
}
