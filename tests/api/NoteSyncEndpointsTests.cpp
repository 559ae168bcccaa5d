// Note sync and the note endpoints against the stand-in.
#include "StandInClientFixture.h"

#include "standin/StandInState.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {

// The fixed UTC instant keeps serialized dates independent of the machine's time zone. The push
// test relies on it: 09:30:00 plus 60 seconds must appear on the wire as 09:31:00Z.
const QDateTime march1 = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);

// Derives the paragraph id and text from the arguments, so drafts with different ids do not share
// a block id: "n1" titled "Week 1" gets block "n1-p" reading "Week 1 body". Leaving out the
// recording id gives a note that belongs to no recording.
Note draft(const QString &id, const QString &title, std::optional<QString> recordingId = std::nullopt)
{
    RichBlock paragraph;
    paragraph.id = id + QStringLiteral("-p");
    paragraph.children = {RichInline::textRun(title + QStringLiteral(" body"))};
    return Note::make(id, QStringLiteral("user-1"), QStringLiteral("cs-1"), QStringLiteral("nb-1"),
                      std::move(recordingId), std::nullopt, title, RichTextDocument::withBlocks({paragraph}), 0,
                      march1, march1);
}

// The mutation's note id is read from the note itself, so the two cannot disagree. Pass 0 as the
// base revision for a note the server does not hold yet, and for an edit the revision the edit
// started from.
NoteMutation snapshot(const QString &operation, const Note &note, qint64 baseRevision)
{
    return NoteMutation::snapshot(operation, note.id, baseRevision, note);
}

// The helpers stand for the two halves of a sync: pushApplied changes the server and hands back
// its copy, whose revision is the base for the next edit, and pullAll reads the resulting feed.
// Tests that inspect backend.requests() must remember that helper calls are recorded there too.
class NoteSyncEndpoints : public StandInClientTest
{
protected:
    // Pushes one mutation and returns the note as applied.
    Note pushApplied(const SessionAPIClient &c, const NoteMutation &mutation)
    {
        const NoteSyncPushResponse answer = runCoro(c.pushNoteMutations({mutation}));
        EXPECT_TRUE(answer.conflicts.empty());
        // These checks are EXPECT because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns a Note.
        EXPECT_EQ(answer.applied.size(), 1u);
        // Calling front() on an empty vector is undefined, so after a failed expectation the
        // caller gets a default Note and the test goes on to report its other failures.
        return answer.applied.empty() ? Note{} : answer.applied.front();
    }

    // Every change of the feed from `cursor` on, walking pages of `limit`.
    std::vector<NoteSyncPullChange> pullAll(const SessionAPIClient &c, int limit)
    {
        std::vector<NoteSyncPullChange> changes;
        std::optional<QString> cursor;
        // The bound turns a cursor that never advances into a test failure instead of a hang. The
        // closing empty page counts too, so a limit of 2 leaves room for 49 full pages, or 98
        // changes.
        for (int page = 0; page < 50; ++page) {
            const NoteSyncPullResponse answer = runCoro(c.pullNoteChanges(cursor, limit));
            // An empty page is the end signal, since nextCursor is present even there. A short
            // page does not stop the walk: five changes at a limit of 2 arrive as pages of 2, 2
            // and 1, followed by an empty one.
            if (answer.changes.empty())
                return changes;
            changes.insert(changes.end(), answer.changes.begin(), answer.changes.end());
            cursor = answer.nextCursor;
        }
        ADD_FAILURE() << "the feed never ended";
        return changes;
    }
};

