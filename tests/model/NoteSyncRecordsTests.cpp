/*
 * Checks the decoding of the answers to note sync pushes and pulls, the conflicts inside them and
 * the note history entries. The tests splice two shared note texts, one valid and one broken, into
 * larger JSON texts and parse the result. A push answer, a pull page or a history list fails as a
 * whole when one part is bad, so no partly decoded list is returned. Conflicts keep reason and
 * code as text, and localReason turns the pair into an enum value or nullopt.
 */
#include "foundation/JsonCoding.h"
#include "model/NoteSyncPullResponse.h"
#include "model/NoteSyncPushResponse.h"
#include "model/RemoteNoteHistoryEntry.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Takes a QByteArray because many inputs are joined from literals and the shared note texts.
QJsonValue parse(const QByteArray &json)
{
    return Json::parse(json);
}

// A valid note as the API writes it, and one whose document is broken.
const QByteArray kNote = R"({"id":"n1","ownerId":"u1","courseSpaceId":"cs","notebookId":"nb","title":"T",
    "document":{"schema":"voxtide.note","version":1,"blocks":[]},"plainText":"","revision":2,
    "createdAt":"2025-03-01T09:30:00Z","updatedAt":"2025-03-01T09:31:00Z"})";
// Apart from the id, only the block differs from the valid note, so a failure comes from the
// document and must pass up through whatever contains the note.
const QByteArray kBadNote = R"({"id":"n2","ownerId":"u1","courseSpaceId":"cs","notebookId":"nb","title":"T",
    "document":{"schema":"voxtide.note","version":1,"blocks":[{"id":"b","type":"table"}]},"plainText":"",
    "revision":2,"createdAt":"2025-03-01T09:30:00Z","updatedAt":"2025-03-01T09:31:00Z"})";

TEST(NoteConflictReason, RawValuesRoundTripExactly)
{
    for (const NoteConflictReason reason : allCases<NoteConflictReason>())
        EXPECT_EQ(Json::toEnum<NoteConflictReason>(QJsonValue(rawValue(reason)), "reason"), reason);
    EXPECT_EQ(allCases<NoteConflictReason>().size(), 7u);
    EXPECT_EQ(fromRawValue<NoteConflictReason>(u"container_tombstoned"), NoteConflictReason::containerTombstoned);
    // A purge in progress is deliberately outside the enum; localReason reports it as nullopt
    // instead.
    EXPECT_EQ(fromRawValue<NoteConflictReason>(u"purge_in_progress"), std::nullopt);
    EXPECT_EQ(fromRawValue<NoteConflictReason>(u"revisionMismatch"), std::nullopt);
}

TEST(NoteSyncPushResponse, EmptyAnswerDecodesWithoutCursor)
{
    const NoteSyncPushResponse response = NoteSyncPushResponse::fromJson(parse(R"({"applied":[],"conflicts":[]})"));
    EXPECT_TRUE(response.applied.empty());
    EXPECT_TRUE(response.conflicts.empty());
    // The cursor is optional in a push answer, unlike nextCursor in a pull page.
    EXPECT_FALSE(response.cursor);
}

TEST(NoteSyncPushResponse, FullAnswerRoundTrips)
{
    // The conflict carries an extra key to show that unlisted keys do not fail decoding.
    const NoteSyncPushResponse response = NoteSyncPushResponse::fromJson(
        parse("{\"applied\":[" + kNote + "],\"cursor\":\"c9\",\"conflicts\":[{\"operationId\":\"op\",\"noteId\":\"n1\","
              "\"current\":" + kNote + ",\"reason\":\"revision_mismatch\",\"code\":\"note_trashed\",\"extra\":1}]}"));
    ASSERT_EQ(response.applied.size(), 1u);
    EXPECT_EQ(response.applied.front().revision, 2);
    ASSERT_EQ(response.conflicts.size(), 1u);
    EXPECT_EQ(response.conflicts.front().current, response.applied.front());
    EXPECT_EQ(response.cursor, QStringLiteral("c9"));
    // Compares decoded answers, not JSON texts, so the ignored extra key plays no part.
    EXPECT_EQ(NoteSyncPushResponse::fromJson(Json::parse(Json::serialize(response.toJson()))), response);
}

