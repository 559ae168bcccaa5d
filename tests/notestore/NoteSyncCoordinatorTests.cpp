#include "NoteSyncTestSupport.h"
#include "support/EventLoopWaits.h"

using namespace NoteStoreTest;

namespace {

const QByteArray kPush = "/api/v1/sync/push";
const QByteArray kPull = "/api/v1/sync/pull";
const QString kScope = QStringLiteral("user:user-1");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Both arrays empty is a well-formed answer that says nothing about the pushed change, which tests
// use to provoke invalidResponse.
QByteArray pushAnswer(const QJsonArray &applied, const QJsonArray &conflicts)
{
    return json(QJsonObject{{QStringLiteral("applied"), applied}, {QStringLiteral("conflicts"), conflicts}});
}

QJsonObject conflictJson(const QString &operationID, const QString &noteID, const QString &reason,
                         std::optional<QString> code = std::nullopt)
{
    QJsonObject object{{QStringLiteral("operationId"), operationID},
                       {QStringLiteral("noteId"), noteID},
                       {QStringLiteral("reason"), reason}};
    if (code)
        object.insert(QStringLiteral("code"), *code);
    return object;
}

QJsonArray mutationsOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value(QLatin1StringView("mutations")).toArray();
}

// Members are initialized in declaration order, so backend and token exist when device takes them,
// and device is destroyed before the backend it talks to. The token is accepted in the constructor
// body, after all three are built.
class NoteSync : public ::testing::Test
{
protected:
    NoteSync() { backend.acceptToken(QStringLiteral("user-1"), token); }

    StandInBackend backend;
    const QString token = accessToken(QStringLiteral("user-1"));
    Device device{backend, token, QStringLiteral("user-1")};
};

TEST(NoteSyncScope, FromTokenUserOrGuest)
{
    const QString token = accessToken(QStringLiteral(" u-token "));
    // Being signed out gives "guest" whatever else is known. Otherwise the user in the token comes
    // first, with its surrounding spaces removed; a token that names no user, such as "opaque",
    // leaves the user id; a missing or empty id ends in "guest".
    const struct
    {
        bool signedOut;
        std::optional<QString> token;
        std::optional<QString> user;
        const char *scope;
    } cases[] = {
        {false, token, QStringLiteral("u-id"), "user:u-token"},
        {false, QStringLiteral("opaque"), QStringLiteral("u-id"), "user:u-id"},
        {false, std::nullopt, QStringLiteral(" u-id"), "user: u-id"}, // the user id is not trimmed
        {false, std::nullopt, QString(), "guest"},
        {false, std::nullopt, std::nullopt, "guest"},
        {true, token, QStringLiteral("u-id"), "guest"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteSyncCoordinator::scopeFor(c.signedOut, c.token, c.user), QString::fromUtf8(c.scope));
}

TEST(NoteSyncErrors, Descriptions)
{
    const AccountRestriction banned{AccountRestriction::Kind::banned, QStringLiteral("Banned for spam.")};
    const std::pair<SyncError, const char *> cases[] = {
        {SyncError::serverRejected(500), "Sync server rejected the request (HTTP 500)."},
        {SyncError::accountRestricted(banned), "Banned for spam."},
        {SyncError::invalidResponse(), "Sync server returned an invalid response."},
        {SyncError::alreadyRunning(), "A note sync is already running."},
        {SyncError::cursorDidNotAdvance(), "Sync server returned a page without advancing its cursor."},
        {SyncError::accountChanged(), "The signed-in account changed while notes were syncing."},
    };
    for (const auto &[error, text] : cases)
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(text));

    // A restriction is found in three forms: wrapped in a SyncError, thrown as itself, or as an
    // HTTP 423 whose body names it. The number 423 without that body, as in the serverRejected
    // case, is not enough.
    EXPECT_EQ(accountRestriction(std::make_exception_ptr(SyncError::accountRestricted(banned))), banned);
    EXPECT_EQ(accountRestriction(std::make_exception_ptr(banned)), banned);
    EXPECT_EQ(accountRestriction(std::make_exception_ptr(APIClientError::httpStatus(
                  423, QStringLiteral(R"({"error":"account_banned","message":"Banned for spam."})")))),
              banned);
    EXPECT_FALSE(accountRestriction(std::make_exception_ptr(SyncError::serverRejected(423))));
    EXPECT_FALSE(accountRestriction(std::make_exception_ptr(std::runtime_error("x"))));
}

