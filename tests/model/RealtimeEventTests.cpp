/*
 * Checks how JSON messages become RealtimeEvent values, and how summary events among them become
 * LiveTranslationSummary values. A message arrives as bytes, turns into an event whose members are
 * optional except for the type, and then gives a summary, or nothing if the event holds no usable
 * one. Decoding an event is strict: one bad member throws DecodingError for the whole message. The
 * exception is the content of the outline lists, where bad parts are replaced or dropped.
 */
#include "foundation/JsonCoding.h"
#include "model/LiveTranslationSummary.h"
#include "model/RealtimeEvent.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Goes through fromMessage, so the tests cover the parsing of the bytes as well as the reading of
// the members. An empty literal gives an empty message.
RealtimeEvent decode(const char *json)
{
    return RealtimeEvent::fromMessage(QByteArray(json));
}

TEST(RealtimeEventDecoding, OnlyTypeIsRequired)
{
    const RealtimeEvent e = decode(R"({"type":"session.ended"})");
    EXPECT_EQ(e.type, QStringLiteral("session.ended"));
    // Absent members are not written back as null or as a default.
    EXPECT_EQ(e.toJson(), (QJsonObject{{"type", "session.ended"}}));
    EXPECT_FALSE(e.sessionId || e.language || e.targetLanguage || e.segmentId || e.startMs || e.endMs || e.text
                 || e.summary || e.message || e.retryable || e.recoverable || e.code || e.isFinal
                 || e.acceptedTargetLanguages || e.glossarySnapshotVersion || e.selectedTermCount || e.recordingId
                 || e.batchSequence || e.sessionKind || e.tagMeaning || e.points || e.terms);

    // The type is free text and an unknown member is ignored, so a message of a new kind still
    // decodes.
    EXPECT_EQ(decode(R"({"type":"some.future.event","unknown":{"a":[1]}})").type, QStringLiteral("some.future.event"));
}

TEST(RealtimeEventDecoding, ReadsATranscriptEvent)
{
    const RealtimeEvent e = decode(R"({"type":"translation.transcript.delta","sessionId":"ses","language":"zh-CN",
        "segmentId":"seg-7","startMs":1200,"endMs":null,"text":"你好","isFinal":false,
        "acceptedTargetLanguages":["zh-CN","fr"]})");
    EXPECT_EQ(e.language, LanguageCode::mandarin);
    EXPECT_EQ(e.segmentId, QStringLiteral("seg-7"));
    EXPECT_EQ(e.startMs, 1200);
    // Null counts as absent and does not become 0.
    EXPECT_EQ(e.endMs, std::nullopt);
    EXPECT_EQ(e.text, QStringLiteral("你好"));
    // An empty optional does not compare equal to false, so this also proves that isFinal was read
    // as present.
    EXPECT_EQ(e.isFinal, false);
    EXPECT_EQ(e.acceptedTargetLanguages, (std::vector{LanguageCode::mandarin, LanguageCode::french}));
}

TEST(RealtimeEventDecoding, AnythingMistypedOrUnknownFailsTheWholeEvent)
{
    // Language codes must match exactly: zh is refused, although zh-CN is read above. Numbers and
    // booleans are not converted from strings, 1.5 is not rounded, and 1 does not stand for true.
    // In a list of languages one unknown code is enough to fail, so fr does not save the list that
    // also holds xx.
    const char *const bad[] = {
        "",
        "not json",
        R"(["type"])",
        R"({})",
        R"({"type":5})",
        R"({"type":null})",
        R"({"type":"x","language":"zh"})",
        R"({"type":"x","targetLanguage":"english"})",
        R"({"type":"x","acceptedTargetLanguages":["fr","xx"]})",
        R"({"type":"x","acceptedTargetLanguages":"fr"})",
        R"({"type":"x","startMs":"5"})",
        R"({"type":"x","endMs":1.5})",
        R"({"type":"x","sessionId":1})",
        R"({"type":"x","retryable":"true"})",
        R"({"type":"x","isFinal":1})",
        R"({"type":"x","selectedTermCount":"3"})",
        R"({"type":"x","batchSequence":[1]})",
        R"({"type":"x","sessionKind":3})",
        R"({"type":"x","tagMeaning":true})",
        R"({"type":"x","points":{"id":"p"}})",
        R"({"type":"x","terms":"ATP"})",
    };
    for (const char *json : bad)
        EXPECT_THROW((void)decode(json), DecodingError) << json;
}

