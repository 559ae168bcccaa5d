/*
 * Checks how a recording and the reply to its deletion are read from JSON, written back and judged
 * for purging. Two builders give a minimal and a full JSON object, and a helper swaps one key at a
 * time, so a decoding case differs from a good record in a single place. The altered object goes
 * through fromJson and is compared with an expected value or a DecodingError. Two policies are
 * kept apart: a bad title, category, keyword list or title enumeration is dropped, while the other
 * keys tested with bad values fail the whole record.
 */
#include "foundation/JsonCoding.h"
#include "model/RemoteRecording.h"
#include "model/RemoteRecordingDeleteResult.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using L = QLatin1StringView;

// The smallest object that still decodes. Tests that need the optional fields unset start from it,
// so a new required key has to be added here as well, or they would all throw.
QJsonObject requiredOnly()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("rec-1")},
        {QStringLiteral("createdAt"), QStringLiteral("2025-03-01T09:30:00Z")},
        {QStringLiteral("durationMs"), 3'600'000},
        {QStringLiteral("status"), QStringLiteral("ended")},
        {QStringLiteral("hasAudio"), true},
    };
}

// Adds the optional keys to the required ones. The round-trip test compares toJson() with this
// object, so the values must be in the exact form the encoder writes, such as dates in whole
// seconds ending in Z.
QJsonObject fullRecordingJson()
{
    QJsonObject object = requiredOnly();
    const std::pair<const char *, QJsonValue> rest[] = {
        {"sourceLanguage", QStringLiteral("xx-YY")},
        {"targetLanguages", QJsonArray{QStringLiteral("zh-CN"), QStringLiteral("tlh")}},
        {"inputKind", QStringLiteral("systemAudio")},
        {"subject", QStringLiteral("astro-physics")},
        {"glossarySnapshotVersion", QStringLiteral("2025-02-01.1")},
        {"courseSpaceId", QStringLiteral("cs-1")},
        {"notebookId", QStringLiteral("nb-1")},
        {"updatedAt", QStringLiteral("2025-03-02T10:00:00Z")},
        {"trashedAt", QStringLiteral("2025-03-03T10:00:00Z")},
        {"purgeAfter", QStringLiteral("2025-04-02T10:00:00Z")},
        {"trashGroupId", QStringLiteral("tg-1")},
        {"trashGroupState", QStringLiteral("trashed")},
        {"purgeInProgress", false},
        {"expiresAt", QStringLiteral("2025-05-01T00:00:00Z")},
        {"title", QStringLiteral("Enzymes")},
        {"titleSource", QStringLiteral("ai")},
        {"category", QStringLiteral("Biology")},
        {"keywords", QJsonArray{QStringLiteral("enzyme"), QStringLiteral("kinetics")}},
        {"titleStatus", QStringLiteral("done")},
    };
    for (const auto &[key, value] : rest)
        object.insert(QString::fromLatin1(key), value);
    return object;
}

// Takes the object by value, so the caller's copy stays as it was and calls can be nested to
// change several keys. An Undefined value removes the key, while Null is stored as an explicit
// null; the tests rely on that difference to tell a missing key from a null one.
QJsonObject with(QJsonObject object, const char *key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(QString::fromLatin1(key));
    else
        object.insert(QString::fromLatin1(key), value);
    return object;
}

TEST(RemoteRecording, ReadsEveryFieldAndWritesThemBack)
{
    const RemoteRecording recording = RemoteRecording::fromJson(fullRecordingJson());
    EXPECT_EQ(recording.durationMs, 3'600'000);
    EXPECT_EQ(recording.sourceLanguage, QStringLiteral("xx-YY"));
    EXPECT_EQ(recording.targetLanguages, (QStringList{QStringLiteral("zh-CN"), QStringLiteral("tlh")}));
    EXPECT_EQ(recording.subject, QStringLiteral("astro-physics"));
    EXPECT_EQ(recording.purgeInProgress, false);
    EXPECT_EQ(recording.titleSource, RecordingTitleSource::ai);
    EXPECT_EQ(recording.titleStatus, RecordingTitleStatus::done);
    EXPECT_EQ(recording.keywords, (QStringList{QStringLiteral("enzyme"), QStringLiteral("kinetics")}));
    // Comparing whole objects catches a key that is lost, added or renamed on writing, including
    // those without a check of their own above. Key order plays no part in QJsonObject equality.
    EXPECT_EQ(recording.toJson(), fullRecordingJson());
    EXPECT_EQ(RemoteRecording::fromJson(recording.toJson()), recording);

    const RemoteRecording bare = RemoteRecording::fromJson(requiredOnly());
    EXPECT_EQ(bare.targetLanguages, std::nullopt);
    EXPECT_TRUE(bare.keywords.isEmpty());
    // An absent targetLanguages stays absent, but keywords is a plain list that cannot tell absent
    // from empty, so a record read without it is written with an empty array.
    EXPECT_EQ(bare.toJson(), with(requiredOnly(), "keywords", QJsonArray{}));
}

