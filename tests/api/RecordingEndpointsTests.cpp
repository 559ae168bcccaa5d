// The recording endpoints against the stand-in: what goes on the wire, what comes
// back, and how each answer shape is read.
#include "LibraryEndpointsFixture.h"

#include "api/ClientUpdateGate.h"
#include "standin/StandInServer.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>

namespace {

using Kind = APIClientError::Kind;

class RecordingEndpoints : public LibraryEndpoints
{
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so without this line the base fixture
        // would stay unprepared.
        LibraryEndpoints::SetUp();
        onLibrary([this](LibraryState &library) { library.frozenNow = now; });
    }

    // Jumps the frozen clock to another moment, which lets a test pass a purge delay or the 30
    // days in the trash without waiting. `to` is captured by reference, so the function handed
    // over has to run before this call returns.
    void setClock(const QDateTime &to)
    {
        onLibrary([&to](LibraryState &library) { library.frozenNow = to; });
    }

    // Expected dates are worked out from this value: something trashed at `now` has its purge date
    // 30 days on, at 2025-04-09T12:00:00Z.
    const QDateTime now = at("2025-03-10T12:00:00Z");
};

// Keeps the order and any repeats of the input, so comparing the result checks membership, order
// and duplicates at once.
std::vector<QString> recordingIds(const std::vector<RemoteRecording> &records)
{
    std::vector<QString> out;
    for (const RemoteRecording &r : records)
        out.push_back(r.id);
    return out;
}

TEST_F(RecordingEndpoints, FetchRenameAndMoveSendWhatTheOperationSays)
{
    const RemoteRecording seeded = recording(QStringLiteral("r1"), at("2025-03-01T09:00:00Z"));
    seed(QStringLiteral("user-1"), seeded);

    // The whole record is compared, so what its equality covers has to survive the trip through
    // JSON.
    EXPECT_EQ(runCoro(client().fetchRecording(QStringLiteral("r1"))), seeded);
    RecordedRequest request = lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/v1/recordings/r1");
    EXPECT_FALSE(request.header("Content-Type"));

    // The title travels as given, blanks and all.
    const RemoteRecording renamed
        = runCoro(client().renameRecording(QStringLiteral("r1"), QStringLiteral("  Week 1 ")));
    request = lastRequest();
    EXPECT_EQ(request.method, "PATCH");
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    // Comparing the whole object also fails on any extra key, so a rename cannot quietly send
    // other fields along.
    EXPECT_EQ(request.jsonObject(), (QJsonObject{{QStringLiteral("title"), QStringLiteral("  Week 1 ")}}));
    EXPECT_EQ(renamed.title, QStringLiteral("  Week 1 "));
    // The request carried only the title, as checked above, so the source is not something the
    // client sent.
    EXPECT_EQ(renamed.titleSource, RecordingTitleSource::user);

    const RemoteCourseSpace biology = runCoro(client().createCourseSpace(QStringLiteral("Biology")));
    const RemoteNotebook week1 = runCoro(client().createNotebook(QStringLiteral("Week 1"), biology.id));

    struct Move
    {
        std::optional<QString> courseSpace;
        std::optional<QString> notebook;
    };
    // Each move starts where the previous one left the recording: first into a notebook, then the
    // course space alone, which has to clear the notebook, then neither, which has to clear both.
    for (const Move &move : {Move{biology.id, week1.id}, Move{biology.id, std::nullopt}, Move{}}) {
        const RemoteRecording moved
            = runCoro(client().moveRecording(QStringLiteral("r1"), move.courseSpace, move.notebook));
        // A default QJsonValue is null, and a null member differs from a missing one. The second
        // move therefore has to send "notebookId": null rather than leave the key out.
        const auto orNull = [](const std::optional<QString> &id) { return id ? QJsonValue(*id) : QJsonValue(); };
        EXPECT_EQ(lastRequest().jsonObject(),
                  (QJsonObject{{QStringLiteral("courseSpaceId"), orNull(move.courseSpace)},
                               {QStringLiteral("notebookId"), orNull(move.notebook)}}));
        EXPECT_EQ(moved.courseSpaceId, move.courseSpace);
        EXPECT_EQ(moved.notebookId, move.notebook);
    }

    // Into a notebook of another course space, or one that does not exist.
    const RemoteCourseSpace chemistry = runCoro(client().createCourseSpace(QStringLiteral("Chemistry")));
    // Both ids exist; it is the pair that is refused, because week1 was created under Biology.
    const APIClientError elsewhere
        = failure([&] { (void)runCoro(client().moveRecording(QStringLiteral("r1"), chemistry.id, week1.id)); });
    EXPECT_EQ(elsewhere.libraryErrorCode(), LibraryErrorCode::containerUnknown);

    // An identifier stays one path segment; another account's recording is not there.
    EXPECT_EQ(failure([&] { (void)runCoro(client().fetchRecording(QStringLiteral("a/b"))); }).statusCode(), 404);
    EXPECT_EQ(lastRequest().target, "/api/v1/recordings/a%2Fb");
    EXPECT_EQ(failure([&] {
                  (void)runCoro(
                      client(QStringLiteral("tok-2"), QStringLiteral("user-2")).fetchRecording(QStringLiteral("r1")));
              }).statusCode(),
              404);
}