// A text beyond any real caption, summary or outline point fails the whole message, wherever
// it is; one of the longest length allowed still reads.
TEST(RealtimeEventDecoding, ATextBeyondTheLimitAnywhereFailsTheWholeEvent)
{
    // An ASCII letter takes one unit in UTF-16 and one byte in UTF-8, so the boundary lies at the
    // same place whichever of the two is counted.
    const QString longest(RealtimeEvent::maximumTextLength, u'w');
    const QString tooLong = longest + u'w';
    // Puts the text in seven places. The last three show how far the limit reaches: into an
    // outline point, whose bad parts are otherwise tolerated, into an array deep inside an unknown
    // member, and to the name of a member.
    const auto message = [](const QString &text) {
        const QJsonObject caption{{"type", "source.transcript.delta"}, {"segmentId", "s1"}, {"text", text}};
        return std::vector<QJsonObject>{
            caption,
            {{"type", "recording.summary.updated"}, {"language", "fr"}, {"summary", text}},
            {{"type", "session.error"}, {"message", text}},
            {{"type", text}},
            {{"type", "recording.outline.updated"},
             {"points", QJsonArray{QJsonObject{{"id", "p"}, {"heading", text}}}}},
            {{"type", "x"}, {"someFutureMember", QJsonObject{{"deep", QJsonArray{text}}}}},
            {{"type", "x"}, {text, 1}},
        };
    };
    for (const QJsonObject &json : message(longest)) {
        const QByteArray utf8 = Json::serialize(json);
        // Only the first 120 bytes go into the failure output, which would otherwise repeat the
        // whole long text.
        EXPECT_NO_THROW((void)RealtimeEvent::fromMessage(utf8)) << utf8.left(120).constData();
    }
    for (const QJsonObject &json : message(tooLong)) {
        const QByteArray utf8 = Json::serialize(json);
        EXPECT_THROW((void)RealtimeEvent::fromMessage(utf8), DecodingError) << utf8.left(120).constData();
        // The limit also holds for an object that never passed through bytes, so it cannot sit in
        // the byte parser alone.
        EXPECT_THROW((void)RealtimeEvent::fromJson(json), DecodingError) << utf8.left(120).constData();
    }
}

TEST(RealtimeEventDecoding, OutlineElementsAreReadLeniently)
{
    // A bad element keeps its place in the list: the 3 becomes a default point, and the null still
    // counts as one of two terms. Inside an element, the start time -5 is raised to 0 and the 2,
    // which is not a string, is dropped from the segment ids.
    const RealtimeEvent e = decode(R"({"type":"recording.outline.updated","points":[3,{"id":"a","startMs":-5}],
        "terms":[null,{"term":"ATP","segmentIds":["s",2]}],"sessionKind":"seminar","tagMeaning":"Risk"})");
    // Ends the test if either list is missing, as the lines below would otherwise read an empty
    // optional.
    ASSERT_TRUE(e.points && e.terms);
    ASSERT_EQ(e.points->size(), 2u);
    EXPECT_EQ((*e.points)[0], LiveOutlinePoint{});
    EXPECT_EQ((*e.points)[1].id, QStringLiteral("a"));
    EXPECT_EQ((*e.points)[1].startMs, 0);
    ASSERT_EQ(e.terms->size(), 2u);
    EXPECT_EQ((*e.terms)[1].segmentIds, QStringList{"s"});
    // Kept as the service spelled them; the outline maps them.
    EXPECT_EQ(e.sessionKind, QStringLiteral("seminar"));
    EXPECT_EQ(e.tagMeaning, QStringLiteral("Risk"));
}

TEST(RealtimeEventEncoding, WritesOnlyPresentMembers)
{
    RealtimeEvent e;
    e.type = QStringLiteral("source.transcript.final");
    e.text = QStringLiteral("Hello");
    // The keys come back sorted, so this shows which members are written but not in what order.
    EXPECT_EQ(e.toJson().keys(), (QStringList{"text", "type"}));

    const QByteArray full = R"({"type":"t","sessionId":"s","language":"ar","targetLanguage":"pt","segmentId":"g",
        "startMs":1,"endMs":2,"text":"x","summary":"y","message":"m","retryable":true,"recoverable":false,"code":"c",
        "isFinal":true,"acceptedTargetLanguages":["pt"],"glossarySnapshotVersion":"v","selectedTermCount":9,
        "recordingId":"r","batchSequence":4,"sessionKind":"lecture","tagMeaning":"risk",
        "points":[{"id":"p","text":"t","level":"low","startMs":3,"segmentIds":["g"]}],
        "terms":[{"term":"a","translation":"b","definition":"c","segmentIds":[]}]})";
    const QJsonObject original = Json::parse(full).toObject();
    // The type plus the 22 optional members. The count guards the literal: a member removed from
    // it would weaken the round trip without failing it.
    EXPECT_EQ(original.size(), 23);
    EXPECT_EQ(RealtimeEvent::fromJson(original).toJson(), original);
}