TEST_F(NoteSync, PushesOneMutationPerRequestAndTakesTheServersNotes)
{
    const Note a = device.create(QStringLiteral("a"));
    const Note b = device.create(QStringLiteral("b"));
    const NoteSyncResult result = runCoro(device.sync->sync());
    // The fields are pushed, pulled and conflicts, in that order.
    EXPECT_EQ(result, (NoteSyncResult{2, 2, 0})); // the pull brings the two changes back

    const QList<RecordedRequest> pushes = requestsTo(backend, kPush);
    ASSERT_EQ(pushes.size(), 2);
    for (const RecordedRequest &push : pushes) {
        EXPECT_EQ(mutationsOf(push).size(), 1);
        EXPECT_EQ(push.header("Authorization"), QByteArray("Bearer ") + token.toLatin1());
    }
    // Rows go out in the order they were queued, so the first request carries a.
    EXPECT_EQ(mutationsOf(pushes[0])[0].toObject().value(QLatin1StringView("noteId")).toString(), a.id);
    EXPECT_EQ(runCoro(device.store->pendingMutationCount()), 0);
    for (const Note &note : {a, b}) {
        const Note stored = *runCoro(device.store->note(note.id));
        // Revision 1 is the one the server gave; taking the acknowledged note and then pulling the
        // same change again must not raise it or alter the text.
        EXPECT_EQ(stored.revision, 1);
        EXPECT_EQ(stored.plainText, note.plainText);
    }
    EXPECT_EQ(runCoro(device.sync->pendingMutationCountForScope()), 0);

    // Nothing new: one pull from the stored cursor, no push.
    backend.clearRequests();
    EXPECT_EQ(runCoro(device.sync->sync()), (NoteSyncResult{0, 0, 0}));
    EXPECT_TRUE(requestsTo(backend, kPush).isEmpty());
    const QList<RecordedRequest> pulls = requestsTo(backend, kPull);
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_TRUE(pulls[0].query().startsWith("cursor="));
}

TEST_F(NoteSync, PullsInPagesOfAHundredWithOneCursorPerScope)
{
    // Another session of the account writes 250 notes.
    const SessionAPIClient other{backend.apiBaseURL(), QStringLiteral("user-1"), token, HTTPSession()};
    std::vector<NoteMutation> mutations;
    // The notes go to the backend through a plain API client, past the coordinator and its store,
    // so the device can learn of them by pulling alone.
    for (int i = 0; i < 250; ++i) {
        const Note note = serverNote(QStringLiteral("remote-%1").arg(i), 0, QStringLiteral("r%1").arg(i),
                                     QStringLiteral("user-1"));
        mutations.push_back(NoteMutation::snapshot(QStringLiteral("op-%1").arg(i), note.id, 0, note));
    }
    ASSERT_EQ(runCoro(other.pushNoteMutations(mutations)).applied.size(), 250u);
    backend.clearRequests();

    EXPECT_EQ(runCoro(device.sync->pullOnly()), (NoteSyncResult{0, 250, 0}));
    const QList<RecordedRequest> pulls = requestsTo(backend, kPull);
    // 250 changes make pages of 100, 100 and 50; the short third page ends the pull without a
    // further request.
    ASSERT_EQ(pulls.size(), 3);
    EXPECT_EQ(pulls[0].query(), QByteArray("limit=100")); // a first pull sends no cursor
    EXPECT_TRUE(pulls[1].query().startsWith("cursor="));
    EXPECT_TRUE(pulls[1].query().endsWith("&limit=100"));
    EXPECT_EQ(runCoro(device.store->notes()).size(), 250u);

    const std::optional<QString> cursor = runCoro(device.store->pullCursor(kScope));
    ASSERT_TRUE(cursor);
    EXPECT_FALSE(runCoro(device.store->pullCursor(QStringLiteral("guest"))));
    EXPECT_FALSE(runCoro(device.store->pullCursor(std::nullopt)));
}

