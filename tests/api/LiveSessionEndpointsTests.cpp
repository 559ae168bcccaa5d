// Live session and glossary endpoints against the stand-in back end.
#include "api/SessionAPIClient.h"
#include "support/APIFailure.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

class LiveSessionEndpoints : public ::testing::Test
{
protected:
    void SetUp() override { backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1")); }

    SessionAPIClient client(std::optional<QString> token = QStringLiteral("tok-1"),
                            std::optional<QString> user = QStringLiteral("user-1")) const
    {
        return SessionAPIClient{backend.apiBaseURL(), std::move(user), std::move(token), HTTPSession(&manager)};
    }

    // Returns the task without awaiting it, so a test can pass it to runCoro for a result or to
    // apiFailure for a refusal. The defaults ask for English into French from the microphone, with
    // recording on and enhanced translation off.
    QCoro::Task<CreatedRealtimeSession> create(const SessionAPIClient &c,
                                               QList<LanguageCode> targets = {LanguageCode::french}) const
    {
        return c.createSession(LanguageCode::english, std::move(targets), AudioInputKind::microphone,
                               AcademicSubject::general, true, std::nullopt, std::nullopt, false);
    }

    // Copies the session out on the server's thread, so the test never touches live server state.
    // An unknown id gives a default-constructed session, which shows as empty fields and not as a
    // crash.
    StandInLiveSession storedSession(const QString &id) const
    {
        StandInLiveSession session;
        backend.onServerThread(
            [&](StandInServer &, StandInState &state) { session = state.sessions.sessions.value(id); });
        return session;
    }

    StandInBackend backend;
    // Declared after backend, so it is destroyed before the server its connections lead to.
    mutable QNetworkAccessManager manager;
};

// One row of the creation test: what the caller passes, and what must go out and come back. The
// optional ids tell an absent value from an empty string, which the client must treat alike.
struct CreationCase
{
    const char *name;
    AcademicSubject subject;
    std::optional<QString> courseSpaceID;
    std::optional<QString> notebookID;
    const char *sentSubject;
    // An absent value also means that the grant names no glossary snapshot version.
    std::optional<qint64> selectedTermCount; // from the stand-in's default catalogue
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const CreationCase &c, std::ostream *os)
{
    *os << c.name;
}

class SessionCreation : public LiveSessionEndpoints, public ::testing::WithParamInterface<CreationCase>
{
};

TEST_P(SessionCreation, SendsTheLiveSessionBodyAndReadsTheGrant)
{
    const CreationCase &c = GetParam();
    // The arguments differ from the defaults of create() wherever the row does not decide them, so
    // a value fixed inside the client would show up in the body.
    const CreatedRealtimeSession created = runCoro(client().createSession(
        LanguageCode::mandarin, {LanguageCode::german, LanguageCode::cantonese}, AudioInputKind::system, c.subject,
        false, c.courseSpaceID, c.notebookID, true));

    const auto requests = backend.requests();
    // ASSERT and not EXPECT, because taking the first element of an empty list is undefined.
    ASSERT_EQ(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.target, QByteArray("/api/v1/sessions"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-1"));

    // The complete body: objects are equal only when they hold the same keys, so a stray key fails
    // the comparison as surely as a missing one.
    QJsonObject expected{
        {QStringLiteral("sourceLanguage"), QStringLiteral("zh-CN")},
        {QStringLiteral("targetLanguages"), QJsonArray{QStringLiteral("de"), QStringLiteral("zh-HK")}},
        {QStringLiteral("inputKind"), QStringLiteral("system")},
        {QStringLiteral("recording"), false},
        {QStringLiteral("platform"), QStringLiteral("macos")},
        {QStringLiteral("subject"), QString::fromLatin1(c.sentSubject)},
        {QStringLiteral("enhancedTranslation"), true},
    };
    // An empty id is treated like an absent one: in neither case does the key appear, not even
    // with an empty value.
    if (c.courseSpaceID && !c.courseSpaceID->isEmpty())
        expected.insert(QStringLiteral("courseSpaceId"), *c.courseSpaceID);
    if (c.notebookID && !c.notebookID->isEmpty())
        expected.insert(QStringLiteral("notebookId"), *c.notebookID);
    EXPECT_EQ(request.jsonObject(), expected);

    EXPECT_FALSE(created.sessionId.isEmpty());
    EXPECT_FALSE(created.wsTicket.isEmpty());
    EXPECT_TRUE(created.expiresAt.has_value());
    EXPECT_EQ(created.acceptedTargetLanguages, (QList<LanguageCode>{LanguageCode::german, LanguageCode::cantonese}));
    EXPECT_EQ(created.selectedTermCount, c.selectedTermCount);
    EXPECT_EQ(created.glossarySnapshotVersion.has_value(), c.selectedTermCount.has_value());
    // A row that passes an empty id expects nullopt back and not an empty string, since the key
    // was never sent.
    EXPECT_EQ(created.courseSpaceId, expected.contains(u"courseSpaceId") ? c.courseSpaceID : std::nullopt);
    EXPECT_EQ(created.notebookId, expected.contains(u"notebookId") ? c.notebookID : std::nullopt);

    // The stand-in keeps what was asked, under the session it granted, for the ticket.
    const StandInLiveSession stored = storedSession(created.sessionId);
    EXPECT_EQ(stored.request, expected);
    EXPECT_EQ(stored.owner, QStringLiteral("user-1"));
    EXPECT_EQ(stored.ticket, created.wsTicket);
}

// Biology and chemistry share one sent subject and hence one count, 760, while general selects no
// terms. The id "cs 2/x" holds a space and a slash, which need no escaping because it travels in
// the JSON body and not in the path. The names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionCreation,
    ::testing::Values(
        CreationCase{"chemistryIsTheCombinedSubject", AcademicSubject::chemistry, QStringLiteral("cs-1"),
                     QStringLiteral("nb-1"), "biology-chemistry", 760},
        CreationCase{"biologyIsTheCombinedSubject", AcademicSubject::biology, std::nullopt, std::nullopt,
                     "biology-chemistry", 760},
        CreationCase{"generalKeepsItsValue", AcademicSubject::general, QString(), QStringLiteral("nb-2"), "general",
                     std::nullopt},
        CreationCase{"emptyNotebookIsLeftOut", AcademicSubject::computerScience, QStringLiteral("cs 2/x"), QString(),
                     "computer-science", 510}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiveSessionEndpoints, TheGrantKeepsOnlyLanguagesTheClientKnowsInTheServersOrder)
{
    backend.queueAnswer("POST", "/api/v1/sessions",
                        StandInAnswer::json(201, R"({"sessionId":"s1","wsTicket":"t1","expiresAt":"2025-03-01T09:30:00Z",
                            "acceptedTargetLanguages":["fr","tlh","zh-HK","fr","FR"]})"));
    const CreatedRealtimeSession created = runCoro(create(client()));
    // Of the five codes "tlh" is unknown and "FR" does not match because case counts, so both are
    // dropped. The repeated "fr" stays: duplicates are not removed.
    EXPECT_EQ(created.acceptedTargetLanguages,
              (QList<LanguageCode>{LanguageCode::french, LanguageCode::cantonese, LanguageCode::french}));
    EXPECT_EQ(created.expiresAt, QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(created.glossarySnapshotVersion, std::nullopt);
    EXPECT_EQ(created.selectedTermCount, std::nullopt);
}

TEST_F(LiveSessionEndpoints, AGrantWithoutAKnownLanguageIsNoAcceptedTargets)
{
    // An empty list and a list of codes the client does not know come to the same: nothing is left
    // to translate into. The expiry "x" is no date, but that does not change the error.
    for (const QByteArray &accepted : {QByteArray("[]"), QByteArray(R"(["tlh","en-GB"])")}) {
        backend.queueAnswer("POST", "/api/v1/sessions",
                            StandInAnswer::json(200, R"({"sessionId":"s1","wsTicket":"t1","expiresAt":"x",
                                "acceptedTargetLanguages":)" + accepted + "}"));
        EXPECT_EQ(apiFailure(create(client())).kind(), APIClientError::Kind::noAcceptedTargets) << accepted.data();
    }

    // The stand-in grants only what it translates into; an empty grant leaves no session
    // open to block the next start.
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.sessions.supportedTargetLanguages = {QStringLiteral("ja")};
    });
    EXPECT_EQ(apiFailure(create(client(), {LanguageCode::french})).kind(), APIClientError::Kind::noAcceptedTargets);
    // Had the empty grant left a session open, this would be refused with 429, as one account may
    // hold one live session. French is dropped without an error because Japanese remains.
    const CreatedRealtimeSession partial =
        runCoro(create(client(), {LanguageCode::french, LanguageCode::japanese}));
    EXPECT_EQ(partial.acceptedTargetLanguages, QList<LanguageCode>{LanguageCode::japanese});
}

TEST_F(LiveSessionEndpoints, AnUnreadableGrantFailsWithTheDecodersOwnError)
{
    // Each body breaks the grant in a different way: a missing ticket or expiry, a value of the
    // wrong type, an array at the top level, or no JSON at all. The sixth also has no languages,
    // yet its numeric notebookId decides: the body must decode before an empty grant is reported.
    const QByteArray bodies[] = {
        R"({"sessionId":"s1","expiresAt":"2025-03-01T09:30:00Z","acceptedTargetLanguages":["fr"]})",
        R"({"sessionId":"s1","wsTicket":"t1","acceptedTargetLanguages":["fr"]})",
        R"({"sessionId":"s1","wsTicket":"t1","expiresAt":1740821400,"acceptedTargetLanguages":["fr"]})",
        R"({"sessionId":"s1","wsTicket":"t1","expiresAt":"x","acceptedTargetLanguages":["fr",3]})",
        R"({"sessionId":"s1","wsTicket":"t1","expiresAt":"x","acceptedTargetLanguages":["fr"],"selectedTermCount":"7"})",
        R"({"sessionId":"s1","wsTicket":"t1","expiresAt":"x","acceptedTargetLanguages":[],"notebookId":5})",
        R"(["s1"])",
        "not json",
    };
    for (const QByteArray &body : bodies) {
        backend.queueAnswer("POST", "/api/v1/sessions", StandInAnswer::json(201, body));
        // The decoder's exception reaches the caller as it is, whereas an unreadable glossary
        // answer, tested last, becomes an APIClientError.
        EXPECT_THROW(runCoro(create(client())), DecodingError) << body.data();
    }
}

TEST_F(LiveSessionEndpoints, AnExpiryThatDoesNotParseIsLeftOut)
{
    // The expiry has to be a string, as the test before shows, but its content may be unreadable:
    // fractional seconds, a missing "T" and zone, an empty string and a plain word all give
    // nullopt, and the rest of the grant is still used.
    for (const char *expiry : {"2025-03-01T09:30:00.123Z", "2025-03-01 09:30:00", "", "tomorrow"}) {
        backend.queueAnswer("POST", "/api/v1/sessions",
                            StandInAnswer::json(201, QByteArray(R"({"sessionId":"s1","wsTicket":"t1","expiresAt":")")
                                                         + expiry + R"(","acceptedTargetLanguages":["fr"]})"));
        const CreatedRealtimeSession created = runCoro(create(client()));
        EXPECT_EQ(created.expiresAt, std::nullopt) << expiry;
        EXPECT_EQ(created.wsTicket, QStringLiteral("t1"));
    }
}

TEST_F(LiveSessionEndpoints, ResumingIssuesANewTicketForTheSameSession)
{
    const CreatedRealtimeSession created = runCoro(create(client(), {LanguageCode::french, LanguageCode::korean}));
    // Removes the creation from the log, so the single request expected below is the resume.
    backend.clearRequests();

    const CreatedRealtimeSession resumed = runCoro(client().resumeSession(created.sessionId));

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, QByteArray("POST"));
    EXPECT_EQ(requests.first().target, "/api/v1/sessions/" + created.sessionId.toUtf8() + "/resume");
    EXPECT_FALSE(requests.first().header("Content-Type").has_value());
    EXPECT_TRUE(requests.first().body.isEmpty());

    EXPECT_EQ(resumed.sessionId, created.sessionId);
    EXPECT_NE(resumed.wsTicket, created.wsTicket);
    EXPECT_EQ(resumed.acceptedTargetLanguages, created.acceptedTargetLanguages);

    // Both start with the opposite of what is expected, so the checks would fail if the lambda
    // never ran.
    bool oldTicketOpens = true;
    bool newTicketOpens = false;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        // Turned into a bool on the server's thread, so no pointer into its state leaves the
        // lambda. Resuming must retire the old ticket, not just add a second one.
        oldTicketOpens = state.sessions.liveSessionForTicket(created.wsTicket) != nullptr;
        newTicketOpens = state.sessions.liveSessionForTicket(resumed.wsTicket) != nullptr;
    });
    EXPECT_FALSE(oldTicketOpens);
    EXPECT_TRUE(newTicketOpens);
}

