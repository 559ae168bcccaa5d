/*
 * Checks the store's value types on their own, without an engine or database: error texts and
 * equality, the raw names of enum values, and records written to JSON and read back. The expected
 * strings are spelled out, so renaming a case shows up here even where a round trip alone would
 * still succeed. Decoding is strict: an unknown name yields no value, and a conflict record that
 * needs the name then throws.
 */
#include "foundation/JsonCoding.h"
#include "notestore/NoteConflictResolution.h"
#include "notestore/NoteConflictSnapshot.h"
#include "notestore/NoteRevisionSnapshot.h"
#include "notestore/NoteStoreError.h"
#include "notestore/PendingNoteMutation.h"
#include "notestore/PulledNoteChange.h"
#include "NoteStoreTestSupport.h"

using namespace NoteStoreTest;

namespace {

// The text is checked both as QString and through what(), which have to agree. An empty detail
// still leaves the colon and the space after it.
TEST(NoteStoreError, EveryCaseHasItsText)
{
    const std::pair<NoteStoreError, const char *> cases[] = {
        {NoteStoreError::conflict(serverNote(QStringLiteral("n"), 5)), "The note changed before this edit could be saved."},
        {NoteStoreError::invalidDatabase(QString()), "The local note database failed: "},
        {NoteStoreError::invalidDatabase(QStringLiteral("disk I/O error")), "The local note database failed: disk I/O error"},
        {NoteStoreError::conflictNotFound(QStringLiteral("abc")), "The note conflict abc no longer exists."},
        {NoteStoreError::conflictChanged(QStringLiteral("n1")),
         "The note n1 changed after this conflict was created. Review the latest draft before resolving it."},
        {NoteStoreError::remoteVersionRequired(), "This conflict does not include a server version."},
    };
    for (const auto &[error, text] : cases) {
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(text));
        EXPECT_STREQ(error.what(), text);
    }
}

// The unequal pairs include the same case with revision 5 against 6 in the carried note, and the
// same string "a" under two cases. Two errors without payload are equal by their case.
TEST(NoteStoreError, EqualityComparesCaseAndPayload)
{
    const Note five = serverNote(QStringLiteral("n"), 5);
    EXPECT_EQ(NoteStoreError::conflict(five), NoteStoreError::conflict(five));
    EXPECT_NE(NoteStoreError::conflict(five), NoteStoreError::conflict(serverNote(QStringLiteral("n"), 6)));
    EXPECT_NE(NoteStoreError::conflictNotFound(QStringLiteral("a")), NoteStoreError::conflictChanged(QStringLiteral("a")));
    EXPECT_EQ(NoteStoreError::remoteVersionRequired(), NoteStoreError::remoteVersionRequired());
    EXPECT_NE(NoteStoreError::remoteVersionRequired(), NoteStoreError::invalidDatabase(QString()));
}

TEST(NoteConflictReason, DestinationReasons)
{
    int needing = 0;
    // Counting over every case makes a newly added reason that needs a destination fail the 3
    // below, so it cannot slip in unnoticed.
    for (const NoteConflictReason reason : allCases<NoteConflictReason>())
        needing += needsDestination(reason) ? 1 : 0;
    EXPECT_EQ(needing, 3);
    EXPECT_TRUE(needsDestination(*fromRawValue<NoteConflictReason>(u"container_tombstoned")));
    EXPECT_FALSE(needsDestination(*fromRawValue<NoteConflictReason>(u"note_trashed")));
    EXPECT_EQ(fromRawValue<NoteConflictReason>(u""), std::nullopt);
    // The hash equals that of the raw name under the same seed.
    EXPECT_EQ(qHash(NoteConflictReason::notFound, 7), qHash(QStringLiteral("not_found"), 7));
}

TEST(NoteConflictResolution, RawValuesAreTheCaseNames)
{
    EXPECT_EQ(fromRawValue<NoteConflictResolution>(u"saveCopy"), NoteConflictResolution::saveCopy);
    EXPECT_EQ(fromRawValue<NoteConflictResolution>(u"keepLocal"), NoteConflictResolution::keepLocal);
    // Raw names must match exactly: snake case, lower case, a shortened name and a leading capital
    // all give no value.
    for (const char16_t *name : {u"save_copy", u"keeplocal", u"local", u"KeepRemote"})
        EXPECT_EQ(fromRawValue<NoteConflictResolution>(name), std::nullopt);
    EXPECT_EQ(qHash(NoteConflictResolution::keepRemote, 3), qHash(QStringLiteral("keepRemote"), 3));
}

// Every record survives both date forms, and absent optionals leave their keys out.
TEST(NoteStoreRecords, JsonRoundTrips)
{
    const Note note = serverNote(QStringLiteral("n1"), 4);
    const NoteConflictSnapshot withRemote{QStringLiteral("c"), QStringLiteral("op"), QStringLiteral("n1"), note, note,
                                          NoteConflictReason::containerTrashed, at(10)};
    // The same conflict without a server note, for the path where the optional is absent.
    NoteConflictSnapshot withoutRemote = withRemote;
    withoutRemote.remote.reset();
    EXPECT_NE(withRemote, withoutRemote);

    const NoteRevisionSnapshot revision{42, note, QStringLiteral("remote"), std::nullopt, at(11)};
    const PulledNoteChange change{std::nullopt, QStringLiteral("op"), note};
    const PendingNoteMutation pending{7, NoteMutation::snapshot(QStringLiteral("op"), QStringLiteral("n1"), 3, note),
                                      at(12)};

    for (const DateCoding coding : {DateCoding::iso8601, DateCoding::referenceSeconds}) {
        const auto again = [coding](const auto &record) {
            // The record goes through serialized text, not just a QJsonObject, so its values must
            // survive printing and parsing. The parameter is a const reference, hence the decay
            // before the static fromJson can be named.
            return std::decay_t<decltype(record)>::fromJson(Json::parse(Json::serialize(record.toJson(coding))), coding);
        };
        EXPECT_EQ(again(withRemote), withRemote);
        EXPECT_EQ(again(withoutRemote), withoutRemote);
        EXPECT_EQ(again(revision), revision);
        EXPECT_EQ(again(change), change);
        EXPECT_EQ(again(pending), pending);
    }
    EXPECT_FALSE(revision.toJson().contains(QLatin1StringView("operationId")));
    EXPECT_FALSE(withoutRemote.toJson().contains(QLatin1StringView("remote")));
    EXPECT_FALSE(change.toJson().contains(QLatin1StringView("cursor")));
    EXPECT_EQ(withRemote.toJson().value(QLatin1StringView("reason")).toString(), QStringLiteral("container_trashed"));
}

TEST(NoteStoreRecords, ConflictWithAnUnknownReasonDoesNotDecode)
{
    QJsonObject object = NoteConflictSnapshot{QStringLiteral("c"), QStringLiteral("op"), QStringLiteral("n1"),
                                              serverNote(QStringLiteral("n1"), 1), std::nullopt,
                                              NoteConflictReason::notFound, at(10)}
                             .toJson();
    // insert replaces the existing reason. Neither an unknown reason nor a missing one falls back
    // to a default; both make decoding throw.
    object.insert(QLatin1StringView("reason"), QStringLiteral("purge_in_progress"));
    EXPECT_THROW((void)NoteConflictSnapshot::fromJson(object), DecodingError);
    object.remove(QLatin1StringView("reason"));
    EXPECT_THROW((void)NoteConflictSnapshot::fromJson(object), DecodingError);
}

} // namespace