// A full page does not show whether more changes follow, so after 100 of 100 a second request has
// to come back empty before the run ends.
TEST_F(NoteSync, ExactlyAHundredThenNothingTakesTwoRequests)
{
    const SessionAPIClient other{backend.apiBaseURL(), QStringLiteral("user-1"), token, HTTPSession()};
    std::vector<NoteMutation> mutations;
    for (int i = 0; i < 100; ++i) {
        const Note note = serverNote(QStringLiteral("n%1").arg(i), 0, QStringLiteral("x"), QStringLiteral("user-1"));
        mutations.push_back(NoteMutation::snapshot(QStringLiteral("o%1").arg(i), note.id, 0, note));
    }
    (void)runCoro(other.pushNoteMutations(mutations));
    backend.clearRequests();
    EXPECT_EQ(runCoro(device.sync->sync()).pulled, 100);
    EXPECT_EQ(requestsTo(backend, kPull).size(), 2);
}

TEST(NoteSyncGuest, GuestScopePushesNothingAndKeepsItsOwnCursor)
{
    StandInBackend backend;
    const QString guest = QStringLiteral("guest:0b5e1c1e-7d0a-4a0c-9d53-0f4b8f1d2c3a");
    // With no token the scope falls back to the user id, here itself beginning with "guest:", and
    // that still counts as a user scope. It takes setAuth without a token to reach the plain guest
    // scope.
    Device device(backend, std::nullopt, guest);
    EXPECT_EQ(runCoro(device.sync->syncScope()), QStringLiteral("user:") + guest);
    runCoro(device.sync->setAuth(std::nullopt));
    EXPECT_EQ(runCoro(device.sync->syncScope()), QStringLiteral("guest"));

    (void)device.create(QStringLiteral("local only"), guest);
    EXPECT_EQ(runCoro(device.sync->sync()), (NoteSyncResult{0, 0, 0}));
    EXPECT_TRUE(requestsTo(backend, kPush).isEmpty());
    // A guest run still pulls, and stores its cursor under "guest" alone. The note stays queued in
    // the store but does not count as pending for this scope.
    EXPECT_EQ(requestsTo(backend, kPull).size(), 1);
    EXPECT_EQ(runCoro(device.store->pendingMutationCount()), 1);
    EXPECT_EQ(runCoro(device.sync->pendingMutationCountForScope()), 0);
    EXPECT_TRUE(runCoro(device.store->pullCursor(QStringLiteral("guest"))));
    EXPECT_FALSE(runCoro(device.store->pullCursor(QStringLiteral("user:") + guest)));
}

TEST_F(NoteSync, RowsOfOtherOwnersOrWithoutANoteStayQueued)
{
    // 500 rows of another account first: the pushable row sits on the second page.
    runCoro(device.store->perform([](NoteStoreEngine &engine) {
        engine.openIfNeeded();
        engine.database().transaction([&] {
            // These 500 rows, the orphan whose note is not in the store and the one created below
            // make 502. One is pushable, so 501 remain and the scope's pending count is 1.
            for (int i = 0; i < 500; ++i)
                (void)engine.saveNoteInTransaction(serverNote(QStringLiteral("theirs-%1").arg(i), 0, QStringLiteral("t"),
                                                              QStringLiteral("user-2")),
                                                   std::nullopt, false);
            engine.insertOutboxMutation(NoteMutation::snapshot(QStringLiteral("orphan"), QStringLiteral("ghost"), 0,
                                                               serverNote(QStringLiteral("ghost"), 0)),
                                        engine.now());
        });
    }));
    const Note mine = device.create(QStringLiteral("mine"));
    EXPECT_EQ(runCoro(device.sync->pendingMutationCountForScope()), 1);
    EXPECT_EQ(runCoro(device.sync->sync()).pushed, 1);
    const QList<RecordedRequest> pushes = requestsTo(backend, kPush);
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(mutationsOf(pushes[0])[0].toObject().value(QLatin1StringView("noteId")).toString(), mine.id);
    EXPECT_EQ(runCoro(device.store->pendingMutationCount()), 501);
}

