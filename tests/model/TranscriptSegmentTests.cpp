/*
 * Checks how one TranscriptSegment takes in an update of itself and how it is written to and read
 * from JSON. The merging half is a table in which a held segment and an update go through
 * merging() and the result must equal a third segment in full. The coding half sends segments
 * through toJson() and fromJson(), then feeds fromJson() malformed objects that must raise
 * DecodingError. Comparisons are of whole segments, so a field carried over wrongly fails a case
 * even if its name speaks of another field.
 */
#include "foundation/JsonCoding.h"
#include "model/TranscriptSegment.h"

#include <gtest/gtest.h>

namespace {

// Id and languages come last with defaults, so a row spells them out only when they matter. An
// omitted target is an absent one, which is itself an expectation in the rows where an update
// drops the target.
TranscriptSegment segment(const char *text, qint64 startMs, qint64 endMs, bool isFinal,
                          LanguageCode language = LanguageCode::english,
                          std::optional<LanguageCode> target = std::nullopt, const char *id = "s1")
{
    return TranscriptSegment{QString::fromUtf8(id), language, QString::fromUtf8(text), startMs, endMs, isFinal, target};
}

struct MergeCase
{
    // Used as the googletest parameter name, so it must be unique in the table and made of
    // letters, digits and underscores only.
    const char *name;
    TranscriptSegment held;
    TranscriptSegment update;
    TranscriptSegment expected;
};

class TranscriptSegmentMerging : public testing::TestWithParam<MergeCase>
{
};

TEST_P(TranscriptSegmentMerging, FoldsTheUpdateIn)
{
    // merging() is called on a const segment and hands back a new one; the held segment is not
    // changed in place.
    EXPECT_EQ(GetParam().held.merging(GetParam().update), GetParam().expected);
}

constexpr auto fr = LanguageCode::french;
constexpr auto de = LanguageCode::german;

// A partial update replaces the text even with an empty one; preferring the longer text is left to
// mergeTranscriptSegments. Its start counts unless it is zero, and the later end wins: 120 to 300
// met by 0 to 250 stays 120 to 300. A final with text and an end sets the extent outright, so 100
// to 500 met by 0 to 400 becomes 0 to 400, zero start included. Without an end, 0 to 0, the held
// 100 to 500 survives. The id is the held one throughout.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptSegmentMerging,
    testing::Values(
        MergeCase{"FinalIgnoresLaterPartial", segment("done", 10, 90, true), segment("redo", 20, 200, false, fr),
                  segment("done", 10, 90, true)},
        MergeCase{"PartialKeepsKnownStartAndLaterEnd", segment("old", 120, 300, false),
                  segment("new", 0, 250, false), segment("new", 120, 300, false)},
        MergeCase{"PartialTakesUpdateStartAndLanguages", segment("old", 120, 300, false, LanguageCode::english, fr),
                  segment("", 150, 400, false, LanguageCode::spanish, de),
                  segment("", 150, 400, false, LanguageCode::spanish, de)},
        MergeCase{"FinalWithoutTextKeepsHeldText", segment("old", 100, 500, false),
                  segment("   \n", 0, 400, true), segment("old", 100, 500, true)},
        MergeCase{"FinalWithTextTakesItsExtentEvenIfShorter", segment("old", 100, 500, false),
                  segment("new", 200, 400, true), segment("new", 200, 400, true)},
        MergeCase{"FinalWithTextTakesAZeroStartToo", segment("old", 100, 500, false), segment("new", 0, 400, true),
                  segment("new", 0, 400, true)},
        MergeCase{"FinalWithoutEndKeepsKnownExtent", segment("old", 100, 500, true), segment(" new ", 0, 0, true),
                  segment(" new ", 100, 500, true)},
        MergeCase{"FinalTakesUpdateLanguagesAndDropsTarget", segment("old", 1, 5, false, fr, de),
                  segment("new", 2, 6, true), segment("new", 2, 6, true)},
        MergeCase{"KeepsHeldId", segment("a", 1, 2, false), segment("b", 1, 3, false, LanguageCode::english,
                                                                         std::nullopt, "other"),
                  segment("b", 1, 3, false)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TranscriptSegmentCoding, RoundTripsAndLeavesOutAnAbsentTarget)
{
    const TranscriptSegment source = segment("Hello", 0, 1500, true);
    // Text outside ASCII and a present target go through the same round trip; mandarin is written
    // as "zh-CN", not as a bare "zh".
    const TranscriptSegment translation = segment("你好", 0, 1500, false, LanguageCode::mandarin, LanguageCode::mandarin);
    EXPECT_EQ(TranscriptSegment::fromJson(source.toJson()), source);
    EXPECT_EQ(TranscriptSegment::fromJson(translation.toJson()), translation);
    EXPECT_FALSE(source.toJson().contains(QLatin1StringView("targetLanguage")));
    EXPECT_EQ(translation.toJson().value(QLatin1StringView("targetLanguage")).toString(), QStringLiteral("zh-CN"));
    // Reading is more lenient than writing here: a null target reads as absent, and an unknown key
    // is ignored.
    EXPECT_EQ(TranscriptSegment::fromJson(Json::parse(R"({"id":"s","language":"en","text":"","startMs":0,"endMs":0,
        "isFinal":false,"targetLanguage":null,"extra":1})")),
              segment("", 0, 0, false, LanguageCode::english, std::nullopt, "s"));

    // Times past 2^53 come back as they went out, not rounded to a double's neighbour.
    const QByteArray late = R"({"endMs":9007199254740995,"id":"s","isFinal":true,"language":"en",)"
                            R"("startMs":9007199254740993,"text":""})";
    // 2^53 is 9007199254740992, and above it doubles step by two. A detour through double would
    // turn the start ending in 993 into 992 and the end ending in 995 into 996.
    const TranscriptSegment read = TranscriptSegment::fromJson(Json::parse(late));
    EXPECT_EQ(read.startMs, 9007199254740993);
    // Compared as bytes, which works because the literal has its keys in alphabetical order and no
    // spaces, just as the serializer writes them.
    EXPECT_EQ(Json::serialize(read.toJson()), late);
}

TEST(TranscriptSegmentCoding, IsStrict)
{
    // The first six rows each leave out one required key. The others have a wrong value: a
    // language code that is not known, a number given as a string or with a fraction, a null text,
    // a flag given as a string, and an array in place of the object. An unknown target is refused
    // even though a null one is accepted.
    const char *const bad[] = {
        R"({"language":"en","text":"","startMs":0,"endMs":0,"isFinal":false})",
        R"({"id":"s","text":"","startMs":0,"endMs":0,"isFinal":false})",
        R"({"id":"s","language":"en","startMs":0,"endMs":0,"isFinal":false})",
        R"({"id":"s","language":"en","text":"","endMs":0,"isFinal":false})",
        R"({"id":"s","language":"en","text":"","startMs":0,"isFinal":false})",
        R"({"id":"s","language":"en","text":"","startMs":0,"endMs":0})",
        R"({"id":"s","language":"zh","text":"","startMs":0,"endMs":0,"isFinal":false})",
        R"({"id":"s","language":"en","text":"","startMs":0,"endMs":0,"isFinal":false,"targetLanguage":"xx"})",
        R"({"id":"s","language":"en","text":"","startMs":"0","endMs":0,"isFinal":false})",
        R"({"id":"s","language":"en","text":"","startMs":0.5,"endMs":0,"isFinal":false})",
        R"({"id":"s","language":"en","text":null,"startMs":0,"endMs":0,"isFinal":false})",
        R"({"id":"s","language":"en","text":"","startMs":0,"endMs":0,"isFinal":"true"})",
        R"(["s"])",
    };
    // Each row is well-formed JSON, so it is the shape that is refused and not the syntax.
    for (const char *json : bad)
        EXPECT_THROW((void)TranscriptSegment::fromJson(Json::parse(json)), DecodingError) << json;
}

} // namespace