TEST(RemoteRecording, TitleEnumerationsRoundTripThroughTheirRawValues)
{
    // Looping over allCases brings a newly listed enumerator under test without a change here.
    // Reading and writing are checked separately, so two errors that cancel each other out would
    // still show.
    for (const RecordingTitleSource source : allCases<RecordingTitleSource>()) {
        const RemoteRecording r = RemoteRecording::fromJson(with(requiredOnly(), "titleSource", rawValue(source)));
        EXPECT_EQ(r.titleSource, source);
        EXPECT_EQ(r.toJson().value(L("titleSource")), QJsonValue(rawValue(source)));
    }
    for (const RecordingTitleStatus status : allCases<RecordingTitleStatus>()) {
        const RemoteRecording r = RemoteRecording::fromJson(with(requiredOnly(), "titleStatus", rawValue(status)));
        EXPECT_EQ(r.titleStatus, status);
        EXPECT_EQ(r.toJson().value(L("titleStatus")), QJsonValue(rawValue(status)));
    }
}

TEST(RemoteRecording, BadTitleFieldsAreDroppedAndNeverFailTheRecord)
{
    // One character past the limit, the shortest text that has to be refused; the limit itself is
    // tried at the end of this test.
    const QString tooLong(RemoteRecording::maximumTitleLength + 1, u'w');
    // Raw values match by exact case: "ai" is read in the full record, while "AI" is dropped. A
    // keyword list stands or falls as a whole, so enzyme, 3, kinetics gives an empty list and not
    // the two good words.
    const struct
    {
        const char *key;
        QJsonValue value;
    } cases[] = {
        {"title", 42},
        {"title", QJsonArray{QStringLiteral("t")}},
        {"title", tooLong},
        {"category", false},
        {"category", tooLong},
        {"titleSource", QStringLiteral("AI")},
        {"titleSource", QStringLiteral("machine")},
        {"titleSource", 1},
        {"titleStatus", QStringLiteral("Done")},
        {"titleStatus", QStringLiteral("running")},
        {"titleStatus", QJsonObject{}},
        {"keywords", QJsonArray{QStringLiteral("enzyme"), 3, QStringLiteral("kinetics")}},
        {"keywords", QJsonArray{QStringLiteral("enzyme"), tooLong}},
        {"keywords", QStringLiteral("enzyme")},
        {"keywords", QJsonValue(QJsonValue::Null)},
        {"keywords", QJsonValue(QJsonValue::Undefined)},
    };
    // Starts from the full record, so that a bad field which also disturbed a neighbour would show
    // up as a difference.
    const RemoteRecording intact = RemoteRecording::fromJson(fullRecordingJson());
    for (const auto &c : cases) {
        const RemoteRecording r = RemoteRecording::fromJson(with(fullRecordingJson(), c.key, c.value));
        RemoteRecording expected = intact;
        const QLatin1StringView key(c.key);
        // Only the field named by the row is cleared in the expected record. The last branch takes
        // whatever is left, which is keywords in this table; a row with a new key needs its own
        // branch.
        if (key == L("title"))
            expected.title.reset();
        else if (key == L("category"))
            expected.category.reset();
        else if (key == L("titleSource"))
            expected.titleSource.reset();
        else if (key == L("titleStatus"))
            expected.titleStatus.reset();
        else
            expected.keywords.clear();
        // The value is wrapped in an array to serialize it whatever its type, and cut to 80 bytes
        // because the overlong texts would flood the message. The temporary byte array lives until
        // the statement ends, so constData() stays valid while it is streamed.
        EXPECT_EQ(r, expected) << c.key << ' ' << Json::serialize(QJsonArray{c.value}).left(80).constData();
    }

    // The longest a title may be still reads.
    const QString longest(RemoteRecording::maximumTitleLength, u'w');
    const RemoteRecording kept = RemoteRecording::fromJson(with(
        with(with(fullRecordingJson(), "title", longest), "category", longest), "keywords", QJsonArray{longest}));
    EXPECT_EQ(kept.title, longest);
    EXPECT_EQ(kept.category, longest);
    EXPECT_EQ(kept.keywords, QStringList{longest});
}