// The search for the next row reads the queue as the store reads it and every note it
// looks at as a stored note is read: a row or note that does not decode stops the run
// with its row kept, while a blocked note is never read at all.
TEST_F(NoteSync, TheSearchForAPushableRowReadsRowsAndNotesInFull)
{
    // Overwrites a payload with raw bytes by direct SQL, past the encoding that the store's own
    // saves go through. The two statements below share the parameter order: bytes first, then note
    // id.
    const auto corrupt = [this](const char *sql, const QString &id, const QByteArray &bytes) {
        runCoro(device.store->perform([sql, id, bytes](NoteStoreEngine &engine) {
            engine.openIfNeeded();
            engine.database().query(sql).bindBlob(1, bytes).bind(2, id).run();
        }));
    };
    const char *notePayload = "UPDATE notes SET payload = ? WHERE id = ?";
    const char *rowPayload = "UPDATE note_outbox SET payload = ? WHERE note_id = ?";

    // A note waiting in a conflict is skipped before it is read.
    const Note conflicted = device.create(QStringLiteral("conflicted"));
    runCoro(device.store->preserveConflict(device.queued(conflicted.id).front().id(), conflicted.id, std::nullopt,
                                           NoteConflictReason::validationError));
    // Corrupted only after the conflict is recorded. If the search read this note, the next run
    // would throw instead of pushing the note created below.
    corrupt(notePayload, conflicted.id, "not json");
    const Note first = device.create(QStringLiteral("first"));
    EXPECT_EQ(runCoro(device.sync->sync()).pushed, 1);
    EXPECT_TRUE(device.queued(first.id).empty());

    // Another account's note that is JSON but no note, and a row that is no mutation,
    // each stop the run before anything is pushed; the rows behind them stay.
    const struct
    {
        // The first payload does name another owner, so a search that looked at the owner alone
        // would pass over it; the DecodingError shows that the whole note is decoded. The second
        // leaves the note intact and spoils its queued row.
        const char *sql;
        QByteArray bytes;
    } cases[] = {{notePayload, R"({"ownerId":"user-2"})"}, {rowPayload, "{}"}};
    for (const auto &c : cases) {
        const Note blocking = device.create(QStringLiteral("blocking"), QStringLiteral("user-2"));
        corrupt(c.sql, blocking.id, c.bytes);
        // Created after the blocking note, so its row lies behind and would be pushed if the bad
        // row were passed over.
        const Note waiting = device.create(QStringLiteral("waiting"));
        backend.clearRequests();
        EXPECT_THROW(runCoro(device.sync->sync()), DecodingError) << c.bytes.constData();
        EXPECT_TRUE(requestsTo(backend, kPush).isEmpty());
        EXPECT_EQ(device.queued(waiting.id).size(), 1u);
        // Both the note and its row must go, or they would stop the next case and the final run
        // too.
        runCoro(device.store->perform([id = blocking.id](NoteStoreEngine &engine) {
            for (const char *sql : {"DELETE FROM notes WHERE id = ?", "DELETE FROM note_outbox WHERE note_id = ?"})
                engine.database().query(sql).bind(1, id).run();
        }));
    }
    // The two waiting notes, one from each case; the conflicted note is still held back.
    EXPECT_EQ(runCoro(device.sync->sync()).pushed, 2);
}

TEST_F(NoteSync, ConflictsAreStoredAndBlockOnlyTheirNote)
{
    Device laptop(backend, token, QStringLiteral("user-1"));
    const Note shared = laptop.create(QStringLiteral("v1"));
    runCoro(laptop.sync->sync());
    runCoro(device.sync->sync());
    laptop.edit(shared.id, QStringLiteral("laptop edit"));
    device.edit(shared.id, QStringLiteral("phone edit"));
    const Note other = device.create(QStringLiteral("independent"));
    // The laptop pushes first and moves the server past the revision both edits started from, so
    // this device's push is the one that conflicts.
    runCoro(laptop.sync->sync());

    backend.clearRequests();
    const NoteSyncResult result = runCoro(device.sync->sync());
    EXPECT_EQ(result.conflicts, 1);
    EXPECT_EQ(result.pushed, 1);
    const std::vector<NoteConflictSnapshot> conflicts = runCoro(device.store->conflicts(std::nullopt));
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].reason, NoteConflictReason::revisionMismatch);
    EXPECT_EQ(conflicts[0].local.plainText, QStringLiteral("phone edit"));
    ASSERT_TRUE(conflicts[0].remote);
    EXPECT_EQ(conflicts[0].remote->plainText, QStringLiteral("laptop edit"));
    // The pull in the same run also brings the laptop's version, yet the local edit stays as the
    // note; the server's text is kept in the conflict.
    EXPECT_EQ(runCoro(device.store->note(shared.id))->plainText, QStringLiteral("phone edit"));
    EXPECT_EQ(runCoro(device.store->note(other.id))->revision, 1);

    // While the conflict stands, the note is never sent again.
    backend.clearRequests();
    device.edit(shared.id, QStringLiteral("phone edit 2"));
    EXPECT_EQ(runCoro(device.sync->sync()).pushed, 0);
    EXPECT_TRUE(requestsTo(backend, kPush).isEmpty());
}