TEST_F(NoteSyncEndpoints, APullReturnsChangesMadeThroughAnotherSessionOfTheSameAccount)
{
    // Two tokens for one account give two separate sessions, so whatever the phone sees must have
    // come through the server and not from state shared by the clients.
    const QString laptopToken = backend.acceptToken(QStringLiteral("user-1"));
    const QString phoneToken = backend.acceptToken(QStringLiteral("user-1"));
    const SessionAPIClient laptop = client(laptopToken);
    const SessionAPIClient phone = client(phoneToken);

    const Note created =
        pushApplied(laptop, snapshot(QStringLiteral("op-1"), draft(QStringLiteral("n1"), QStringLiteral("Week 1")), 0));
    // The copy is taken from the server's answer, not from the draft, so it carries the revision
    // that the next push names as its base.
    Note edited = created;
    edited.title = QStringLiteral("Week 1, revised");
    pushApplied(laptop, snapshot(QStringLiteral("op-2"), edited, created.revision));

    const std::vector<NoteSyncPullChange> changes = pullAll(phone, 100);
    // This has to be an ASSERT, because the lines below index into the vector.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].operationId, QStringLiteral("op-1"));
    EXPECT_EQ(changes[1].operationId, QStringLiteral("op-2"));
    EXPECT_EQ(changes[1].note.title, QStringLiteral("Week 1, revised"));
    // The creation made revision 1 and the edit based on it made revision 2.
    EXPECT_EQ(changes[1].note.revision, 2);
    EXPECT_EQ(changes[1].note.ownerId, QStringLiteral("user-1"));

    // Another account sees none of it.
    const SessionAPIClient stranger = client(backend.acceptToken(QStringLiteral("user-2")), QStringLiteral("user-2"));
    EXPECT_TRUE(runCoro(stranger.pullNoteChanges(std::nullopt, 100)).changes.empty());
}

TEST_F(NoteSyncEndpoints, AStaleBaseRevisionComesBackAsAConflictWithTheServersCopy)
{
    const Note created =
        pushApplied(client(), snapshot(QStringLiteral("op-1"), draft(QStringLiteral("n1"), QStringLiteral("Mine")), 0));
    Note theirs = created;
    theirs.title = QStringLiteral("Theirs");
    // This push moves the note from revision 1 to 2, which is what makes the later push based on
    // revision 1 stale.
    const Note server = pushApplied(client(), snapshot(QStringLiteral("op-2"), theirs, created.revision));

    // Copying from created, not from server, reproduces a device that has not heard of the other
    // edit: its base is still revision 1.
    Note mine = created;
    mine.title = QStringLiteral("Mine, edited offline");
    const NoteSyncPushResponse answer =
        runCoro(client().pushNoteMutations({snapshot(QStringLiteral("op-3"), mine, created.revision)}));

    EXPECT_TRUE(answer.applied.empty());
    ASSERT_EQ(answer.conflicts.size(), 1u);
    // The reference points into answer, which therefore has to outlive it.
    const RemoteNoteSyncConflict &conflict = answer.conflicts.front();
    EXPECT_EQ(conflict.operationId, QStringLiteral("op-3"));
    EXPECT_EQ(conflict.noteId, QStringLiteral("n1"));
    EXPECT_EQ(conflict.localReason(), NoteConflictReason::revisionMismatch);
    ASSERT_TRUE(conflict.current.has_value());
    // The whole note is compared, so a conflict that carried the right title but lost another
    // compared field would still fail.
    EXPECT_EQ(*conflict.current, server);
    EXPECT_EQ(conflict.current->title, QStringLiteral("Theirs"));

    // A push repeated after a lost answer is not applied twice.
    const NoteSyncPushResponse repeated =
        runCoro(client().pushNoteMutations({snapshot(QStringLiteral("op-2"), theirs, created.revision)}));
    // The repeat names revision 1 as its base although the note is now at 2, so judged by revision
    // alone it would be a conflict. The known operation id "op-2" is what gets it answered as
    // applied, with the revision unchanged.
    ASSERT_EQ(repeated.applied.size(), 1u);
    EXPECT_EQ(repeated.applied.front().revision, server.revision);
}