// Walks a table of calls that have to fail before anything is sent. Most end in invalidResponse;
// the two deletions end in a 401 that the client makes itself, so a caller can meet that status
// without any answer from the back end.
TEST_F(RecordingEndpoints, ArgumentsRefusedLocallySendNothing)
{
    using Run = std::function<void(const SessionAPIClient &)>;
    struct Case
    {
        const char *name;
        Run run;
        // The whole error is compared, so a refusal with the right status but another text fails
        // too.
        APIClientError expected;
    };
    const QString id = QStringLiteral("r1");
    const auto invalid = APIClientError::invalidResponse();
    const auto signIn = APIClientError::httpStatus(401, QStringLiteral("Sign in to delete a cloud recording"));
    // Two kinds of empty are mixed here. `{}` as an id is a null QString, while QString("") inside
    // an optional is a destination that is present but blank. std::nullopt means no destination
    // and is allowed; a present blank one is refused.
    const Case cases[] = {
        {"fetch without id", [](const auto &c) { (void)runCoro(c.fetchRecording({})); }, invalid},
        {"rename without id", [](const auto &c) { (void)runCoro(c.renameRecording({}, QStringLiteral("t"))); },
         invalid},
        {"move without id", [](const auto &c) { (void)runCoro(c.moveRecording({}, std::nullopt, std::nullopt)); },
         invalid},
        {"move into an empty course space id",
         [&](const auto &c) { (void)runCoro(c.moveRecording(id, QString(""), std::nullopt)); }, invalid},
        {"move into a notebook without course space",
         [&](const auto &c) { (void)runCoro(c.moveRecording(id, std::nullopt, QStringLiteral("nb"))); }, invalid},
        {"move into an empty notebook id",
         [&](const auto &c) { (void)runCoro(c.moveRecording(id, QStringLiteral("cs"), QString(""))); }, invalid},
        {"restore without id", [](const auto &c) { (void)runCoro(c.restoreRecording({}, std::nullopt)); }, invalid},
        {"restore into an empty course space id",
         [&](const auto &c) {
             (void)runCoro(c.restoreRecording(id, LibraryDestination{QString(""), std::nullopt}));
         },
         invalid},
        {"restore into an empty notebook id",
         [&](const auto &c) {
             (void)runCoro(c.restoreRecording(id, LibraryDestination{QStringLiteral("cs"), QString("")}));
         },
         invalid},
        {"purge without id", [](const auto &c) { (void)runCoro(c.purgeRecording({})); }, invalid},
        {"delete without id", [](const auto &c) { (void)runCoro(c.deleteRecording({})); }, signIn},
        {"delete signed out",
         [&](const auto &) {
             // This case ignores the client it is handed and builds its own. User and token are
             // empty strings rather than std::nullopt, so an empty token has to count as signed
             // out.
             const SessionAPIClient signedOut{backend.apiBaseURL(), QString(""), QString(""), HTTPSession(&manager)};
             (void)runCoro(signedOut.deleteRecording(id));
         },
         signIn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure([&] { c.run(client()); }), c.expected);
    }
    // One check after the loop covers the whole table, since a request from any case would still
    // be in the record. It relies on no request having been made before the loop.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(RecordingEndpoints, DeletingMovesToTheTrashAndReadsEveryAnswerShape)
{
    seed(QStringLiteral("user-1"), recording(QStringLiteral("r1"), at("2025-03-01T09:00:00Z")));
    seed(QStringLiteral("user-1"),
         recording(QStringLiteral("live"), at("2025-03-01T10:00:00Z"), QStringLiteral("live")));

    const RecordingDeleteOutcome outcome = runCoro(client().deleteRecording(QStringLiteral("r1")));
    const RecordedRequest request = lastRequest();
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_EQ(request.target, "/api/v1/recordings/r1");
    // Deletion sends no body and so no content type, unlike purging, which is also a DELETE but
    // carries an empty JSON object.
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_FALSE(request.header("Content-Type"));
    // Equality on both dates works only because the clock is frozen: trashed at `now`, to be
    // purged at `now` plus 30 days.
    EXPECT_EQ(outcome,
              RecordingDeleteOutcome::trashed(
                  RemoteRecordingDeleteResult{true, true, QStringLiteral("r1"), now, now.addDays(30), 0}));

    // The trashed recording has to leave the ordinary listing and appear in the trash listing; the
    // untouched one stays where it was.
    EXPECT_EQ(recordingIds(runCoro(client().listRecordings())), std::vector<QString>{"live"});
    const std::vector<RemoteRecording> trashed = runCoro(client().listTrashedRecordings());
    EXPECT_EQ(recordingIds(trashed), std::vector<QString>{"r1"});
    EXPECT_EQ(trashed.front().purgeDeadline(), now.addDays(30));

    // Deleting twice is an error and not a repeated success, so a caller that retries has to
    // expect recordingTrashed.
    EXPECT_EQ(failure([&] { (void)runCoro(client().deleteRecording(QStringLiteral("r1"))); }).libraryErrorCode(),
              LibraryErrorCode::recordingTrashed);
    // The refused recording is the one seeded with "live" as its third argument; it is still in
    // the listing above.
    EXPECT_EQ(failure([&] { (void)runCoro(client().deleteRecording(QStringLiteral("live"))); }).libraryErrorCode(),
              LibraryErrorCode::recordingActive);

    struct Case
    {
        const char *name;
        StandInAnswer answer;
        RecordingDeleteOutcome expected;
    };
    // The status is weighed before the body: 202 gives purgeInProgress even though its body says
    // trashed. With the other successes here, a missing or false `trashed`, no body at all, and a
    // body lacking `deleted` all give permanentlyDeleted.
    const Case cases[] = {
        {"202 whatever the body", StandInAnswer::json(202, R"({"deleted":true,"trashed":true})"),
         RecordingDeleteOutcome::purgeInProgress()},
        {"deleted without trashed", StandInAnswer::json(200, R"({"deleted":true})"),
         RecordingDeleteOutcome::permanentlyDeleted()},
        {"trashed false", StandInAnswer::json(200, R"({"deleted":true,"trashed":false})"),
         RecordingDeleteOutcome::permanentlyDeleted()},
        {"204 without body", StandInAnswer::empty(204), RecordingDeleteOutcome::permanentlyDeleted()},
        {"a body that does not read", StandInAnswer::json(200, R"({"trashed":true})"),
         RecordingDeleteOutcome::permanentlyDeleted()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.queueAnswer("DELETE", "/api/v1/recordings/x", c.answer);
        EXPECT_EQ(runCoro(client().deleteRecording(QStringLiteral("x"))), c.expected);
    }
    backend.queueAnswer("DELETE", "/api/v1/recordings/x", StandInAnswer::json(409, R"({"code":"recording_active"})"));
    // The error keeps the body as raw text next to the status; the library error code is read from
    // there on request.
    EXPECT_EQ(failure([&] { (void)runCoro(client().deleteRecording(QStringLiteral("x"))); }),
              APIClientError::httpStatus(409, QStringLiteral(R"({"code":"recording_active"})")));
}

TEST_F(RecordingEndpoints, RestoringSendsTheDestinationBody)
{
    seed(QStringLiteral("user-1"), recording(QStringLiteral("r1"), at("2025-03-01T09:00:00Z")));
    // Restoring works only from the trash; a recording that was never deleted is refused with
    // notTrashed.
    EXPECT_EQ(failure([&] {
                  (void)runCoro(client().restoreRecording(QStringLiteral("r1"), std::nullopt));
              }).libraryErrorCode(),
              LibraryErrorCode::notTrashed);

    (void)runCoro(client().deleteRecording(QStringLiteral("r1")));
    const std::optional<RemoteRecording> back = runCoro(client().restoreRecording(QStringLiteral("r1"), std::nullopt));
    RecordedRequest request = lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/v1/recordings/r1/restore");
    // Without a destination the body is an empty object, not an absent body, which is why a
    // content type goes with it.
    EXPECT_EQ(request.body, QByteArray("{}"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    // An assertion that stops the test, because the next lines dereference the optional.
    ASSERT_TRUE(back);
    // Both dates have to be cleared; a leftover purge date would still mark a restored recording
    // for removal.
    EXPECT_FALSE(back->trashedAt);
    EXPECT_FALSE(back->purgeAfter);

    const RemoteCourseSpace biology = runCoro(client().createCourseSpace(QStringLiteral("Biology")));
    (void)runCoro(client().deleteRecording(QStringLiteral("r1")));
    const std::optional<RemoteRecording> filed
        = runCoro(client().restoreRecording(QStringLiteral("r1"), LibraryDestination{biology.id, std::nullopt}));
    // A missing notebook is left out of the body here, whereas a move sends it as null. The
    // whole-object comparison would fail on a null member.
    EXPECT_EQ(lastRequest().jsonObject(), (QJsonObject{{QStringLiteral("courseSpaceId"), biology.id}}));
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->courseSpaceId, biology.id);
    EXPECT_FALSE(filed->notebookId);

    // A success without a readable record is still a success.
    backend.queueAnswer("POST", "/api/v1/recordings/x/restore", StandInAnswer::empty(200));
    // std::nullopt says that the restore succeeded but gave no record to show. Failures are
    // thrown, so the two cannot be confused.
    EXPECT_EQ(runCoro(client().restoreRecording(QStringLiteral("x"), std::nullopt)), std::nullopt);
}

// The functions under test are static and need no server, hence a plain TEST. The course space
// decides: without one the notebook is not even looked at, and with one neither id may be blank. A
// move is stricter and refuses a notebook that comes without a course space.
TEST(RecordingRestoreBody, FollowsTheDestinationRule)
{
    const auto none = std::optional<QString>();
    // text("") yields an optional that holds an empty string, which the rule treats differently
    // from `none`.
    const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
    struct Case
    {
        std::optional<QString> courseSpace;
        std::optional<QString> notebook;
        std::optional<QByteArray> body; // nullopt: refused
    };
    // The blank notebook shows the rule best: it is accepted without a course space, giving {},
    // but refused beside "cs".
    const Case cases[] = {
        {none, none, QByteArray("{}")},
        {none, text("nb"), QByteArray("{}")}, // a notebook alone is ignored
        {none, text(""), QByteArray("{}")},
        {text("cs"), none, QByteArray(R"({"courseSpaceId":"cs"})")},
        {text("cs"), text("nb"), QByteArray(R"({"courseSpaceId":"cs","notebookId":"nb"})")},
        {text(""), none, std::nullopt},
        {text(""), text("nb"), std::nullopt},
        {text("cs"), text(""), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.courseSpace.value_or("<none>").toStdString() << " / "
                                        << c.notebook.value_or("<none>").toStdString());
        if (c.body) {
            // Both sides are parsed before they are compared, so key order and spacing do not
            // matter.
            EXPECT_EQ(QJsonDocument::fromJson(SessionAPIClient::libraryRestoreBody(c.courseSpace, c.notebook)),
                      QJsonDocument::fromJson(*c.body));
            // The validator and the body builder have to agree on every row: what one accepts the
            // other accepts, and both throw for the rest.
            EXPECT_NO_THROW(SessionAPIClient::validateOptionalDestination(c.courseSpace, c.notebook));
        } else {
            EXPECT_THROW((void)SessionAPIClient::libraryRestoreBody(c.courseSpace, c.notebook), APIClientError);
            EXPECT_THROW(SessionAPIClient::validateOptionalDestination(c.courseSpace, c.notebook), APIClientError);
        }
    }
    EXPECT_EQ(SessionAPIClient::emptyJSONObjectBody(), QByteArray("{}"));
}

// Follows three ways out of the trash: a purge done at once, one that takes five minutes, and
// expiry with no purge call. The clock only moves forward along the way, so the parts depend on
// their order.
TEST_F(RecordingEndpoints, PurgingReadsTheOutcomeAndTheStandInKeepsTheDeadline)
{
    seed(QStringLiteral("user-1"), recording(QStringLiteral("r1"), at("2025-03-01T09:00:00Z")));
    // A recording has to be in the trash before it can be purged; purging is no shortcut past
    // deletion.
    EXPECT_EQ(failure([&] { (void)runCoro(client().purgeRecording(QStringLiteral("r1"))); }).libraryErrorCode(),
              LibraryErrorCode::notTrashed);

    (void)runCoro(client().deleteRecording(QStringLiteral("r1")));
    EXPECT_EQ(runCoro(client().purgeRecording(QStringLiteral("r1"))), LibraryPurgeOutcome::purged(false));
    const RecordedRequest request = lastRequest();
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_EQ(request.target, "/api/v1/recordings/r1/permanent");
    EXPECT_EQ(request.body, QByteArray("{}"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    // A second purge still succeeds, but with the flag for already purged set. The id stays known
    // afterwards, as fetching it gives recordingPurged.
    EXPECT_EQ(runCoro(client().purgeRecording(QStringLiteral("r1"))), LibraryPurgeOutcome::purged(true));
    EXPECT_EQ(failure([&] { (void)runCoro(client().fetchRecording(QStringLiteral("r1"))); }).libraryErrorCode(),
              LibraryErrorCode::recordingPurged);

    // A purge the server finishes later.
    onLibrary([](LibraryState &library) { library.purgeDelay = std::chrono::minutes(5); });
    seed(QStringLiteral("user-1"), recording(QStringLiteral("r2"), at("2025-03-01T10:00:00Z")));
    (void)runCoro(client().deleteRecording(QStringLiteral("r2")));
    // With the delay set, the same call only starts the purge. Until it ends the recording can
    // still be fetched, marked as purging, but can no longer be restored.
    EXPECT_EQ(runCoro(client().purgeRecording(QStringLiteral("r2"))), LibraryPurgeOutcome::inProgress());
    EXPECT_TRUE(runCoro(client().fetchRecording(QStringLiteral("r2"))).isPurging());
    EXPECT_EQ(failure([&] {
                  (void)runCoro(client().restoreRecording(QStringLiteral("r2"), std::nullopt));
              }).libraryErrorCode(),
              LibraryErrorCode::purgeInProgress);
    // Exactly the five minutes of purgeDelay, 300 seconds, so a purge counts as finished at its
    // due moment and not just after it.
    setClock(now.addSecs(5 * 60));
    EXPECT_EQ(failure([&] { (void)runCoro(client().fetchRecording(QStringLiteral("r2"))); }).statusCode(), 410);

    // Whatever stays in the trash past its purge date is gone.
    seed(QStringLiteral("user-1"), recording(QStringLiteral("r3"), at("2025-03-01T11:00:00Z")));
    (void)runCoro(client().deleteRecording(QStringLiteral("r3")));
    // Neither r1 nor r2 may show up here, so a finished purge also leaves the trash listing.
    EXPECT_EQ(recordingIds(runCoro(client().listTrashedRecordings())), std::vector<QString>{"r3"});
    // The clock already stood at 12:05 when r3 was trashed, so its 30 days end five minutes after
    // `now` plus 30 days. Day 31 is clearly past that.
    setClock(now.addDays(31));
    EXPECT_TRUE(runCoro(client().listTrashedRecordings()).empty());

    struct Case
    {
        const char *name;
        StandInAnswer answer;
        LibraryPurgeOutcome expected;
    };
    // Again 202 decides by itself, even with a body that is not JSON. Otherwise `alreadyPurged`
    // has to be a real boolean to count: the string "yes", null and a missing key all read as
    // false.
    const Case cases[] = {
        {"202 whatever the body", StandInAnswer::json(202, "not json"), LibraryPurgeOutcome::inProgress()},
        {"an empty object", StandInAnswer::json(200, "{}"), LibraryPurgeOutcome::purged(false)},
        {"alreadyPurged that is not a boolean", StandInAnswer::json(200, R"({"alreadyPurged":"yes"})"),
         LibraryPurgeOutcome::purged(false)},
        {"alreadyPurged null", StandInAnswer::json(200, R"({"alreadyPurged":null})"),
         LibraryPurgeOutcome::purged(false)},
        {"no body", StandInAnswer::empty(204), LibraryPurgeOutcome::purged(false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.queueAnswer("DELETE", "/api/v1/recordings/x/permanent", c.answer);
        EXPECT_EQ(runCoro(client().purgeRecording(QStringLiteral("x"))), c.expected);
    }
}

// A probe tells three results apart, supported, unsupported and failed, so that a passing error is
// not taken for a missing feature. The supports... calls reduce this to a bool.
TEST_F(RecordingEndpoints, ProbesReadOnlyTheStatus)
{
    EXPECT_EQ(runCoro(client().probeRecordingTrash()), LibraryCapabilityProbe::supported);
    // The probe asks for a single entry, since only the status of the answer matters.
    EXPECT_EQ(lastRequest().target, "/api/v1/recordings/trash?limit=1");
    EXPECT_TRUE(runCoro(client().supportsCourseSpaceTrash()));
    EXPECT_EQ(lastRequest().target, "/api/v1/course-spaces/trash?limit=1");

    onLibrary([](LibraryState &library) { library.trashListingsOffered = false; });
    EXPECT_EQ(runCoro(client().probeCourseSpaceTrash()), LibraryCapabilityProbe::unsupported);
    EXPECT_FALSE(runCoro(client().supportsRecordingTrash()));

    // 204 is a success status and still counts as failed, so being in the 2xx range is not enough
    // for support.
    for (const int status : {204, 401, 426, 500}) {
        SCOPED_TRACE(status);
        // Queued under the bare path although the probe adds ?limit=1, so the query plays no part
        // in finding a queued answer.
        backend.queueAnswer("GET", "/api/v1/recordings/trash", StandInAnswer::json(status, "[]"));
        EXPECT_EQ(runCoro(client().probeRecordingTrash()), LibraryCapabilityProbe::failed);
    }
    StandInAnswer drop;
    drop.dropConnection = true;
    // Several drops for one probe, because Qt may resend the request on a closed connection. A
    // resend that found the queue empty would be answered from the state, where trash listings are
    // switched off by now, and not as a failure.
    for (int i = 0; i < 3; ++i)
        backend.queueAnswer("GET", "/api/v1/recordings/trash", drop);
    EXPECT_EQ(runCoro(client().probeRecordingTrash()), LibraryCapabilityProbe::failed);
    EXPECT_EQ(runCoro(client().probeLibraryCapability(QStringLiteral("v1/nowhere"))),
              LibraryCapabilityProbe::unsupported);
}

// Sends the same 426 body down two paths. The probe reports failed and leaves the gate alone; the
// purge raises the error and also hands the demand to the gate.
TEST_F(RecordingEndpoints, OnlyTheLibraryExchangeTellsTheUpdateGate)
{
    const QByteArray demand
        = R"({"code":"client_update_required","message":"Update now","updateUrl":"https://example.test/u"})";

    backend.queueAnswer("GET", "/api/v1/recordings/trash", StandInAnswer::json(426, demand));
    EXPECT_EQ(runCoro(client().probeRecordingTrash()), LibraryCapabilityProbe::failed);
    // Runs whatever is waiting in the event queue first; otherwise the next check could pass
    // merely because a notice had not arrived yet.
    QCoreApplication::processEvents();
    // This has to come before the purge below, which sets the requirement on the same shared gate.
    EXPECT_FALSE(ClientUpdateGate::shared().required());

    backend.queueAnswer("DELETE", "/api/v1/recordings/x/permanent", StandInAnswer::json(426, demand));
    EXPECT_EQ(failure([&] { (void)runCoro(client().purgeRecording(QStringLiteral("x"))); }).statusCode(), 426);
    QCoreApplication::processEvents();
    ASSERT_TRUE(ClientUpdateGate::shared().required());
    EXPECT_EQ(ClientUpdateGate::shared().required()->message, QStringLiteral("Update now"));
}

// Tries each destructive call with credentials that lack a valid token, then lists everything to
// show that nothing was removed.
TEST_F(RecordingEndpoints, DestructiveRequestsNeedAValidBearerToken)
{
    seed(QStringLiteral("user-1"), recording(QStringLiteral("r1"), at("2025-03-01T09:00:00Z")));
    seed(QStringLiteral("guest:7f1c"), recording(QStringLiteral("g1"), at("2025-03-01T09:00:00Z")));
    const RemoteCourseSpace biology = runCoro(client().createCourseSpace(QStringLiteral("Biology")));

    struct Credentials
    {
        const char *name;
        std::optional<QString> token;
        std::optional<QString> user;
    };
    // The guest's own user id is among the refused ones, so owning g1 does not allow its deletion.
    const Credentials refused[] = {
        {"the account's user id alone", std::nullopt, QStringLiteral("user-1")},
        {"a guest owner's user id", std::nullopt, QStringLiteral("guest:7f1c")},
        {"a token the back end never issued", QStringLiteral("forged"), QStringLiteral("user-1")},
    };
    for (const Credentials &credentials : refused) {
        SCOPED_TRACE(credentials.name);
        const SessionAPIClient c = client(credentials.token, credentials.user);
        // Both ids are tried with each set of credentials, so ownership makes no difference. The
        // purges also show the order of checks: neither recording is in the trash, yet the answer
        // is 401 and not notTrashed.
        for (const QString &id : {QStringLiteral("r1"), QStringLiteral("g1")}) {
            // Only the status is compared, so a 401 counts alike whether the client made it, as
            // deletion does when signed out, or the back end sent it.
            EXPECT_EQ(failure([&] { (void)runCoro(c.deleteRecording(id)); }).statusCode(), 401);
            EXPECT_EQ(failure([&] { (void)runCoro(c.purgeRecording(id)); }).statusCode(), 401);
        }
        EXPECT_EQ(failure([&] {
                      (void)runCoro(c.trashContainer(LibraryContainerKind::courseSpace, biology.id));
                  }).statusCode(),
                  401);
        EXPECT_EQ(failure([&] {
                      (void)runCoro(c.purgeContainer(LibraryContainerKind::courseSpace, biology.id));
                  }).statusCode(),
                  401);
    }
    EXPECT_EQ(recordingIds(runCoro(client().listRecordings())), std::vector<QString>{"r1"});
    EXPECT_EQ(runCoro(client().listCourseSpaces()).size(), 1u);

    // A guest owner reads its own recordings through "x-user-id"; that header never
    // speaks for a signed-in account.
    EXPECT_EQ(recordingIds(runCoro(client(std::nullopt, QStringLiteral("guest:7f1c")).listRecordings())),
              std::vector<QString>{"g1"});
    EXPECT_EQ(
        failure([&] { (void)runCoro(client(std::nullopt, QStringLiteral("user-1")).listRecordings()); }).statusCode(),
        401);
}

// Builds 250 recordings whose id, creation and change orders all differ, changes one during the
// walk, and checks that the client joins the pages into one sorted list without repeats.
TEST_F(RecordingEndpoints, AListingOverThreePagesIsWalkedDeduplicatedAndOrdered)
{
    // 250 recordings, several sharing a creation time, changed in an order of their own.
    std::vector<RemoteRecording> seeded;
    const QDateTime base = at("2025-01-01T08:00:00Z");
    for (int i = 0; i < 250; ++i) {
        // 37 and 250 share no factor, so the ids run through rec-000 to rec-249 once each in
        // scattered order: i = 1 gives rec-037, i = 7 gives rec-009. The integer division i / 3
        // puts three neighbours on the same creation time.
        RemoteRecording r = recording(QStringLiteral("rec-%1").arg((i * 37) % 250, 3, 10, QLatin1Char('0')),
                                      base.addSecs(60 * (i / 3)));
        // Change times run backwards: i = 0 is changed 250 seconds into the second day, i = 249
        // only 1 second into it.
        r.updatedAt = base.addDays(1).addSecs(250 - i);
        r.title = QStringLiteral("original");
        seeded.push_back(r);
    }
    backend.onServerThread([&seeded](StandInServer &, StandInState &state) {
        for (const RemoteRecording &r : seeded)
            state.recordings.seed(QStringLiteral("user-1"), r);
    });

    // While the client waits for its second page, a recording of the first one is
    // renamed: it moves to the end of the listing and comes again on the third page.
    const QString renamed = seeded.back().id; // the oldest change: first in the listing
    backend.onServerThread([renamed](StandInServer &server, StandInState &state) {
        // The handler stays connected after this function has returned, so the id is captured by
        // value. With the server as context object the handler runs on the server's thread, where
        // the state lives.
        QObject::connect(&server, &StandInServer::requestRecorded, &server, [&server, &state, renamed] {
            // Acts on the second recorded request alone. Another client call made before the
            // listing would shift the count and rename at the wrong moment.
            if (server.requests().size() != 2)
                return;
            RemoteRecording &r = state.recordings.byId[renamed].record;
            r.title = QStringLiteral("renamed meanwhile");
            // The frozen time in March 2025 is later than the seeded changes of 2 January, which
            // is what moves the record to the end.
            r.updatedAt = state.library.now();
        });
    });

    const std::vector<RemoteRecording> listed = runCoro(client().listRecordings());

    const QList<RecordedRequest> requests = backend.requests();
    // The rename adds one entry to the walk: 251 records arrive as 100, 100 and 51, which is still
    // three pages.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].target, "/api/v1/recordings?limit=100");
    EXPECT_TRUE(requests[1].target.startsWith("/api/v1/recordings?limit=100&cursor="));
    EXPECT_TRUE(requests[2].target.startsWith("/api/v1/recordings?limit=100&cursor="));
    // The cursor has to move on with each page; a repeated one would fetch the same page again.
    EXPECT_NE(requests[1].target, requests[2].target);

    std::vector<RemoteRecording> expected = seeded;
    // Newest creation first, ties by descending id: rec-000, rec-037 and rec-074 share 08:00, so
    // they come out as 074, 037, 000. The pages arrive by change time, so the client has to sort
    // them itself.
    std::sort(expected.begin(), expected.end(), [](const RemoteRecording &a, const RemoteRecording &b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
    });
    EXPECT_EQ(recordingIds(listed), recordingIds(expected));
    const auto copy
        = std::find_if(listed.begin(), listed.end(), [&](const RemoteRecording &r) { return r.id == renamed; });
    ASSERT_NE(copy, listed.end());
    EXPECT_EQ(copy->title, QStringLiteral("original")); // the first copy received wins

    // Nothing has changed since: asking for the third page again shows the second copy
    // that the walk received there.
    const SessionAPIClient c = client();
    // The recorded target holds path, query and cursor as they were sent, so it is appended to the
    // origin as it stands. Reading the raw page proves that the renamed copy was really delivered,
    // and that "original" above comes from dropping it.
    const QUrl third = QUrl(backend.origin().toString() + QString::fromLatin1(requests[2].target));
    const HTTPResponse page = runCoro(c.session.data(c.standardRequest("GET", third)));
    const QByteArray body = page.body;
    EXPECT_TRUE(body.contains(renamed.toUtf8())) << body.left(200).constData();
    EXPECT_TRUE(body.contains("renamed meanwhile"));
}

TEST_F(RecordingEndpoints, TheTrashListingIsWalkedOverTheStandInsCursors)
{
    std::vector<QString> expected;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        for (int i = 0; i < 230; ++i) {
            // All share one creation time, so only the trash dates set below can put them in
            // order.
            RemoteRecording r = recording(QStringLiteral("t%1").arg(i), at("2025-02-01T08:00:00Z"));
            r.trashedAt = at("2025-03-01T08:00:00Z").addSecs(i);
            r.purgeAfter = r.trashedAt->addDays(30);
            state.recordings.seed(QStringLiteral("user-1"), r);
            // Each later record was trashed a second after the one before, so inserting at the
            // front leaves t229 first and t0 last.
            expected.insert(expected.begin(), r.id); // newest trash first
        }
    });
    EXPECT_EQ(recordingIds(runCoro(client().listTrashedRecordings())), expected);
    // At 100 a page, 230 records take three requests: 100, 100 and 30.
    EXPECT_EQ(backend.requests().size(), 3);
}

} // namespace