TEST_F(NoteSync, PurgeInProgressKeepsTheRowQueuedWhileOtherNotesPush)
{
    const Note purging = device.create(QStringLiteral("being purged"));
    const Note next = device.create(QStringLiteral("next"));
    const QString operation = device.queued(purging.id).front().id();
    // The queued answer meets the first push, which carries the older row; the second push is
    // answered by the backend itself.
    backend.queueAnswer("POST", kPush,
                        StandInAnswer::json(200, pushAnswer({}, {conflictJson(operation, purging.id, QStringLiteral("conflict"),
                                                                              QStringLiteral("purge_in_progress"))})));
    const NoteSyncResult result = runCoro(device.sync->sync());
    EXPECT_EQ(result.pushed, 1);
    // With this code the refusal counts neither as pushed nor as a conflict. Two requests in all
    // show that the row is not tried again in the same run, and clearing its in-flight mark lets a
    // later run send it.
    EXPECT_EQ(result.conflicts, 0);
    EXPECT_EQ(requestsTo(backend, kPush).size(), 2);
    EXPECT_TRUE(runCoro(device.store->conflicts(std::nullopt)).empty());
    ASSERT_EQ(device.queued(purging.id).size(), 1u);
    EXPECT_FALSE(device.inFlight(operation));
    EXPECT_TRUE(device.queued(next.id).empty());
}

TEST_F(NoteSync, ConflictReasonsFromCodeThenReason)
{
    // A known code wins over the reason: "conflict" with container_trashed is stored as
    // containerTrashed. An unknown or missing code falls back to the reason, as note_trashed
    // shows, and when neither is known the result is validationError.
    const struct
    {
        const char *reason;
        std::optional<QString> code;
        NoteConflictReason stored;
    } cases[] = {
        {"not_found", std::nullopt, NoteConflictReason::notFound},
        {"weird", QStringLiteral("mystery"), NoteConflictReason::validationError},
        {"conflict", QStringLiteral("container_trashed"), NoteConflictReason::containerTrashed},
        {"note_trashed", QStringLiteral("unknown_code"), NoteConflictReason::noteTrashed},
    };
    for (const auto &c : cases) {
        // Each case needs a fresh note, since those of earlier cases are blocked by their
        // conflicts and no longer sent. The conflict just recorded is then the last in the list.
        const Note note = device.create(QString::fromUtf8(c.reason));
        const QString operation = device.queued(note.id).front().id();
        backend.queueAnswer("POST", kPush,
                            StandInAnswer::json(200, pushAnswer({}, {conflictJson(operation, note.id, QString::fromUtf8(c.reason), c.code)})));
        EXPECT_EQ(runCoro(device.sync->sync()).conflicts, 1);
        const auto conflicts = runCoro(device.store->conflicts(std::nullopt));
        EXPECT_EQ(conflicts.back().reason, c.stored) << c.reason;
        EXPECT_EQ(conflicts.back().operationId, operation);
    }
}