TEST_F(LiveSessionEndpoints, AnEndedSessionCannotBeResumedAndFreesTheAccount)
{
    // Left open on purpose, so the next creation meets the limit of one live session.
    const CreatedRealtimeSession first = runCoro(create(client()));

    // One live session per account: the refusal names the session still open.
    const APIClientError busy = apiFailure(create(client()));
    EXPECT_EQ(busy.statusCode(), 429);
    // Only the start and the end of the message are compared; the part between them is left open.
    EXPECT_TRUE(busy.errorDescription().startsWith(QStringLiteral("This account is already recording")));
    EXPECT_TRUE(busy.errorDescription().endsWith(
        QStringLiteral("Stop that recording and start here. If it is still streaming, this can take up to a minute.")));

    runCoro(client().endSession(first.sessionId));
    EXPECT_TRUE(storedSession(first.sessionId).ended);

    // An ended session still exists for its owner, so this is a 409 with its own message, not the
    // 404 that another account gets in the next test.
    const APIClientError ended = apiFailure(client().resumeSession(first.sessionId));
    EXPECT_EQ(ended.statusCode(), 409);
    EXPECT_EQ(ended.errorDescription(), QStringLiteral("This session has ended. Start a new one to continue."));

    // Succeeds with the same account that was refused above, which shows that ending the first
    // session is what freed it.
    const CreatedRealtimeSession second = runCoro(create(client()));
    EXPECT_NE(second.sessionId, first.sessionId);
}

