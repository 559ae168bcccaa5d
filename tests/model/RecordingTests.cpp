/*
 * Checks how a Recording is written to JSON and read back, and the rules for telling whether it is
 * being purged and who owns it. There are two ways to read an object: fromJson refuses a record
 * with a bad transcript segment, while fromMetadataJson skips such segments and can report how
 * many. On both paths a few members read as absent when they are bad, and other bad members throw
 * DecodingError. A minimal record from metadata() and a filled one from fullRecording() are the
 * usual starting points.
 */
#include "foundation/JsonCoding.h"
#include "model/Recording.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The same instant as the createdAt text in metadata(), so the two must change together. The dates
// in fullRecording() are counted from it.
const QDateTime created(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);

// A metadata object with the two required members and whatever else is given.
QJsonValue metadata(const char *members = "")
{
    // The object is left open here so that more members can be appended, and the brace is added at
    // the end. The members are raw JSON text without a leading comma: one is added only when
    // something follows, since a trailing comma is not valid JSON.
    QByteArray text = R"({"id":"r1","createdAt":"2025-03-01T09:30:00Z")";
    if (*members)
        text += QByteArray(",") + members;
    return Json::parse(text + "}");
}

// Gives a value to all 27 members that can be written, so the round trips cover them. A member
// added to the record needs a value here too, or its loss would go unnoticed.
Recording fullRecording()
{
    Recording r;
    r.id = QStringLiteral("rec-1");
    r.ownerId = QStringLiteral("guest:0f8e3c1a-6d2b-4c8e-9a51-2b7d4e6f8a90");
    r.createdAt = created;
    r.durationMs = 3'600'000;
    r.localFileName = QStringLiteral("rec-1.m4a");
    r.sourceLanguage = LanguageCode::english;
    r.targetLanguages = {LanguageCode::mandarin, LanguageCode::french};
    r.inputKind = AudioInputKind::system;
    r.subject = AcademicSubject::biologyChemistry;
    r.glossarySnapshotVersion = QStringLiteral("v3");
    r.glossarySelectedTermCount = 42;
    // The two segments share the id s1 and the same times, and the second is marked as a
    // translation by its target language. A segment id alone therefore does not single out one
    // segment.
    r.transcriptSegments = {
        TranscriptSegment{"s1", LanguageCode::english, "Good morning", 0, 1800, true, std::nullopt},
        TranscriptSegment{"s1", LanguageCode::mandarin, "早上好", 0, 1800, true, LanguageCode::mandarin},
    };
    r.transcriptSyncedAt = created.addSecs(4000);
    r.endedAt = created.addSecs(3600);
    r.courseSpaceId = QStringLiteral("cs");
    r.notebookId = QStringLiteral("nb");
    r.trashedAt = created.addDays(1);
    r.trashGroupId = QStringLiteral("tg");
    r.purgeAfter = created.addDays(31);
    r.trashGroupState = QStringLiteral("trashed");
    // A present false is not the same as an absent value: it is written out and must come back as
    // false.
    r.purgeInProgress = false;
    r.liveOutline = LiveOutline(QStringLiteral("rec-1"), LanguageCode::mandarin, 3, LiveOutlineSessionKind::lecture,
                                LiveOutlineTagMeaning::importance,
                                {LiveOutlinePoint{"p1", "Cells divide", LiveOutlineLevel::high, 0, {"s1"}, std::nullopt}},
                                {}, created.addSecs(60));
    r.title = QStringLiteral("Cell biology");
    r.titleSource = RecordingTitleSource::ai;
    r.category = QStringLiteral("Science");
    r.keywords = {QStringLiteral("mitosis"), QStringLiteral("cells")};
    r.titleStatus = RecordingTitleStatus::done;
    return r;
}