// The acknowledgement takes only the note that was pushed, of the account that pushed
// it; anything else is an invalid answer and the row waits for the next run.
TEST_F(NoteSync, PushAnswersAboutAnotherNoteAreInvalid)
{
    const Note note = device.create(QStringLiteral("mine"));
    const QString operation = device.queued(note.id).front().id();
    // One answer has the wrong note id under the right owner, the other the right id under the
    // wrong owner, so each check is tested by itself.
    Note otherNote = serverNote(QStringLiteral("other"), 1, QStringLiteral("x"), QStringLiteral("user-1"));
    Note otherOwner = serverNote(note.id, 1, QStringLiteral("x"), QStringLiteral("user-2"));
    const QByteArray answers[] = {
        pushAnswer({otherNote.toJson()}, {}),
        pushAnswer({otherOwner.toJson()}, {}),
        pushAnswer({}, {}),
        pushAnswer({}, {conflictJson(operation, QStringLiteral("other"), QStringLiteral("not_found"))}),
        pushAnswer({}, {conflictJson(QStringLiteral("other-op"), note.id, QStringLiteral("not_found"))}),
        pushAnswer({}, {conflictJson(operation, QStringLiteral("other"), QStringLiteral("conflict"),
                                     QStringLiteral("purge_in_progress"))}),
    };
    for (const QByteArray &answer : answers) {
        // All six answers are HTTP 200 and parse, so the refusal comes from comparing their
        // content with the pushed change. The purge answer is checked as well: its code does not
        // excuse a wrong note id.
        backend.queueAnswer("POST", kPush, StandInAnswer::json(200, answer));
        EXPECT_EQ(syncFailure(device.sync->sync()), SyncError::invalidResponse()) << answer.constData();
        EXPECT_FALSE(runCoro(device.store->note(QStringLiteral("other"))));
        EXPECT_EQ(runCoro(device.store->note(note.id))->plainText, QStringLiteral("mine"));
        ASSERT_EQ(device.queued(note.id).size(), 1u);
        EXPECT_FALSE(device.inFlight(operation));
        EXPECT_TRUE(runCoro(device.store->conflicts(std::nullopt)).empty());
    }
    EXPECT_EQ(runCoro(device.sync->sync()).pushed, 1);
}

TEST_F(NoteSync, RefusalsOfThePullAndThePush)
{
    backend.queueAnswer("GET", kPull,
                        StandInAnswer::json(423, R"({"error":"account_suspended","message":"Suspended for review."})"));
    const SyncError restricted = syncFailure(device.sync->sync());
    EXPECT_EQ(restricted.kind(), SyncError::Kind::accountRestricted);
    EXPECT_EQ(restricted.errorDescription(), QStringLiteral("Suspended for review."));

    backend.queueAnswer("GET", kPull, StandInAnswer::json(500, R"({"error":"boom"})"));
    // A 500 on the pull becomes serverRejected, while the same status on the push below comes out
    // as the client's APIClientError, which is why that case has its own try block.
    EXPECT_EQ(syncFailure(device.sync->sync()), SyncError::serverRejected(500));

    backend.queueAnswer("GET", kPull, StandInAnswer::json(200, "not json"));
    EXPECT_EQ(syncFailure(device.sync->sync()), SyncError::invalidResponse());

    (void)device.create(QStringLiteral("x"));
    backend.queueAnswer("POST", kPush, StandInAnswer::json(500, R"({"error":"boom"})"));
    try {
        runCoro(device.sync->sync());
        ADD_FAILURE() << "no error";
    } catch (const APIClientError &error) {
        EXPECT_EQ(error.statusCode(), 500);
    }
    backend.queueAnswer("POST", kPush, StandInAnswer::json(401, R"({"error":"session_revoked"})"));
    // A revoked session counts as an account restriction too. The run after it pushes the row,
    // which neither refusal removed.
    EXPECT_EQ(syncFailure(device.sync->sync()).kind(), SyncError::Kind::accountRestricted);
    EXPECT_EQ(runCoro(device.sync->sync()).pushed, 1);
}