TEST_F(LiveSessionEndpoints, SessionsBelongToTheirAccount)
{
    const CreatedRealtimeSession mine = runCoro(create(client()));
    backend.acceptToken(QStringLiteral("user-2"), QStringLiteral("tok-2"));
    const SessionAPIClient other = client(QStringLiteral("tok-2"), QStringLiteral("user-2"));

    // To another account the session looks as if it did not exist. The check of the stored session
    // below shows that the refused call to end it changed nothing.
    EXPECT_EQ(apiFailure(other.resumeSession(mine.sessionId)).statusCode(), 404);
    EXPECT_EQ(apiFailure(other.endSession(mine.sessionId)).statusCode(), 404);
    EXPECT_FALSE(storedSession(mine.sessionId).ended);

    // Without a bearer token a live session needs a sign-in, whatever "x-user-id" says.
    const APIClientError guest = apiFailure(create(client(std::nullopt, QStringLiteral("guest:0f0e"))));
    EXPECT_EQ(guest.statusCode(), 401);
    EXPECT_EQ(guest.signInReason(), SignInReason::startTranslation);
    // "user-1" is a registered account, yet naming it without its token gives no more access than
    // a guest has.
    EXPECT_EQ(apiFailure(create(client(std::nullopt, QStringLiteral("user-1")))).signInReason(),
              SignInReason::startTranslation);
    // A token that was never registered is refused as well, even next to a known user id.
    EXPECT_EQ(apiFailure(create(client(QStringLiteral("forged")))).statusCode(), 401);
}