TEST_F(NoteSyncEndpoints, APushSendsEveryMutationInOrderInOneRequest)
{
    Note first = draft(QStringLiteral("n1"), QStringLiteral("One"));
    // One minute after march1, so that the trash date differs from the other dates of the note and
    // can be found in the raw body below.
    first.trashedAt = march1.addSecs(60);
    NotePatch rename;
    rename.title = QStringLiteral("Two");
    // One whole-note mutation and one patch, so both forms pass through the same request.
    const std::vector<NoteMutation> mutations{
        snapshot(QStringLiteral("op-1"), first, 0),
        NoteMutation::partial(QStringLiteral("op-2"), QStringLiteral("n2"), 4, rename),
    };
    // The canned answer takes the place of real processing. That lets the patch name note "n2" at
    // revision 4 although no push created it, and keeps the test on what is sent.
    backend.queueAnswer("POST", apiPath("v1/sync/push"),
                        StandInAnswer::json(200, R"({"applied":[],"conflicts":[],"cursor":"c9"})"));

    const NoteSyncPushResponse answer = runCoro(client().pushNoteMutations(mutations));

    EXPECT_EQ(answer.cursor, QStringLiteral("c9"));
    ASSERT_EQ(backend.requests().size(), 1);
    const RecordedRequest request = backend.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, apiPath("v1/sync/push"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-1"));
    // Array order counts in this comparison while the order of keys inside an object does not, so
    // swapped mutations would fail.
    EXPECT_EQ(jsonObject(request.body),
              (QJsonObject{{QStringLiteral("mutations"), QJsonArray{mutations[0].toJson(DateCoding::iso8601),
                                                                    mutations[1].toJson(DateCoding::iso8601)}}}));
    // The comparison above encodes both sides with the same toJson, so it could not notice a wrong
    // date format. Looking for the literal text pins the format: whole seconds and a trailing Z.
    EXPECT_TRUE(request.body.contains(R"("trashedAt":"2025-03-01T09:31:00Z")"));
}

TEST_F(NoteSyncEndpoints, PullQueriesPutTheCursorFirst)
{
    struct Case
    {
        std::optional<QString> cursor;
        int limit;
        QByteArray query;
    };
    // The third case holds an engaged optional with an empty string, which differs from no cursor
    // at all: it is sent as "cursor=". The last case needs escaping because a bare "+" in a query
    // is commonly read as a space. The limits 1 and 500 are the two ends of the accepted range.
    const Case cases[] = {
        {std::nullopt, 100, "limit=100"},
        {QStringLiteral("abc"), 100, "cursor=abc&limit=100"},
        {QString(), 1, "cursor=&limit=1"},
        {QStringLiteral("a+b/c=="), 500, "cursor=a%2Bb%2Fc%3D%3D&limit=500"},
    };
    for (const Case &c : cases) {
        // Each pass uses up one canned answer, so it is queued anew inside the loop.
        backend.queueAnswer("GET", apiPath("v1/sync/pull"),
                            StandInAnswer::json(200, R"({"changes":[],"nextCursor":"z"})"));
        EXPECT_EQ(runCoro(client().pullNoteChanges(c.cursor, c.limit)).nextCursor, QStringLiteral("z"));
        const RecordedRequest request = backend.requests().last();
        // The raw target is compared, not a parsed query, because both parameter order and the
        // exact escapes are under test.
        EXPECT_EQ(request.target, apiPath("v1/sync/pull?") + c.query);
        EXPECT_EQ(request.method, "GET");
        EXPECT_FALSE(request.header("Content-Type").has_value());
    }

    // The cases above left requests behind. Without clearing them the final check could not show
    // that the refused limits sent nothing.
    backend.clearRequests();
    // Values just outside the range of 1 to 500, and a negative one. The client reports them as an
    // invalid response, the same kind as an undecodable answer.
    for (const int limit : {0, 501, -1})
        EXPECT_EQ(failureOf(client().pullNoteChanges(std::nullopt, limit)).kind(),
                  APIClientError::Kind::invalidResponse);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(NoteSyncEndpoints, PullPagesWalkTheFeedByCursor)
{
    // Each note is created by its own push, so the feed order is fixed: n1 first and n5 last.
    for (int i = 1; i <= 5; ++i)
        pushApplied(client(), snapshot(QStringLiteral("op-%1").arg(i),
                                       draft(QStringLiteral("n%1").arg(i), QStringLiteral("T")), 0));

    const NoteSyncPullResponse first = runCoro(client().pullNoteChanges(std::nullopt, 2));
    ASSERT_EQ(first.changes.size(), 2u);
    // The page's cursor is that of its last change, so a reader may resume from any change it has
    // stored, not just from a page border.
    EXPECT_EQ(first.nextCursor, first.changes.back().cursor);
    const std::vector<NoteSyncPullChange> all = pullAll(client(), 2);
    ASSERT_EQ(all.size(), 5u);
    // The index starts at 0 and the ids at 1, so all[0] must be n1 and all[4] must be n5.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(all[std::size_t(i)].note.id, QStringLiteral("n%1").arg(i + 1));

    // At the end the cursor stays where it is; a cursor the server never gave is refused.
    const NoteSyncPullResponse end = runCoro(client().pullNoteChanges(all.back().cursor, 2));
    EXPECT_TRUE(end.changes.empty());
    // Because the cursor does not move at the end, a device can keep it and ask again later
    // without losing its place.
    EXPECT_EQ(end.nextCursor, all.back().cursor);
    EXPECT_EQ(failureOf(client().pullNoteChanges(QStringLiteral("forged"), 2)).statusCode(), 400);

    // A page without its next cursor does not decode.
    backend.queueAnswer("GET", apiPath("v1/sync/pull"), StandInAnswer::json(200, R"({"changes":[]})"));
    EXPECT_EQ(failureOf(client().pullNoteChanges(std::nullopt, 2)).kind(), APIClientError::Kind::invalidResponse);
}

TEST_F(NoteSyncEndpoints, ListingsWalkEveryPage)
{
    // Notes on one recording over three pages of the client's 100, and a few elsewhere.
    std::vector<NoteMutation> creations;
    // Counted while the notes are built, so the expected number follows the rule in the loop if
    // that rule changes.
    std::size_t linked = 0;
    for (int i = 0; i < 250; ++i) {
        // Seven indexes are multiples of 41 (0, 41, 82, 123, 164, 205 and 246), which leaves 243
        // notes on the recording. The strays are spread through the range, so a listing that
        // ignored the recording would return too many.
        const bool onRecording = i % 41 != 0;
        linked += onRecording ? 1 : 0;
        // The number is padded to three digits, so 7 becomes "n007" and the ids sort as text in
        // the order of their numbers.
        Note note = draft(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("T"),
                          onRecording ? std::optional(QStringLiteral("rec-1")) : std::nullopt);
        creations.push_back(snapshot(QStringLiteral("op-%1").arg(i), note, 0));
    }
    runCoro(client().pushNoteMutations(creations));
    // Drops the push from the record, so that the count below covers the listing's requests alone.
    backend.clearRequests();

    const std::vector<Note> notes = runCoro(client().listRecordingNotes(QStringLiteral("rec-1")));
    EXPECT_EQ(notes.size(), linked);
    // A set removes duplicates, so equal sizes show that no note was delivered twice across a page
    // border.
    QSet<QString> ids;
    for (const Note &note : notes)
        ids.insert(note.id);
    EXPECT_EQ(ids.size(), qsizetype(notes.size()));
    const QList<RecordedRequest> pages = backend.requests();
    // 243 notes at 100 a page come as 100, 100 and 43.
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].target, apiPath("v1/recordings/rec-1/notes?limit=100"));
    // Just the prefix is checked, because the cursor's text is the server's own affair.
    EXPECT_TRUE(pages[2].target.startsWith(apiPath("v1/recordings/rec-1/notes?limit=100&cursor=")));

    // A listing whose second page fails returns nothing.
    backend.queueAnswer("GET", apiPath("v1/notes/trash"),
                        StandInAnswer{200, {{"X-Next-Cursor", "p2"}}, "[]", {}, false});
    backend.queueAnswer("GET", apiPath("v1/notes/trash"), StandInAnswer::json(503, R"({"error":"busy"})"));
    // The first page is an empty array but names cursor "p2", so the client must go on to the
    // second request and meet the 503. The error keeps the status and the body text.
    EXPECT_EQ(failureOf(client().listTrashedNotes()),
              APIClientError::httpStatus(503, QStringLiteral(R"({"error":"busy"})")));
}