TEST(NoteSyncPushResponse, OneBadPartFailsTheWholeAnswer)
{
    // A conflict needs a text reason, and its optional parts may be missing but not mistyped. Both
    // lists are required, and null does not stand for an empty one. In the row with two notes, the
    // valid first note does not save the answer.
    const QByteArray bad[] = {
        R"({"applied":[],"conflicts":[{"noteId":"n1"}]})",
        R"({"applied":[],"conflicts":[{"reason":5}]})",
        R"({"applied":[],"conflicts":[{"reason":null}]})",
        R"({"applied":[],"conflicts":[{"reason":"not_found","code":7}]})",
        R"({"applied":[],"conflicts":[{"reason":"not_found","current":"n1"}]})",
        R"({"applied":[],"conflicts":[{"reason":"not_found"}, 3]})",
        "{\"applied\":[" + kNote + "," + kBadNote + "],\"conflicts\":[]}",
        R"({"applied":[],"conflicts":[],"cursor":1})",
        R"({"applied":null,"conflicts":[]})",
        R"({"applied":[]})",
        R"({"conflicts":[]})",
    };
    for (const QByteArray &json : bad) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_THROW((void)NoteSyncPushResponse::fromJson(parse(json)), DecodingError);
    }
}

TEST(RemoteNoteSyncConflict, AbsentPartsAreLeftOut)
{
    const RemoteNoteSyncConflict conflict =
        RemoteNoteSyncConflict::fromJson(parse(R"({"current":null,"reason":"not_found"})"));
    EXPECT_FALSE(conflict.current);
    EXPECT_FALSE(conflict.code);
    EXPECT_FALSE(conflict.operationId);
    // A null current note counts as absent, and parts that are not set are omitted on writing, so
    // only the reason remains.
    EXPECT_EQ(conflict.toJson(), parse(R"({"reason":"not_found"})").toObject());
}

TEST(RemoteNoteSyncConflict, LocalReasonReadsCodeBeforeReason)
{
    // Gives the two texts of a conflict and the reason expected from them.
    struct Case
    {
        std::optional<QString> code;
        QString reason;
        std::optional<NoteConflictReason> expected; // nullopt: purge in progress, keep queued
    };
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    // A recognised code wins over the reason: container_trashed beats validation_error. An
    // unrecognised or empty code falls back to the reason, and an unrecognised reason becomes
    // validationError. The purge text is special: as the code, or as the reason with no code, it
    // gives nullopt, but as the reason behind the unknown code something_new it gives
    // validationError.
    const Case cases[] = {
        {std::nullopt, s("revision_mismatch"), NoteConflictReason::revisionMismatch},
        {std::nullopt, s("purge_in_progress"), std::nullopt},
        {s("purge_in_progress"), s("revision_mismatch"), std::nullopt},
        {s("container_trashed"), s("validation_error"), NoteConflictReason::containerTrashed},
        {s("something_new"), s("not_found"), NoteConflictReason::notFound},
        {s("something_new"), s("also_new"), NoteConflictReason::validationError},
        {s("something_new"), s("purge_in_progress"), NoteConflictReason::validationError},
        {std::nullopt, s("Revision_Mismatch"), NoteConflictReason::validationError},
        {std::nullopt, QString(), NoteConflictReason::validationError},
        {s(""), s("note_trashed"), NoteConflictReason::noteTrashed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.value_or(s("<none>")).toStdString() + " / " + c.reason.toStdString());
        RemoteNoteSyncConflict conflict;
        conflict.code = c.code;
        conflict.reason = c.reason;
        EXPECT_EQ(conflict.localReason(), c.expected);
    }
}

