// The stand-in's note sync routes: what they refuse, on the raw wire.
#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "model/NoteMutation.h"
#include "model/NoteSyncPushResponse.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

class NoteSyncRoutes : public ::testing::Test
{
protected:
    NoteSyncRoutes() { backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1")); }

    // The header list replaces the default one, so {} means a request with no account.
    // Content-Type is added whenever there is a body and need not be passed.
    HttpOutcome send(QByteArray method, const QString &path, QByteArray body = {},
                     QList<std::pair<QByteArray, QByteArray>> headers = {{"Authorization", "Bearer tok-1"}})
    {
        QNetworkRequest request = requestFor(QUrl(backend.apiBaseURL().toString() + path));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        if (!body.isEmpty())
            request.setRawHeader("Content-Type", "application/json");
        return runCoro(exchange(manager.get(), request, std::move(method), std::move(body)));
    }

    static QByteArray pushBody(const NoteMutation &mutation)
    {
        return QJsonDocument(QJsonObject{{QStringLiteral("mutations"), QJsonArray{mutation.toJson()}}})
            .toJson(QJsonDocument::Compact);
    }

    // The operation id is derived from the note id, so "n2" gives "op-n2" and two creations of one
    // note share an operation. A base revision of 0 marks a new note; anything higher claims to
    // edit a revision the server already has. Without a destination the course space and notebook
    // stay unset in the patch.
    static NoteMutation creation(const QString &noteId, qint64 baseRevision, bool withDestination = true)
    {
        NotePatch patch;
        if (withDestination) {
            patch.courseSpaceId = QStringLiteral("cs-1");
            patch.notebookId = QStringLiteral("nb-1");
        }
        patch.title = QStringLiteral("Title");
        patch.document = RichTextDocument::withBlocks(RichTextDocument::emptyBlocks());
        return NoteMutation::partial(QStringLiteral("op-") + noteId, noteId, baseRevision, patch);
    }

    StandInBackend backend;
    std::unique_ptr<QNetworkAccessManager> manager = loopbackManager();
};

TEST_F(NoteSyncRoutes, PushChecksWhoAsksAndWhatTheyPush)
{
    EXPECT_EQ(send("POST", QStringLiteral("/v1/sync/push"), pushBody(creation(QStringLiteral("n1"), 0)), {}).status,
              401);
    // Naming a user without a token counts for no more than sending nothing.
    EXPECT_EQ(send("POST", QStringLiteral("/v1/sync/push"), pushBody(creation(QStringLiteral("n1"), 0)),
                   {{"x-user-id", "user-1"}})
                  .status,
              401);
    // The outer shape is right but the mutation holds only a note id. The next body is valid JSON
    // but an array where an object is needed.
    EXPECT_EQ(send("POST", QStringLiteral("/v1/sync/push"), R"({"mutations":[{"noteId":"n1"}]})").status, 400);
    EXPECT_EQ(send("POST", QStringLiteral("/v1/sync/push"), "[]").status, 400);

    struct Case
    {
        NoteMutation mutation;
        const char *reason;
    };
    const Case cases[] = {
        {creation(QStringLiteral("n2"), 3), "not_found"}, // an edit of a note the server never had
        {creation(QStringLiteral("n3"), 0, false), "destination_required"},
    };
    for (const Case &c : cases) {
        const HttpOutcome outcome = send("POST", QStringLiteral("/v1/sync/push"), pushBody(c.mutation));
        // A well-formed push answers 200 even when its mutation is turned down; the refusal is
        // reported as a conflict in the body.
        ASSERT_EQ(outcome.status, 200);
        const NoteSyncPushResponse answer =
            NoteSyncPushResponse::fromJson(QJsonDocument::fromJson(outcome.body).object());
        // Has to be an ASSERT, because front() on an empty list is undefined.
        ASSERT_EQ(answer.conflicts.size(), 1u) << c.reason;
        EXPECT_EQ(answer.conflicts.front().reason, QString::fromLatin1(c.reason));
        // The conflict names the operation it is about, which lets a client match it to the
        // mutation it sent.
        EXPECT_EQ(answer.conflicts.front().operationId, c.mutation.operationId);
    }
}

TEST_F(NoteSyncRoutes, PullLimitsAndCursorsAreChecked)
{
    // The empty query shows that leaving the limit out is refused too, with no default put in its
    // place.
    for (const char *query : {"", "?limit=0", "?limit=501", "?limit=ten"})
        EXPECT_EQ(send("GET", QStringLiteral("/v1/sync/pull") + QLatin1StringView(query)).status, 400) << query;
    // A cursor past the end of this account's feed was never handed out.
    EXPECT_EQ(send("GET", QStringLiteral("/v1/sync/pull?cursor=bm90ZS1mZWVkOjk&limit=5")).status, 400);
    // The same limit without a cursor is accepted, so the refusal above was down to the cursor.
    const HttpOutcome empty = send("GET", QStringLiteral("/v1/sync/pull?limit=5"));
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(empty.body).object().value(QStringLiteral("changes")).toArray().size(), 0);
}

TEST_F(NoteSyncRoutes, RestoresAndRevisionsOfNotesThatCannotHaveThem)
{
    // Leaves n1 as a live note that was never trashed, while n9 is never pushed. The answers below
    // depend on that difference.
    ASSERT_EQ(send("POST", QStringLiteral("/v1/sync/push"), pushBody(creation(QStringLiteral("n1"), 0))).status, 200);

    EXPECT_EQ(send("POST", QStringLiteral("/v1/notes/n1/restore"), "{}").body, R"({"error":"not_trashed"})");
    EXPECT_EQ(send("POST", QStringLiteral("/v1/notes/n9/restore"), "{}").status, 404);
    // The body names a notebook without a course space and is refused as a bad request, before the
    // note's state comes into the answer.
    EXPECT_EQ(send("POST", QStringLiteral("/v1/notes/n1/restore"), R"({"notebookId":"nb-2"})").status, 400);
    // Revision 7 is a valid number that this note never reached, so it is reported as not found.
    // Revision 0, below, cannot be a revision at all and is a bad request.
    EXPECT_EQ(send("POST", QStringLiteral("/v1/notes/n1/restore-revision"), R"({"revision":7})").body,
              R"({"error":"revision_not_found"})");
    EXPECT_EQ(send("POST", QStringLiteral("/v1/notes/n1/restore-revision"), R"({"revision":0})").status, 400);
    EXPECT_EQ(send("GET", QStringLiteral("/v1/notes/n9/revisions")).status, 404);
    // The limit is a valid one here, so the 400 comes from the cursor.
    EXPECT_EQ(send("GET", QStringLiteral("/v1/notes/n1/revisions?limit=1&cursor=Zm9yZ2Vk")).status, 400);
}

} // namespace