TEST_F(NoteSync, ABackwardsCursorIsRefusedWithNothingApplied)
{
    runCoro(device.store->setPullCursor(QStringLiteral("10"), kScope));
    const Note incoming = serverNote(QStringLiteral("incoming"), 1, QStringLiteral("x"), QStringLiteral("user-1"));
    const QJsonObject change{{QStringLiteral("cursor"), QStringLiteral("9")},
                             {QStringLiteral("operationId"), QStringLiteral("op")},
                             {QStringLiteral("note"), incoming.toJson()}};
    backend.queueAnswer("GET", kPull,
                        StandInAnswer::json(200, json(QJsonObject{{QStringLiteral("changes"), QJsonArray{change}},
                                                                  {QStringLiteral("nextCursor"), QStringLiteral("9")}})));
    try {
        runCoro(device.sync->sync());
        ADD_FAILURE() << "no error";
    } catch (const NoteStoreError &error) {
        // Cursors are ordered as numbers here: compared as text, "9" would come after "10" and the
        // page would pass. The refusal comes from the store, hence a NoteStoreError and not a
        // SyncError.
        EXPECT_EQ(error.text(), QStringLiteral("The pull cursor moved backwards from 10 to 9"));
    }
    EXPECT_EQ(requestsTo(backend, kPull).front().query(), QByteArray("cursor=10&limit=100"));
    // The change and the cursor go together: the page is refused as a whole, leaving no note and
    // the cursor at 10.
    EXPECT_FALSE(runCoro(device.store->note(incoming.id)));
    EXPECT_EQ(runCoro(device.store->pullCursor(kScope)), QStringLiteral("10"));

    // A page that repeats the cursor it was asked for with changes in it.
    backend.queueAnswer("GET", kPull,
                        StandInAnswer::json(200, json(QJsonObject{{QStringLiteral("changes"), QJsonArray{change}},
                                                                  {QStringLiteral("nextCursor"), QStringLiteral("10")}})));
    // With a change in the page, repeating 10 would make the next request ask for the same page
    // again, without end.
    EXPECT_EQ(syncFailure(device.sync->sync()), SyncError::cursorDidNotAdvance());
    EXPECT_FALSE(runCoro(device.store->note(incoming.id)));

    // An empty page that repeats it is fine.
    backend.queueAnswer("GET", kPull,
                        StandInAnswer::json(200, json(QJsonObject{{QStringLiteral("changes"), QJsonArray{}},
                                                                  {QStringLiteral("nextCursor"), QStringLiteral("10")}})));
    EXPECT_EQ(runCoro(device.sync->sync()), (NoteSyncResult{0, 0, 0}));
}

TEST_F(NoteSync, ASecondRunWhileOneRunsIsRefused)
{
    (void)device.create(QStringLiteral("slow"));
    // The push gets its normal answer; the pull is held for 400 ms, which keeps the first run
    // going while the other two are tried.
    backend.queueAnswer("GET", kPull, [] {
        StandInAnswer answer = StandInAnswer::json(200, R"({"changes":[],"nextCursor":""})");
        answer.delay = std::chrono::milliseconds(400);
        return answer;
    }());
    // The task starts running before anything waits for it, so the calls below already find a run
    // under way.
    QCoro::Task<NoteSyncResult> first = device.sync->sync();
    EXPECT_EQ(syncFailure(device.sync->sync()), SyncError::alreadyRunning());
    EXPECT_EQ(syncFailure(device.sync->pullOnly()), SyncError::alreadyRunning());
    // Pushed 1 but pulled 0, because the queued empty page replaces the one that would have
    // brought the change back.
    EXPECT_EQ(runCoro(std::move(first)), (NoteSyncResult{1, 0, 0}));
    EXPECT_NO_THROW(runCoro(device.sync->sync()));
}