TEST_F(LiveSessionEndpoints, EmptyIdentifiersAreRefusedWithoutARequest)
{
    // The id is a segment of the path, so an empty one would leave a gap in it, as in
    // "/sessions//resume".
    EXPECT_EQ(apiFailure(client().resumeSession(QString())).kind(), APIClientError::Kind::invalidResponse);
    EXPECT_EQ(apiFailure(client().endSession(QString())).kind(), APIClientError::Kind::invalidResponse);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(LiveSessionEndpoints, RefusalsAndNonHTTPAnswersOfTheGrant)
{
    backend.queueAnswer("POST", "/api/v1/sessions/s9/resume",
                        StandInAnswer::json(503, R"({"sessionId":"s1","wsTicket":"t1"})"));
    // The status is judged before the body: although it looks like part of a grant, it is not
    // decoded and becomes the text of the error.
    const APIClientError refused = apiFailure(client().resumeSession(QStringLiteral("s9")));
    EXPECT_EQ(refused, APIClientError::httpStatus(503, QStringLiteral(R"({"sessionId":"s1","wsTicket":"t1"})")));

    StandInAnswer drop;
    drop.dropConnection = true;
    // Several drops are queued, so a request sent again after a lost connection would meet another
    // drop and not a real grant.
    for (int i = 0; i < 3; ++i)
        backend.queueAnswer("POST", "/api/v1/sessions", drop);
    // With no HTTP answer at all there is no status to report, so the failure is a TransportError
    // and not an APIClientError.
    EXPECT_THROW(runCoro(create(client())), TransportError);
}

TEST_F(LiveSessionEndpoints, TheGlossaryCatalogueIsReadWhole)
{
    // Neither token nor user is given: the catalogue can be read without signing in.
    const RemoteGlossaryMetadata metadata = runCoro(client(std::nullopt, std::nullopt).fetchGlossaries());
    EXPECT_EQ(metadata, RemoteGlossaryMetadata::fromJson(SessionState::defaultGlossaries()));
    // The same 760 that the grants for biology and chemistry report above, since both draw on this
    // catalogue.
    EXPECT_EQ(metadata.counts.combinedBiologyChemistry(), 760);

    const RecordedRequest request = backend.requests().first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.target, QByteArray("/api/v1/glossaries"));
    EXPECT_FALSE(request.header("Content-Type").has_value());

    QJsonObject broken = SessionState::defaultGlossaries();
    // toObject() returns a copy, so the shortened counts must be put back below; otherwise broken
    // would still be complete.
    QJsonObject counts = broken.value(u"counts").toObject();
    counts.remove(u"mathematics");
    broken.insert(u"counts", counts);
    backend.onServerThread([&](StandInServer &, StandInState &state) { state.sessions.glossaries = broken; });
    // One missing count makes the whole catalogue invalid; it is not read as zero.
    EXPECT_EQ(apiFailure(client().fetchGlossaries()).kind(), APIClientError::Kind::invalidResponse);
}

} // namespace