TEST_F(NoteSyncEndpoints, TrashRestoreRevisionsAndPurge)
{
    const Note created = pushApplied(
        client(), snapshot(QStringLiteral("op-1"), draft(QStringLiteral("n1"), QStringLiteral("First")), 0));
    Note renamed = created;
    renamed.title = QStringLiteral("Second");
    const Note second = pushApplied(client(), snapshot(QStringLiteral("op-2"), renamed, created.revision));
    Note trashed = second;
    // Trashing is an ordinary snapshot push with trashedAt set. It makes revision 3.
    trashed.trashedAt = march1;
    pushApplied(client(), snapshot(QStringLiteral("op-3"), trashed, second.revision));

    const std::vector<Note> trash = runCoro(client().listTrashedNotes());
    ASSERT_EQ(trash.size(), 1u);
    EXPECT_EQ(trash.front().id, QStringLiteral("n1"));

    // A notebook given without a course space is left out of the request, which is why the body
    // checked next is an empty object.
    const Note restored =
        runCoro(client().restoreNote(QStringLiteral("n1"), std::nullopt, QStringLiteral("nb-ignored")));
    // This and the next check must run before any other client call, since last() moves on with
    // every request.
    EXPECT_EQ(backend.requests().last().body, QByteArray("{}"));
    EXPECT_EQ(backend.requests().last().header("Content-Type"), QByteArray("application/json"));
    EXPECT_FALSE(restored.trashedAt.has_value());
    // Restoring is itself a change: create, rename, trash and restore make revisions 1 to 4.
    EXPECT_EQ(restored.revision, 4);
    EXPECT_TRUE(runCoro(client().listTrashedNotes()).empty());

    const std::vector<RemoteNoteHistoryEntry> revisions = runCoro(client().listNoteRevisions(QStringLiteral("n1")));
    ASSERT_EQ(revisions.size(), 4u);
    // The history is newest first, so front() is the restore and back() the creation.
    EXPECT_EQ(revisions.front().revision, 4);
    EXPECT_EQ(revisions.back().note.title, QStringLiteral("First"));
    EXPECT_EQ(revisions.back().operationId, QStringLiteral("op-1"));

    // Here the course space is given, so the notebook goes along with it and the note lands in
    // "nb-2" instead of its old "nb-1".
    const Note back =
        runCoro(client().restoreNoteRevision(QStringLiteral("n1"), 1, QStringLiteral("cs-1"), QStringLiteral("nb-2")));
    EXPECT_EQ(jsonObject(backend.requests().last().body),
              (QJsonObject{{QStringLiteral("revision"), 1},
                           {QStringLiteral("courseSpaceId"), QStringLiteral("cs-1")},
                           {QStringLiteral("notebookId"), QStringLiteral("nb-2")}}));
    EXPECT_EQ(back.title, QStringLiteral("First"));
    EXPECT_EQ(back.notebookId, QStringLiteral("nb-2"));
    // Going back to revision 1 does not rewind the counter. The old content is stored as new
    // revision 5, and later edits must name 5 as their base.
    EXPECT_EQ(back.revision, 5);

    runCoro(client().purgeNote(QStringLiteral("n1")));
    // Copied before pullAll sends requests of its own and changes what last() returns.
    const RecordedRequest purge = backend.requests().last();
    EXPECT_EQ(purge.method, "DELETE");
    EXPECT_EQ(purge.target, apiPath("v1/notes/n1/permanent"));
    EXPECT_EQ(purge.body, QByteArray("{}"));
    EXPECT_EQ(purge.header("Content-Type"), QByteArray("application/json"));

    // Other devices learn of the purge, and a late edit finds the note gone.
    const std::vector<NoteSyncPullChange> changes = pullAll(client(), 100);
    ASSERT_FALSE(changes.empty());
    // The purge reaches the feed as a last change whose note has deletedAt set; that mark is how a
    // device learns to drop its copy.
    EXPECT_TRUE(changes.back().note.deletedAt.has_value());
    // The base is the note's latest revision before the purge, so the refusal cannot be put down
    // to a stale revision.
    const NoteSyncPushResponse late =
        runCoro(client().pushNoteMutations({snapshot(QStringLiteral("op-9"), back, back.revision)}));
    ASSERT_EQ(late.conflicts.size(), 1u);
    EXPECT_EQ(late.conflicts.front().localReason(), NoteConflictReason::notFound);
}