struct SummaryCase
{
    const char *json;
    std::optional<LiveTranslationSummary> expected; // updatedAt filled in by the test
};

TEST(LiveTranslationSummary, MadeFromSummaryEvents)
{
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    // Uses the same now that is passed to the conversion, so updatedAt takes part in the
    // comparison with a known value.
    const auto summary = [&](LanguageCode language, const char *text, bool isFinal) {
        return std::optional(LiveTranslationSummary{language, QString::fromUtf8(text), isFinal, now});
    };
    // The target language wins over the language and the summary over the text, so the event with
    // ko, ja, s and t gives Korean and s. Text is trimmed, and nothing is made from what is blank
    // after that. An empty summary still blocks the text, so the entry with "fallback" gives
    // nothing. A delta is final only if it says so, assistant.summary.final is final even when its
    // flag says false, and recording.summary.updated is final without a flag.
    const SummaryCase cases[] = {
        {R"({"type":"assistant.summary.delta","targetLanguage":"fr","summary":"  Les cellules \n"})",
         summary(LanguageCode::french, "Les cellules", false)},
        {R"({"type":"assistant.summary.delta","targetLanguage":"fr","summary":"a","isFinal":true})",
         summary(LanguageCode::french, "a", true)},
        {R"({"type":"assistant.summary.delta","targetLanguage":"fr","summary":"a","isFinal":false})",
         summary(LanguageCode::french, "a", false)},
        {R"({"type":"assistant.summary.final","targetLanguage":"fr","summary":"a","isFinal":false})",
         summary(LanguageCode::french, "a", true)},
        {R"({"type":"recording.summary.updated","language":"ja","text":"b"})",
         summary(LanguageCode::japanese, "b", true)},
        {R"({"type":"recording.summary.updated","targetLanguage":"ko","language":"ja","summary":"s","text":"t"})",
         summary(LanguageCode::korean, "s", true)},
        {R"({"type":"assistant.summary.delta","targetLanguage":"fr","summary":" \n "})", std::nullopt},
        {R"({"type":"assistant.summary.delta","targetLanguage":"fr","summary":"","text":"fallback"})", std::nullopt},
        {R"({"type":"assistant.summary.delta","summary":"a"})", std::nullopt},
        {R"({"type":"assistant.summary.delta","targetLanguage":"fr"})", std::nullopt},
        {R"({"type":"source.transcript.final","targetLanguage":"fr","summary":"a"})", std::nullopt},
    };
    for (const SummaryCase &c : cases)
        EXPECT_EQ(LiveTranslationSummary::fromRealtimeEvent(decode(c.json), now), c.expected) << c.json;
}

TEST(LiveTranslationSummary, Coding)
{
    // Without updatedAt in the JSON, the reader takes the current time. Its exact value cannot be
    // known, so it must lie between a time taken before decoding and one taken after.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const LiveTranslationSummary decoded =
        LiveTranslationSummary::fromJson(Json::parse(R"({"targetLanguage":"de","text":"Zellen"})"));
    EXPECT_FALSE(decoded.isFinal);
    EXPECT_GE(decoded.updatedAt, before);
    EXPECT_LE(decoded.updatedAt, QDateTime::currentDateTimeUtc());

    // Both the language and the text are required. isFinal and updatedAt may be absent, but a
    // wrong type or a fraction of a second in them is still an error.
    for (const char *bad : {R"({"targetLanguage":"de"})", R"({"text":"x"})", R"({"targetLanguage":"de","text":"x",
        "isFinal":"yes"})", R"({"targetLanguage":"de","text":"x","updatedAt":"2025-06-01T12:00:00.5Z"})"})
        EXPECT_THROW((void)LiveTranslationSummary::fromJson(Json::parse(bad)), DecodingError) << bad;

    const LiveTranslationSummary summary{LanguageCode::spanish, "Resumen", true,
                                         QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC)};
    EXPECT_EQ(summary.toJson().keys(), (QStringList{"isFinal", "targetLanguage", "text", "updatedAt"}));
    EXPECT_EQ(LiveTranslationSummary::fromJson(summary.toJson()), summary);
    LiveTranslationSummary later = summary;
    // One second is enough to make two summaries unequal, so updatedAt counts in comparisons.
    later.updatedAt = later.updatedAt.addSecs(1);
    EXPECT_NE(later, summary);
}

} // namespace