TEST(NoteSyncPullResponse, PagesNeedANextCursorAndFailAsAWhole)
{
    const NoteSyncPullResponse empty = NoteSyncPullResponse::fromJson(parse(R"({"changes":[],"nextCursor":"c1"})"));
    EXPECT_TRUE(empty.changes.empty());
    EXPECT_EQ(empty.nextCursor, QStringLiteral("c1"));

    const QByteArray change = "{\"cursor\":\"c2\",\"operationId\":\"op\",\"note\":" + kNote + "}";
    // The same change appears twice and both copies must be kept; decoding does not merge
    // duplicates.
    const NoteSyncPullResponse page = NoteSyncPullResponse::fromJson(
        parse("{\"changes\":[" + change + "," + change + "],\"nextCursor\":\"c3\"}"));
    ASSERT_EQ(page.changes.size(), 2u);
    EXPECT_EQ(page.changes.front(),
              (NoteSyncPullChange{QStringLiteral("c2"), QStringLiteral("op"), Note::fromJson(parse(kNote))}));
    EXPECT_EQ(NoteSyncPullResponse::fromJson(page.toJson()), page);

    // The next cursor must be a text, so missing, null and numeric ones all fail. Each change also
    // needs its own cursor and a valid note, and the row with the broken note follows a valid
    // change to show that the page is not cut short.
    const QByteArray bad[] = {
        R"({"changes":[]})",
        R"({"changes":[],"nextCursor":null})",
        R"({"changes":[],"nextCursor":3})",
        R"({"nextCursor":"c"})",
        "{\"changes\":[" + change + ",{\"cursor\":\"c\",\"operationId\":\"op\",\"note\":" + kBadNote
            + "}],\"nextCursor\":\"c\"}",
        "{\"changes\":[{\"operationId\":\"op\",\"note\":" + kNote + "}],\"nextCursor\":\"c\"}",
        R"({"changes":[{"cursor":"c","operationId":"op"}],"nextCursor":"c"})",
    };
    for (const QByteArray &json : bad) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_THROW((void)NoteSyncPullResponse::fromJson(parse(json)), DecodingError);
    }
}

TEST(RemoteNoteHistoryEntry, DecodesStrictlyWithISODates)
{
    // Uses an offset of +01:00 to check that the zone is applied: 10:00 there is 09:00 in UTC, the
    // value expected below.
    const QByteArray entry =
        "{\"revision\":4,\"note\":" + kNote + ",\"origin\":\"restore\",\"recordedAt\":\"2025-03-02T10:00:00+01:00\"}";
    const std::vector<RemoteNoteHistoryEntry> entries =
        RemoteNoteHistoryEntry::listFromJson(parse("[" + entry + "]"));
    ASSERT_EQ(entries.size(), 1u);
    const RemoteNoteHistoryEntry &e = entries.front();
    EXPECT_EQ(e.revision, 4);
    EXPECT_EQ(e.origin, QStringLiteral("restore"));
    EXPECT_FALSE(e.operationId);
    EXPECT_EQ(e.recordedAt, QDateTime(QDate(2025, 3, 2), QTime(9, 0), QTimeZone::utc()));
    EXPECT_EQ(RemoteNoteHistoryEntry::fromJson(e.toJson()), e);
    // An operation id that is not set is left out on writing, not written as null.
    EXPECT_FALSE(e.toJson().contains(QLatin1StringView("operationId")));

    // Each row breaks one part: a text revision, fractional seconds, a missing origin, a missing
    // date, a broken note and a numeric operation id. The last shows that the optional member is
    // still type-checked.
    const QByteArray bad[] = {
        "{\"revision\":\"4\",\"note\":" + kNote + ",\"origin\":\"o\",\"recordedAt\":\"2025-03-02T10:00:00Z\"}",
        "{\"revision\":4,\"note\":" + kNote + ",\"origin\":\"o\",\"recordedAt\":\"2025-03-02T10:00:00.5Z\"}",
        "{\"revision\":4,\"note\":" + kNote + ",\"recordedAt\":\"2025-03-02T10:00:00Z\"}",
        "{\"revision\":4,\"note\":" + kNote + ",\"origin\":\"o\"}",
        "{\"revision\":4,\"note\":" + kBadNote + ",\"origin\":\"o\",\"recordedAt\":\"2025-03-02T10:00:00Z\"}",
        "{\"revision\":4,\"note\":" + kNote + ",\"origin\":\"o\",\"operationId\":1,\"recordedAt\":\"2025-03-02T10:00:00Z\"}",
    };
    for (const QByteArray &json : bad) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_THROW((void)RemoteNoteHistoryEntry::fromJson(parse(json)), DecodingError);
        // The valid entry comes first, so this fails only if the bad second entry rejects the
        // list.
        EXPECT_THROW((void)RemoteNoteHistoryEntry::listFromJson(parse("[" + entry + "," + json + "]")), DecodingError);
    }
    // A single entry outside an array is not accepted as a list of one.
    EXPECT_THROW((void)RemoteNoteHistoryEntry::listFromJson(parse(entry)), DecodingError);
}

} // namespace