TEST_F(NoteSync, ATokenChangeDuringARunEndsIt)
{
    const Note note = device.create(QStringLiteral("mine"));
    const QString operation = device.queued(note.id).front().id();
    // An answer without content would end the run in invalidResponse. Which error comes out
    // therefore tells whether the run read the answer or was stopped by the token change first.
    StandInAnswer slow = StandInAnswer::json(200, pushAnswer({}, {}));
    slow.delay = std::chrono::milliseconds(300);

    // The same token again changes nothing: the run goes on to read the (empty) answer.
    backend.queueAnswer("POST", kPush, slow);
    QCoro::Task<NoteSyncResult> unaffected = device.sync->sync();
    // Waiting for the request to arrive places setAuth inside the 300 ms in which the answer is
    // outstanding.
    ASSERT_TRUE(waitUntil([&] { return !requestsTo(backend, kPush).isEmpty(); }));
    runCoro(device.sync->setAuth(token));
    EXPECT_EQ(syncFailure(std::move(unaffected)), SyncError::invalidResponse());

    // Another token while the push is on the wire.
    backend.clearRequests();
    backend.queueAnswer("POST", kPush, slow);
    // The user is the same and only the token differs, and that alone ends the run: the comparison
    // is by token, not by scope.
    const QString other = accessToken(QStringLiteral("user-1"), QStringLiteral("refreshed"));
    backend.acceptToken(QStringLiteral("user-1"), other);
    QCoro::Task<NoteSyncResult> running = device.sync->sync();
    ASSERT_TRUE(waitUntil([&] { return !requestsTo(backend, kPush).isEmpty(); }));
    EXPECT_TRUE(device.inFlight(operation));
    runCoro(device.sync->setAuth(other));
    EXPECT_EQ(syncFailure(std::move(running)), SyncError::accountChanged());
    ASSERT_EQ(device.queued(note.id).size(), 1u);
    // The run ended without using the push's answer, so the row stays and its mark is cleared for
    // the next run.
    EXPECT_FALSE(device.inFlight(operation));

    // The next run starts cleanly under the new token.
    backend.clearRequests();
    EXPECT_EQ(runCoro(device.sync->sync()).pushed, 1);
    EXPECT_EQ(requestsTo(backend, kPush).front().header("Authorization"), QByteArray("Bearer ") + other.toLatin1());
}

// Each of the three ways out of a conflict ends with both devices holding the same
// notes and nothing of either edit lost.
TEST(NoteSyncResolution, ConflictsResolveThreeWays)
{
    for (const NoteConflictResolution resolution : allCases<NoteConflictResolution>()) {
        SCOPED_TRACE(rawValue(resolution).toStdString());
        StandInBackend backend;
        const QString token = accessToken(QStringLiteral("user-1"));
        backend.acceptToken(QStringLiteral("user-1"), token);
        Device laptop(backend, token, QStringLiteral("user-1"));
        Device phone(backend, token, QStringLiteral("user-1"));

        const Note shared = laptop.create(QStringLiteral("v1"));
        runCoro(laptop.sync->sync());
        runCoro(phone.sync->sync());
        laptop.edit(shared.id, QStringLiteral("laptop"));
        phone.edit(shared.id, QStringLiteral("phone"));
        runCoro(laptop.sync->sync());
        EXPECT_EQ(runCoro(phone.sync->sync()).conflicts, 1);

        const NoteConflictSnapshot conflict = runCoro(phone.store->conflicts(std::nullopt)).front();
        const Note result = runCoro(phone.store->resolveConflict(conflict.id, resolution));
        // The phone goes first so that its resolution reaches the server before the laptop pulls.
        // In the other order the laptop would still lack it when the maps are compared.
        runCoro(phone.sync->sync());
        runCoro(laptop.sync->sync());
        EXPECT_TRUE(runCoro(phone.store->conflicts(std::nullopt)).empty());
        EXPECT_EQ(runCoro(phone.store->pendingMutationCount()), 0);

        std::map<QString, QString> onPhone;
        std::map<QString, QString> onLaptop;
        for (const Note &note : runCoro(phone.store->notes()))
            onPhone[note.id] = note.plainText;
        for (const Note &note : runCoro(laptop.store->notes()))
            onLaptop[note.id] = note.plainText;
        EXPECT_EQ(onPhone, onLaptop);
        switch (resolution) {
        case NoteConflictResolution::keepLocal:
            EXPECT_EQ(onLaptop, (std::map<QString, QString>{{shared.id, QStringLiteral("phone")}}));
            break;
        case NoteConflictResolution::keepRemote:
            EXPECT_EQ(onLaptop, (std::map<QString, QString>{{shared.id, QStringLiteral("laptop")}}));
            break;
        // The shared note takes the server's text and the local edit moves to a new note, whose id
        // is that of the returned result.
        case NoteConflictResolution::saveCopy:
            EXPECT_EQ(onLaptop, (std::map<QString, QString>{{shared.id, QStringLiteral("laptop")},
                                                            {result.id, QStringLiteral("phone")}}));
            break;
        }
    }
}

} // namespace