TEST(RecordingCoding, TwoMembersGiveEveryDefault)
{
    for (const Recording &r : {Recording::fromJson(metadata()), Recording::fromMetadataJson(metadata())}) {
        // The expected value is a default recording plus the two required members, so the defaults
        // of the type and of the reader must agree. The checks after it pin the default values
        // themselves, which this comparison alone would not do.
        Recording expected;
        expected.id = QStringLiteral("r1");
        expected.createdAt = created;
        EXPECT_EQ(r, expected);
        EXPECT_EQ(r.durationMs, 0);
        EXPECT_EQ(r.sourceLanguage, LanguageCode::english);
        EXPECT_EQ(r.inputKind, AudioInputKind::microphone);
        EXPECT_EQ(r.subject, AcademicSubject::general);
        EXPECT_FALSE(r.ownerId || r.liveOutline || r.title || r.titleSource || r.titleStatus || r.trashedAt
                     || r.purgeInProgress || r.glossarySelectedTermCount);
        EXPECT_TRUE(r.targetLanguages.empty() && r.transcriptSegments.empty() && r.keywords.isEmpty());

        const QJsonObject written = r.toJson();
        // Lists are written even when they are empty, and so are the members with a fixed default,
        // while empty optional members are left out. The keys are sorted here and say nothing
        // about the order in the metadata bytes.
        EXPECT_EQ(written.keys(), (QStringList{"createdAt", "durationMs", "id", "inputKind", "keywords",
                                               "sourceLanguage", "subject", "targetLanguages", "transcriptSegments"}));
        EXPECT_EQ(written.value("createdAt").toString(), QStringLiteral("2025-03-01T09:30:00Z"));
        EXPECT_EQ(written.value("sourceLanguage").toString(), QStringLiteral("en"));
        EXPECT_EQ(written.value("transcriptSegments"), QJsonArray());
    }
}