TEST_F(NoteSyncEndpoints, PurgeNeedsASignedInAccount)
{
    // The guest can create a note, as pushApplied checks, so the refusal that follows concerns the
    // purge and not the guest's access as a whole.
    pushApplied(guestClient(),
                snapshot(QStringLiteral("op-1"), draft(QStringLiteral("n1"), QStringLiteral("Guest note")), 0));
    EXPECT_EQ(failureOf(guestClient().purgeNote(QStringLiteral("n1"))).statusCode(), 401);
    // A signed-in id in "x-user-id" without a token speaks for nobody.
    EXPECT_EQ(failureOf(client(std::nullopt).purgeNote(QStringLiteral("n1"))).statusCode(), 401);

    // A 204 without a body has to count as success; a thrown error here would fail the test.
    backend.queueAnswer("DELETE", apiPath("v1/notes/n2/permanent"), StandInAnswer::empty(204));
    runCoro(client().purgeNote(QStringLiteral("n2")));
}

TEST_F(NoteSyncEndpoints, RestoreArgumentsRefusedBeforeSending)
{
    // A named empty optional keeps "not given" apart from QString(), which is given but empty. The
    // first is accepted and the second refused.
    const std::optional<QString> none;
    EXPECT_EQ(failureOf(client().restoreNote(QStringLiteral("n1"), QString(), none)).kind(),
              APIClientError::Kind::invalidResponse);
    // A valid course space comes first, because without one the notebook would be left out and its
    // emptiness might not matter.
    EXPECT_EQ(failureOf(client().restoreNote(QStringLiteral("n1"), QStringLiteral("cs"), QString())).kind(),
              APIClientError::Kind::invalidResponse);
    // Revisions count from 1, so 0 names nothing that could be restored.
    EXPECT_EQ(failureOf(client().restoreNoteRevision(QStringLiteral("n1"), 0, none, none)).kind(),
              APIClientError::Kind::invalidResponse);
    EXPECT_EQ(failureOf(client().restoreNoteRevision(QStringLiteral("n1"), 1, QString(), none)).kind(),
              APIClientError::Kind::invalidResponse);
    EXPECT_EQ(failureOf(client().restoreNoteRevision(QStringLiteral("n1"), 1, QStringLiteral("cs"), QString())).kind(),
              APIClientError::Kind::invalidResponse);
    // A single check at the end covers the five refused calls, as none of them may leave a request
    // behind.
    EXPECT_TRUE(backend.requests().isEmpty());

    // Revision 1 is sent; a notebook without a course space leaves the body with the revision alone.
    const QByteArray path = apiPath("v1/notes/n1/restore-revision");
    // The answer has to decode as a complete note or the call would fail, so a draft is serialized
    // for it.
    backend.queueAnswer(
        "POST", path,
        StandInAnswer::json(200, Json::serialize(draft(QStringLiteral("n1"), QStringLiteral("T")).toJson())));
    runCoro(client().restoreNoteRevision(QStringLiteral("n1"), 1, none, QStringLiteral("nb-1")));
    EXPECT_EQ(jsonObject(backend.requests().last().body), (QJsonObject{{QStringLiteral("revision"), 1}}));

    // A restore answer that is not a note is an invalid response.
    backend.queueAnswer("POST", apiPath("v1/notes/n1/restore"), StandInAnswer::json(200, R"({"id":"n1"})"));
    // The body is valid JSON but holds nothing except an id, so it is the decoding of the note
    // that fails and not the parsing.
    EXPECT_EQ(failureOf(client().restoreNote(QStringLiteral("n1"), none, none)).kind(),
              APIClientError::Kind::invalidResponse);
}

} // namespace