// Outside the title fields a wrong type is an error, even for an optional key. A targetLanguages
// list with one number in it throws, where a keywords list with the same flaw would just be
// emptied.
TEST(RemoteRecording, RequiredAndOptionalKeysAreStrict)
{
    // Dates must have a time and whole seconds: both "2025-03-01T09:30:00.500Z" and "2025-05-01"
    // are refused, and so is a numeric timestamp. Numbers and booleans are not converted from
    // strings, and 1.5 is not rounded to an integer.
    const struct
    {
        const char *key;
        QJsonValue value;
    } failing[] = {
        {"id", QJsonValue(QJsonValue::Undefined)},
        {"createdAt", QJsonValue(QJsonValue::Null)},
        {"createdAt", QStringLiteral("2025-03-01T09:30:00.500Z")},
        {"durationMs", QStringLiteral("3600000")},
        {"durationMs", 1.5},
        {"status", QJsonValue(QJsonValue::Undefined)},
        {"hasAudio", QStringLiteral("true")},
        {"sourceLanguage", 7},
        {"targetLanguages", QJsonArray{QStringLiteral("en"), 7}},
        {"targetLanguages", QStringLiteral("en")},
        {"updatedAt", QStringLiteral("yesterday")},
        {"trashedAt", 1'700'000'000},
        {"purgeInProgress", QStringLiteral("false")},
        {"trashGroupState", 2},
        {"expiresAt", QStringLiteral("2025-05-01")},
    };
    for (const auto &c : failing)
        EXPECT_THROW((void)RemoteRecording::fromJson(with(fullRecordingJson(), c.key, c.value)), DecodingError) << c.key;

    // A null in an optional key reads as unset, and the key is then left out on writing, so a null
    // does not survive a round trip.
    for (const char *key : {"trashedAt", "targetLanguages", "purgeInProgress", "courseSpaceId"}) {
        const QJsonObject written = RemoteRecording::fromJson(with(fullRecordingJson(), key, QJsonValue::Null)).toJson();
        EXPECT_FALSE(written.contains(QString::fromLatin1(key))) << key;
    }
    // The root must be an object; an array is refused even when its one element is a valid record.
    EXPECT_THROW((void)RemoteRecording::fromJson(QJsonArray{requiredOnly()}), DecodingError);
}

// With purgeAfter set, the deadline is the earlier of the two dates: the 10th and the 3rd give the
// 3rd, the 10th and the 20th give the 10th. Without purgeAfter there is no deadline, even if
// expiresAt is set.
TEST(RemoteRecording, PurgeDeadlineIsTheEarlierDateOnceTrashed)
{
    const QDateTime third(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC);
    const QDateTime tenth(QDate(2025, 3, 10), QTime(0, 0), Qt::UTC);
    const QDateTime twentieth(QDate(2025, 3, 20), QTime(0, 0), Qt::UTC);
    const struct
    {
        std::optional<QDateTime> purgeAfter;
        std::optional<QDateTime> expiresAt;
        std::optional<QDateTime> deadline;
    } cases[] = {
        {tenth, third, third},
        {tenth, twentieth, tenth},
        {tenth, tenth, tenth},
        {tenth, std::nullopt, tenth},
        {std::nullopt, third, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // The minimal record has no trashedAt, so these rows also show that purgeAfter alone is
        // enough to produce a deadline.
        RemoteRecording r = RemoteRecording::fromJson(requiredOnly());
        r.purgeAfter = c.purgeAfter;
        r.expiresAt = c.expiresAt;
        EXPECT_EQ(r.purgeDeadline(), c.deadline);
    }
}

// Either signal is enough, and a false flag does not overrule a group state of "purging". The
// state is compared by exact case, so "Purging" does not count.
TEST(RemoteRecording, IsPurgingFromEitherSignal)
{
    const struct
    {
        std::optional<bool> purgeInProgress;
        std::optional<QString> state;
        bool purging;
    } cases[] = {
        {true, std::nullopt, true},
        {true, QStringLiteral("trashed"), true},
        {false, QStringLiteral("purging"), true},
        {std::nullopt, QStringLiteral("purging"), true},
        {false, QStringLiteral("Purging"), false},
        {std::nullopt, QStringLiteral("trashed"), false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto &c : cases) {
        RemoteRecording r = RemoteRecording::fromJson(requiredOnly());
        r.purgeInProgress = c.purgeInProgress;
        r.trashGroupState = c.state;
        EXPECT_EQ(r.isPurging(), c.purging) << c.state.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(RemoteRecordingDeleteResult, OnlyDeletedIsRequired)
{
    const RemoteRecordingDeleteResult minimal =
        RemoteRecordingDeleteResult::fromJson(QJsonObject{{QStringLiteral("deleted"), true}});
    // The aggregate is filled by position, so reordering or adding members in the struct means
    // revisiting this list and the one in the outcome test.
    EXPECT_EQ(minimal, (RemoteRecordingDeleteResult{true, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                    std::nullopt}));

    const RemoteRecordingDeleteResult full = RemoteRecordingDeleteResult::fromJson(QJsonObject{
        {QStringLiteral("deleted"), true},
        {QStringLiteral("trashed"), true},
        {QStringLiteral("recordingId"), QStringLiteral("rec-1")},
        {QStringLiteral("trashedAt"), QStringLiteral("2025-03-03T10:00:00Z")},
        {QStringLiteral("purgeAfter"), QStringLiteral("2025-04-02T10:00:00+02:00")},
        {QStringLiteral("linkedNotesUnlinked"), 2},
    });
    EXPECT_EQ(full.trashed, true);
    // The input says 10:00 at an offset of +02:00, which is 08:00 UTC. QDateTime equality compares
    // the instant, so the offset has to be applied and not dropped.
    EXPECT_EQ(full.purgeAfter, QDateTime(QDate(2025, 4, 2), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(full.linkedNotesUnlinked, 2);

    // The first row is an empty object, so it fails for lack of "deleted". In the last three that
    // key is good and an optional one has the wrong type or an unreadable date, which fails the
    // result too.
    const QJsonObject failing[] = {
        {},
        {{QStringLiteral("deleted"), QJsonValue::Null}},
        {{QStringLiteral("deleted"), QStringLiteral("true")}},
        {{QStringLiteral("deleted"), true}, {QStringLiteral("trashed"), 1}},
        {{QStringLiteral("deleted"), true}, {QStringLiteral("linkedNotesUnlinked"), QStringLiteral("2")}},
        {{QStringLiteral("deleted"), true}, {QStringLiteral("trashedAt"), QStringLiteral("soon")}},
    };
    for (const QJsonObject &object : failing)
        EXPECT_THROW((void)RemoteRecordingDeleteResult::fromJson(object), DecodingError)
            << Json::serialize(object).constData();
    EXPECT_THROW((void)RemoteRecordingDeleteResult::fromJson(QJsonValue(true)), DecodingError);
}

// The stored result is part of equality for the trashed kind alone; the other kinds compare equal
// by kind.
TEST(RecordingDeleteOutcome, EqualityComparesTheResultOnlyWhenTrashed)
{
    const RemoteRecordingDeleteResult a{true, true, QStringLiteral("rec-1"), std::nullopt, std::nullopt, std::nullopt};
    RemoteRecordingDeleteResult b = a;
    // One differing optional field is enough to make two trashed outcomes unequal.
    b.linkedNotesUnlinked = 1;
    EXPECT_EQ(RecordingDeleteOutcome::trashed(a), RecordingDeleteOutcome::trashed(a));
    EXPECT_NE(RecordingDeleteOutcome::trashed(a), RecordingDeleteOutcome::trashed(b));
    EXPECT_NE(RecordingDeleteOutcome::trashed(a), RecordingDeleteOutcome::permanentlyDeleted());
    EXPECT_NE(RecordingDeleteOutcome::permanentlyDeleted(), RecordingDeleteOutcome::purgeInProgress());
    // Built by hand with a result that has no meaning for this kind, to show that such a leftover
    // is ignored in the comparison.
    EXPECT_EQ(RecordingDeleteOutcome::purgeInProgress(),
              (RecordingDeleteOutcome{RecordingDeleteOutcome::Kind::purgeInProgress, a}));
}

} // namespace