TEST(RecordingCoding, NullsReadAsAbsent)
{
    const Recording r = Recording::fromJson(metadata(R"("ownerId":null,"durationMs":null,"sourceLanguage":null,
        "targetLanguages":null,"inputKind":null,"subject":null,"transcriptSegments":null,"endedAt":null,
        "purgeInProgress":null,"liveOutline":null,"titleSource":null,"keywords":null,"glossarySelectedTermCount":null)"));
    // Null in a member that has a default gives the default, so a null sourceLanguage reads as
    // English and a null durationMs as 0.
    EXPECT_EQ(r, Recording::fromJson(metadata()));
}

TEST(RecordingCoding, FullRecordRoundTripsInBothDateForms)
{
    const Recording original = fullRecording();
    EXPECT_EQ(Recording::fromMetadata(original.toMetadata()), original);
    EXPECT_EQ(Recording::fromJson(original.toJson(DateCoding::referenceSeconds), DateCoding::referenceSeconds),
              original);

    const QJsonObject written = original.toJson();
    EXPECT_EQ(written.size(), 27);
    // The spellings are checked directly, because a round trip would also pass if writer and
    // reader agreed on a wrong one.
    EXPECT_EQ(written.value("targetLanguages"), (QJsonArray{"zh-CN", "fr"}));
    EXPECT_EQ(written.value("subject").toString(), QStringLiteral("biology-chemistry"));
    EXPECT_EQ(written.value("titleSource").toString(), QStringLiteral("ai"));
    EXPECT_EQ(written.value("titleStatus").toString(), QStringLiteral("done"));
    // The outline was updated 60 seconds after 09:30, and its nested date has the same ISO form as
    // the dates of the record.
    EXPECT_EQ(written.value("liveOutline").toObject().value("updatedAt").toString(),
              QStringLiteral("2025-03-01T09:31:00Z"));
}

TEST(RecordingCoding, MetadataFileMatchesTheRecordEncodingInTheDocumentedOrder)
{
    // Holds text that is easy to write wrongly as JSON: quotes, a backslash, a tab, a newline
    // inside an id, a control character, Arabic script and an emoji that takes two UTF-16 units.
    Recording awkward = Recording::fromJson(metadata());
    awkward.title = QStringLiteral("\"Quotes\", back\\slash, tab\t, 中文 and 😀");
    awkward.transcriptSegments = {TranscriptSegment{"s\n1", LanguageCode::arabic, "مرحبا\u0001", -5, 0, false, {}}};
    for (const Recording &r : {fullRecording(), Recording::fromJson(metadata()), awkward}) {
        const QByteArray bytes = r.toMetadata();
        // Qt's own parser reads the bytes, so an error shared by toMetadata and fromMetadata
        // cannot hide. If parsing fails, the document is not an object and the next check ends the
        // test.
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        ASSERT_TRUE(document.isObject()) << bytes.constData();
        EXPECT_EQ(document.object(), r.toJson());
        // This holds even for the id with a newline in it, because that newline is written as an
        // escape and not as a raw byte.
        EXPECT_FALSE(bytes.contains('\n')); // compact
    }

    // The members appear in the record's documented order.
    const QByteArray bytes = fullRecording().toMetadata();
    // QJsonObject sorts its keys, so the order can only be checked in the raw bytes. A new member
    // has to be entered here at its place, or its position goes unchecked.
    const char *const order[] = {"id", "ownerId", "createdAt", "durationMs", "localFileName", "sourceLanguage",
                                 "targetLanguages", "inputKind", "subject", "transcriptSegments",
                                 "transcriptSyncedAt", "endedAt", "glossarySnapshotVersion",
                                 "glossarySelectedTermCount", "courseSpaceId", "notebookId", "trashedAt",
                                 "trashGroupId", "purgeAfter", "trashGroupState", "purgeInProgress", "liveOutline",
                                 "title", "titleSource", "category", "keywords", "titleStatus"};
    // Position 0 is the lowest a key can have, so -1 lets the first one pass. A missing key gives
    // -1 as well, which is never greater than the previous position and so fails.
    qsizetype previous = -1;
    for (const char *key : order) {
        // The quotes and the colon make the match exact, so targetLanguage inside a segment is not
        // taken for targetLanguages.
        const qsizetype at = bytes.indexOf(QByteArray("\"") + key + "\":");
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
    EXPECT_TRUE(bytes.startsWith(R"({"id":"rec-1","ownerId":)"));
    // The members of a segment have a fixed order too, and Chinese text is written as it stands,
    // without escapes.
    EXPECT_TRUE(bytes.contains(
        R"({"id":"s1","language":"zh-CN","text":"早上好","startMs":0,"endMs":1800,"isFinal":true,"targetLanguage":"zh-CN"})"));
}

TEST(RecordingCoding, MetadataBytesMustBeAnObject)
{
    // The last entry is an object but has no createdAt, so the right outer shape alone is not
    // enough.
    for (const char *bytes : {"", "not json", "[]", R"("r1")", R"({"id":"r1"})"})
        EXPECT_THROW((void)Recording::fromMetadata(QByteArray(bytes)), DecodingError) << bytes;
}

// Members the record tolerates: a bad value reads as absent and the recording stays.
TEST(RecordingCoding, ToleratedMembersFallBack)
{
    // Matching is exact even here, so "Done" is dropped as unknown. The keywords are kept or
    // dropped as a whole: the 1 next to "a" costs the entire list. An outline without a valid
    // target language reads as absent.
    const char *const tolerated[] = {
        R"("titleSource":"robot")",      R"("titleSource":1)",         R"("titleStatus":3)",
        R"("titleStatus":"Done")",       R"("keywords":"mitosis")",    R"("keywords":["a",1])",
        R"("keywords":{"a":"b"})",       R"("liveOutline":{})",        R"("liveOutline":{"targetLanguage":"xx"})",
        R"("liveOutline":"outline")",    R"("somethingNew":{"x":1})",
    };
    const Recording plain = Recording::fromJson(metadata());
    for (const char *member : tolerated) {
        EXPECT_EQ(Recording::fromJson(metadata(member)), plain) << member;
        EXPECT_EQ(Recording::fromMetadataJson(metadata(member)), plain) << member;
    }

    // Good values must still get through. Without this part, a reader that ignored these members
    // altogether would pass the test.
    const Recording kept = Recording::fromJson(
        metadata(R"("keywords":["a","b"],"titleSource":"user","titleStatus":"pending",
                    "liveOutline":{"targetLanguage":"ko","points":[{"id":"p","text":"t"}]})"));
    EXPECT_EQ(kept.keywords, (QStringList{"a", "b"}));
    EXPECT_EQ(kept.titleSource, RecordingTitleSource::user);
    EXPECT_EQ(kept.titleStatus, RecordingTitleStatus::pending);
    ASSERT_TRUE(kept.liveOutline);
    EXPECT_EQ(kept.liveOutline->targetLanguage(), LanguageCode::korean);
}

// Everything else fails the whole recording, on either path.
TEST(RecordingCoding, OtherBadMembersFailTheRecording)
{
    // Written out in full, because metadata() supplies a valid id and createdAt and so cannot show
    // what happens when one of them is missing or wrong.
    const char *const failing[] = {
        R"({"createdAt":"2025-03-01T09:30:00Z"})",
        R"({"id":7,"createdAt":"2025-03-01T09:30:00Z"})",
        R"({"id":"r1"})",
        R"({"id":"r1","createdAt":null})",
        R"({"id":"r1","createdAt":"2025-03-01T09:30:00.123Z"})",
        R"({"id":"r1","createdAt":"2025-03-01 09:30:00"})",
        R"("r1")",
    };
    for (const char *json : failing) {
        EXPECT_THROW((void)Recording::fromJson(Json::parse(json)), DecodingError) << json;
        EXPECT_THROW((void)Recording::fromMetadataJson(Json::parse(json)), DecodingError) << json;
    }

    // The title is strict although titleSource and titleStatus are tolerated, so a bad title costs
    // the whole recording. An unknown code in targetLanguages also fails, unlike a bad entry in
    // the keywords. transcriptSegments must be an array on both paths; fromMetadataJson can skip
    // only bad elements inside one.
    const char *const failingMembers[] = {
        R"("title":5)",
        R"("durationMs":"100")",
        R"("durationMs":1.5)",
        R"("sourceLanguage":"zh")",
        R"("inputKind":"screen")",
        R"("subject":"Biology")",
        R"("ownerId":false)",
        R"("glossarySelectedTermCount":"3")",
        R"("purgeInProgress":"true")",
        R"("endedAt":"2025-03-01T10:30:00.5Z")",
        R"("trashedAt":12)",
        R"("targetLanguages":"fr")",
        R"("targetLanguages":["fr","xx"])",
        R"("transcriptSegments":{"id":"s"})",
        R"("category":[])",
    };
    for (const char *member : failingMembers) {
        EXPECT_THROW((void)Recording::fromJson(metadata(member)), DecodingError) << member;
        EXPECT_THROW((void)Recording::fromMetadataJson(metadata(member)), DecodingError) << member;
    }
}

TEST(RecordingCoding, OneBadSegmentFailsTheRecordOnlyOutsideTheMetadataFile)
{
    // Two of the four elements are bad: b has an unknown language code and "garbage" is not an
    // object. The good ones stand on either side, which shows that reading goes on after a bad
    // element and keeps the order.
    const QJsonValue value = metadata(R"("transcriptSegments":[
        {"id":"a","language":"en","text":"kept","startMs":0,"endMs":900,"isFinal":true},
        {"id":"b","language":"tlh","text":"lost","startMs":900,"endMs":1800,"isFinal":true},
        "garbage",
        {"id":"c","language":"en","text":"kept too","startMs":1800,"endMs":2700,"isFinal":false}])");

    EXPECT_THROW((void)Recording::fromJson(value), DecodingError);

    // Starts at a value that no count can have, so the check below also proves that the call wrote
    // to it.
    qsizetype skipped = -1;
    const Recording r = Recording::fromMetadataJson(value, &skipped);
    EXPECT_EQ(skipped, 2);
    // Ends the test on a wrong size, before the lines below index into the list.
    ASSERT_EQ(r.transcriptSegments.size(), 2u);
    EXPECT_EQ(r.transcriptSegments[0].id, QStringLiteral("a"));
    EXPECT_EQ(r.transcriptSegments[1].id, QStringLiteral("c"));

    EXPECT_NO_THROW((void)Recording::fromMetadataJson(value)); // the count is optional
    (void)Recording::fromMetadataJson(fullRecording().toJson(), &skipped);
    // The variable still held 2 from the earlier call, so 0 shows that the count is set afresh and
    // not added up.
    EXPECT_EQ(skipped, 0);
}

TEST(Recording, IsPurging)
{
    // Either sign is enough: a flag that is true, or a state that is exactly "purging". A flag of
    // false does not overrule the state, and the state is compared with case, so "Purging" does
    // not count.
    const std::tuple<std::optional<bool>, std::optional<QString>, bool> cases[] = {
        {std::nullopt, std::nullopt, false},
        {true, std::nullopt, true},
        {std::nullopt, QStringLiteral("purging"), true},
        {false, QStringLiteral("purging"), true},
        {false, QStringLiteral("Purging"), false},
        {false, QStringLiteral("trashed"), false},
    };
    for (const auto &[inProgress, state, expected] : cases) {
        Recording r;
        r.purgeInProgress = inProgress;
        r.trashGroupState = state;
        EXPECT_EQ(r.isPurging(), expected) << state.value_or("-").toStdString();
    }
}

TEST(Recording, Ownership)
{
    const QString guest = QStringLiteral("guest:0f8e3c1a-6d2b-4c8e-9a51-2b7d4e6f8a90");
    const std::optional<QString> none;
    struct Case
    {
        std::optional<QString> owner;
        std::optional<QString> user;
        std::optional<QString> anonymous;
        bool owned;
    };
    // With a user given, only an owner equal to that user counts. A recording without an owner,
    // one of local-user and one of the current guest are all refused then. With no user, the first
    // two are owned, and a guest's recording is owned only if the same guest id is passed in. A
    // recording of u1 does not fall to the guest when no user is given.
    const Case cases[] = {
        {QStringLiteral("u1"), QStringLiteral("u1"), guest, true},
        {QStringLiteral("u2"), QStringLiteral("u1"), guest, false},
        {QStringLiteral("local-user"), QStringLiteral("u1"), guest, false},
        {none, QStringLiteral("u1"), guest, false},
        {guest, QStringLiteral("u1"), guest, false},
        {none, none, none, true},
        {QStringLiteral("local-user"), none, none, true},
        {guest, none, guest, true},
        {guest, none, none, false},
        {QStringLiteral("u1"), none, guest, false},
    };
    for (const Case &c : cases) {
        Recording r;
        r.ownerId = c.owner;
        EXPECT_EQ(r.isOwned(c.user, c.anonymous), c.owned)
            << c.owner.value_or("-").toStdString() << " / " << c.user.value_or("-").toStdString();
    }
}

// Wrong values of the kind that a recording tolerates throw here. The leniency therefore lies in
// how Recording reads these two members, not in the conversion itself, and other callers of toEnum
// must be ready for the exception.
TEST(RecordingTitleEnumerations, StandAloneDecodingIsStrict)
{
    EXPECT_EQ(Json::toEnum<RecordingTitleSource>(QJsonValue("user"), "source"), RecordingTitleSource::user);
    EXPECT_EQ(Json::toEnum<RecordingTitleStatus>(QJsonValue("skipped"), "status"), RecordingTitleStatus::skipped);
    EXPECT_THROW((void)Json::toEnum<RecordingTitleSource>(QJsonValue("AI"), "source"), DecodingError);
    EXPECT_THROW((void)Json::toEnum<RecordingTitleStatus>(QJsonValue(1), "status"), DecodingError);
}

} // namespace
