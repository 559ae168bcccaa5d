/*
 * Pins down how a live outline is read from JSON or a realtime event, normalised, written back and
 * then queried. Decoding is tested from the inside out: single points and terms first, then
 * enumeration words, then the whole outline. Later tests mostly skip JSON and build outlines
 * through the constructor, which drops unusable entries and sorts the points; playback lookup,
 * paragraphs and point links all build on that order. The local helpers stamp outlines with a
 * fixed time, so that equal input gives equal outlines.
 */
#include "foundation/JsonCoding.h"
#include "insights/LiveInspectorContent.h"
#include "model/LiveOutline.h"
#include "model/RealtimeEvent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Cases also pass bare values such as 7 or null, so the parser has to accept a root that is
// neither object nor array.
QJsonValue json(const char *text)
{
    return Json::parse(QByteArray(text));
}

// The default text is not blank on purpose: a point with blank text would be dropped by the
// outline and vanish from the expectation.
LiveOutlinePoint point(const char *id, qint64 startMs, LiveOutlineLevel level = LiveOutlineLevel::note,
                       std::optional<QString> heading = std::nullopt, const char *text = "text")
{
    return LiveOutlinePoint{QString::fromUtf8(id), QString::fromUtf8(text), level, startMs, {}, std::move(heading)};
}

// The fixed update time lets two separately built outlines compare equal. Recording id and batch
// sequence stay absent, which the test of left-out JSON members relies on.
LiveOutline outline(std::vector<LiveOutlinePoint> points,
                    LiveOutlineTagMeaning meaning = LiveOutlineTagMeaning::importance,
                    std::vector<LiveOutlineTerm> terms = {})
{
    return LiveOutline(std::nullopt, LanguageCode::english, std::nullopt, LiveOutlineSessionKind::lecture, meaning,
                       std::move(points), std::move(terms), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
}

// Keeps the order of the points, so comparing the result checks sorting as well as which points
// survived.
QStringList ids(const std::vector<LiveOutlinePoint> &points)
{
    QStringList out;
    for (const LiveOutlinePoint &p : points)
        out.append(p.id);
    return out;
}

// --- element decoding ---------------------------------------------------------

struct PointCase
{
    // Becomes the suffix of the generated test's name, so it must be unique within the suite and
    // made of letters and digits, without spaces.
    const char *name;
    const char *json;
    LiveOutlinePoint expected;
};

class LiveOutlinePointDecoding : public testing::TestWithParam<PointCase>
{
};

// Compares whole points, so a case also fails when a bad member disturbs one of its neighbours.
TEST_P(LiveOutlinePointDecoding, FallsBackFieldByField)
{
    EXPECT_EQ(LiveOutlinePoint::fromJson(json(GetParam().json)), GetParam().expected);
}

// What a point looks like when nothing could be read. Together with the cases that spell out their
// members, this means empty texts, level note, start 0, no segments and no heading.
const LiveOutlinePoint defaults{};

// A bad member costs just that member, and a root that is no object gives the default point
// instead of an error. Numbers are not coerced: the string "12", -300 and 12.5 all give start 0.
// The heading is trimmed, and a blank one counts as absent, while the text " Cells " keeps its
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveOutlinePointDecoding,
    testing::Values(
        PointCase{"Number", "7", defaults}, PointCase{"Null", "null", defaults},
        PointCase{"String", "\"point\"", defaults}, PointCase{"EmptyObject", "{}", defaults},
        PointCase{"Complete",
                  R"({"id":"p1","text":" Cells ","level":"high","startMs":1200,"segmentIds":["s1","s2"],"heading":"Intro"})",
                  {"p1", " Cells ", LiveOutlineLevel::high, 1200, {"s1", "s2"}, QStringLiteral("Intro")}},
        PointCase{"MistypedMembers", R"({"id":5,"text":null,"level":3,"startMs":"12","heading":false})", defaults},
        PointCase{"NegativeStart", R"({"startMs":-300})", defaults},
        PointCase{"FractionalStart", R"({"startMs":12.5})", defaults},
        PointCase{"UnknownLevel", R"({"level":"critical"})", defaults},
        PointCase{"LevelIsCaseSensitive", R"({"level":"High"})", defaults},
        PointCase{"BlankHeading", R"({"heading":"   "})", defaults},
        PointCase{"HeadingTrimmed", R"({"heading":"  Mitosis \n"})",
                  {{}, {}, LiveOutlineLevel::note, 0, {}, QStringLiteral("Mitosis")}},
        PointCase{"NonStringSegmentIdsDropped", R"({"segmentIds":["a",3,"b",null]})",
                  {{}, {}, LiveOutlineLevel::note, 0, {"a", "b"}, std::nullopt}},
        PointCase{"SegmentIdsNotAnArray", R"({"segmentIds":"a"})", defaults}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LiveOutlineTerm, DecodesLenientlyAndKeepsTextsUntrimmed)
{
    EXPECT_EQ(LiveOutlineTerm::fromJson(json("[1]")), LiveOutlineTerm{});
    // The number 7 is not turned into text but leaves the translation empty, and the 1 among the
    // segment ids is dropped while "s" stays.
    EXPECT_EQ(LiveOutlineTerm::fromJson(json(R"({"term":" ATP ","translation":7,"segmentIds":["s",1]})")),
              (LiveOutlineTerm{" ATP ", "", "", {"s"}}));
    const LiveOutlineTerm term{"ATP", "三磷酸腺苷", "energy carrier", {"s1"}};
    EXPECT_EQ(LiveOutlineTerm::fromJson(term.toJson()), term);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
    // order of the members.
    EXPECT_EQ(term.toJson().keys(), (QStringList{"definition", "segmentIds", "term", "translation"}));
}

TEST(LiveOutlineEnumerations, UnknownWordsFallBackToThePlainestCase)
{
    using namespace LiveOutlineDecoding;
    // Matching is case-sensitive: "risk" is recognised, but "Risk" falls back to importance just
    // as the number 1 does. An unknown or missing session kind becomes other.
    EXPECT_EQ(tagMeaning(QJsonValue("risk")), LiveOutlineTagMeaning::risk);
    EXPECT_EQ(tagMeaning(QJsonValue("Risk")), LiveOutlineTagMeaning::importance);
    EXPECT_EQ(tagMeaning(QJsonValue(1)), LiveOutlineTagMeaning::importance);
    EXPECT_EQ(sessionKind(QJsonValue("legal")), LiveOutlineSessionKind::legal);
    EXPECT_EQ(sessionKind(QJsonValue("seminar")), LiveOutlineSessionKind::other);
    EXPECT_EQ(sessionKind(QJsonValue()), LiveOutlineSessionKind::other);
    EXPECT_EQ(level(QJsonValue("medium")), LiveOutlineLevel::medium);
    // The plain construction from a raw value knows no fallback.
    EXPECT_EQ(fromRawValue<LiveOutlineTagMeaning>(u"Risk"), std::nullopt);
    // Returning nothing here lets a caller tell an unknown word from a real one, which the
    // decoders above hide behind their fallback.
    EXPECT_EQ(fromRawValue<LiveOutlineSessionKind>(u"seminar"), std::nullopt);
}

// --- outline decoding ---------------------------------------------------------

TEST(LiveOutlineDecoding, KeepsOnlyUsablePointsAndTerms)
{
    // Of the six entries in points, two are no objects, one has no id and one has blank text. The
    // remaining a and c start at 10 and 5, so they come out as c, a. A bad entry is skipped
    // without spoiling the rest of its list.
    const LiveOutline decoded = LiveOutline::fromJson(json(R"({
        "targetLanguage": "zh-CN", "recordingId": "r1", "batchSequence": 4,
        "sessionKind": "medical", "tagMeaning": "risk",
        "points": [3, null, {"text": "no id"}, {"id": "a", "text": "kept", "startMs": 10},
                   {"id": "b", "text": "  \n "}, {"id": "c", "text": "also kept", "startMs": 5}],
        "terms": [{"term": "ATP"}, {"term": "  "}, "x", {"term": "DNA", "definition": "d"}],
        "updatedAt": "2025-03-01T09:30:00Z"})"));

    EXPECT_EQ(decoded.targetLanguage(), LanguageCode::mandarin);
    EXPECT_EQ(decoded.recordingId(), QStringLiteral("r1"));
    EXPECT_EQ(decoded.batchSequence(), 4);
    EXPECT_EQ(decoded.sessionKind(), LiveOutlineSessionKind::medical);
    EXPECT_EQ(decoded.tagMeaning(), LiveOutlineTagMeaning::risk);
    EXPECT_EQ(ids(decoded.points()), (QStringList{"c", "a"}));
    // Asserts instead of expecting, because the next line indexes the second term and would read
    // past the end of a shorter list.
    ASSERT_EQ(decoded.terms().size(), 2u);
    EXPECT_EQ(decoded.terms()[1].term, QStringLiteral("DNA"));
    EXPECT_EQ(decoded.updatedAt(), QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC));
}

TEST(LiveOutlineDecoding, FailsOnlyWithoutAKnownTargetLanguage)
{
    // The target language is the one member without a default. Its code must match exactly: "zh"
    // fails although "zh-CN" is known, and so does "EN". A root that is an array or a string fails
    // as well.
    for (const char *bad : {R"({})", R"({"targetLanguage":null})", R"({"targetLanguage":"zh"})",
                            R"({"targetLanguage":"EN"})", R"({"targetLanguage":1})", R"(["en"])", R"("en")"}) {
        EXPECT_THROW((void)LiveOutline::fromJson(json(bad)), DecodingError) << bad;
    }
}

TEST(LiveOutlineDecoding, MistypedOptionalMembersTakeTheirDefaults)
{
    // The fallback is the clock time during decoding, which cannot be known exactly, so the test
    // brackets it between two readings.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // The update time is well formed but has fractional seconds, which the default coding does not
    // read. Had it been read, it would lie in the past and miss the lower bound.
    const LiveOutline decoded = LiveOutline::fromJson(json(R"({"targetLanguage":"fr","recordingId":5,
        "batchSequence":"3","sessionKind":true,"tagMeaning":null,"points":{"id":"a"},"terms":"t",
        "updatedAt":"2025-03-01T09:30:00.250Z"})"));
    const QDateTime after = QDateTime::currentDateTimeUtc();

    EXPECT_EQ(decoded.recordingId(), std::nullopt);
    EXPECT_EQ(decoded.batchSequence(), std::nullopt);
    EXPECT_EQ(decoded.sessionKind(), LiveOutlineSessionKind::other);
    EXPECT_EQ(decoded.tagMeaning(), LiveOutlineTagMeaning::importance);
    EXPECT_TRUE(decoded.points().empty());
    EXPECT_TRUE(decoded.terms().empty());
    // An unreadable update time is the time of decoding.
    EXPECT_GE(decoded.updatedAt(), before);
    EXPECT_LE(decoded.updatedAt(), after);
}

TEST(LiveOutlineDecoding, ReadsNumericDatesWithTheReferenceCoding)
{
    // With this coding a date is a number of seconds counted from the start of 2001 in UTC, so 0
    // is that very moment.
    const LiveOutline decoded =
        LiveOutline::fromJson(json(R"({"targetLanguage":"de","updatedAt":0})"), DateCoding::referenceSeconds);
    EXPECT_EQ(decoded.updatedAt(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(LiveOutlineCoding, RoundTripsAndLeavesOutAbsentMembers)
{
    // The update time is in whole seconds, since a fraction would not survive the ISO 8601 form.
    // The points are already usable and in order, so normalising them again on reading changes
    // nothing.
    const LiveOutline original(QStringLiteral("r9"), LanguageCode::japanese, 12, LiveOutlineSessionKind::safety,
                               LiveOutlineTagMeaning::risk,
                               {point("a", 0, LiveOutlineLevel::high, QStringLiteral("Start")), point("b", 900)},
                               {LiveOutlineTerm{"term", "用語", "", {"s1"}}},
                               QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9), Qt::UTC));
    // The coding used for writing has to be given again for reading, because the JSON itself does
    // not say which one it is.
    for (const DateCoding coding : {DateCoding::iso8601, DateCoding::referenceSeconds}) {
        const QByteArray bytes = Json::serialize(original.toJson(coding));
        EXPECT_EQ(LiveOutline::fromJson(Json::parse(bytes), coding), original);
    }

    // Absent optionals are left out instead of being written as null: no recordingId, no
    // batchSequence, and no heading in the point. Empty lists such as terms and segmentIds are
    // still written.
    const QJsonObject bare = outline({point("a", 0)}).toJson();
    EXPECT_EQ(bare.keys(),
              (QStringList{"points", "sessionKind", "tagMeaning", "targetLanguage", "terms", "updatedAt"}));
    EXPECT_EQ(bare.value("updatedAt").toString(), QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_EQ(bare.value("points").toArray().first().toObject().keys(),
              (QStringList{"id", "level", "segmentIds", "startMs", "text"}));
}

// --- normalisation --------------------------------------------------------------

TEST(LiveOutlineNormalisation, FirstUsablePointWinsItsId)
{
    // Usability is checked before the id is claimed. The blank b therefore does not block the
    // later " real ", whereas the second a loses to the first, and the point without an id is
    // dropped.
    const LiveOutline o = outline({point("a", 0, LiveOutlineLevel::note, std::nullopt, "first"),
                                   point("a", 0, LiveOutlineLevel::note, std::nullopt, "second"),
                                   point("b", 0, LiveOutlineLevel::note, std::nullopt, " \t"),
                                   point("b", 0, LiveOutlineLevel::note, std::nullopt, " real "),
                                   point("", 0, LiveOutlineLevel::note, std::nullopt, "no id")});
    ASSERT_EQ(ids(o.points()), (QStringList{"a", "b"}));
    EXPECT_EQ(o.points()[0].text, QStringLiteral("first"));
    EXPECT_EQ(o.points()[1].text, QStringLiteral(" real ")); // kept untrimmed
}

TEST(LiveOutlineNormalisation, SortsByStartKeepingArrivalOrderForTies)
{
    // b and c both start at 1000 and must stay in the order they arrived, so the sort has to be
    // stable.
    EXPECT_EQ(ids(outline({point("a", 5000), point("b", 1000), point("c", 1000)}).points()),
              (QStringList{"b", "c", "a"}));
}

TEST(LiveOutlineNormalisation, DropsBlankTermsOnly)
{
    // A term is judged by its term text alone: the second one goes although it has a translation,
    // and both copies of "x" stay, which leaves two.
    const LiveOutline o = outline({}, LiveOutlineTagMeaning::importance,
                                  {LiveOutlineTerm{"x", "", "", {}}, LiveOutlineTerm{" \n", "y", "", {}},
                                   LiveOutlineTerm{"x", "", "", {}}});
    EXPECT_EQ(o.terms().size(), 2u); // duplicates are not the outline's business
}

TEST(LiveOutlineEquality, UpdateTimeCounts)
{
    const LiveOutline a = outline({point("a", 0)});
    // Copies everything from a except the update time, moved by one second, so that a difference
    // can come from nowhere else.
    const LiveOutline b(a.recordingId(), a.targetLanguage(), a.batchSequence(), a.sessionKind(), a.tagMeaning(),
                        a.points(), a.terms(), a.updatedAt().addSecs(1));
    EXPECT_EQ(a, outline({point("a", 0)}));
    EXPECT_NE(a, b);
}

// The point playback is within: the last to start at or before the position, none before
// the first, none at all when every point starts at 0.
TEST(LiveOutlinePlayback, ThePointPlayingIsTheLastStartedOne)
{
    // b and c share a start, so from 5000 on the later one in the list, c, is playing, and b is
    // never returned.
    const LiveOutline timed = outline({point("a", 2000), point("b", 5000), point("c", 5000), point("d", 9000)});
    const LiveOutline untimed = outline({point("x", 0), point("y", 0)});
    const struct
    {
        const LiveOutline *outline;
        qint64 positionMs;
        // Null means that no point is expected to be playing.
        const char *expected;
    } cases[] = {
        {&timed, 0, nullptr},      {&timed, 1999, nullptr}, {&timed, 2000, "a"},      {&timed, 4999, "a"},
        {&timed, 5000, "c"},       {&timed, 8999, "c"},     {&timed, 60'000'000, "d"}, {&timed, -5, nullptr},
        {&untimed, 0, nullptr},    {&untimed, 10'000, nullptr},
    };
    for (const auto &c : cases) {
        const LiveOutlinePoint *playing = c.outline->pointPlayingAt(c.positionMs);
        // Turning both sides into optionals lets a missing point be compared with a missing
        // expectation without dereferencing null.
        EXPECT_EQ(playing ? std::optional(playing->id) : std::nullopt,
                  c.expected ? std::optional(QString::fromLatin1(c.expected)) : std::nullopt)
            << c.positionMs;
    }
    EXPECT_EQ(outline({}).pointPlayingAt(1000), nullptr);
}

// --- paragraphs -------------------------------------------------------------------

std::vector<std::size_t> paragraphSizes(const LiveOutline &o)
{
    std::vector<std::size_t> sizes;
    for (const LiveOutlineParagraph &p : o.paragraphs())
        sizes.push_back(p.points.size());
    return sizes;
}

// Gives point i the id "i" and the start i * 1000, so ids, positions and times can be read off one
// another in the expectations.
std::vector<LiveOutlinePoint> numberedPoints(int count)
{
    std::vector<LiveOutlinePoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(point(QByteArray::number(i).constData(), i * 1000));
    return points;
}

TEST(LiveOutlineParagraphs, GroupBySixAndOpenAtEveryHeading)
{
    EXPECT_TRUE(outline({}).paragraphs().empty());
    // Without headings a paragraph closes after six points: 13 splits into 6, 6 and 1.
    EXPECT_EQ(paragraphSizes(outline(numberedPoints(13))), (std::vector<std::size_t>{6, 6, 1}));

    std::vector<LiveOutlinePoint> headed = numberedPoints(13);
    // A heading closes the running paragraph early and the count of six starts afresh. Points 0-1,
    // 2-3, 4-9 and 10-12 give the sizes 2, 2, 6 and 3.
    headed[2].heading = QStringLiteral("Part two");
    headed[4].heading = QStringLiteral("Part three");
    const LiveOutline o = outline(headed);
    EXPECT_EQ(paragraphSizes(o), (std::vector<std::size_t>{2, 2, 6, 3}));

    const std::vector<LiveOutlineParagraph> paragraphs = o.paragraphs();
    EXPECT_EQ(paragraphs[0].heading, std::nullopt);
    EXPECT_EQ(paragraphs[1].heading, QStringLiteral("Part two"));
    // The id matches that of the paragraph's first point, not the paragraph's own position, which
    // is 1.
    EXPECT_EQ(paragraphs[1].id(), QStringLiteral("2"));
    EXPECT_EQ(paragraphs[1].startMs, 2000);
    // The end is the start of the next paragraph, 4000, not that of the last point inside, 3000.
    // The last paragraph has no successor and so no end.
    EXPECT_EQ(paragraphs[1].endMs, 4000);
    EXPECT_EQ(paragraphs.back().endMs, std::nullopt);
}

TEST(LiveOutlineParagraphs, TagMeaningDecidesWhichPointsAreFlagged)
{
    const std::vector<LiveOutlinePoint> points{point("h", 0, LiveOutlineLevel::high),
                                               point("l", 1, LiveOutlineLevel::low),
                                               point("n", 2, LiveOutlineLevel::note)};
    // Copies the paragraph out, since the outline it comes from is a temporary that is gone after
    // this statement.
    const LiveOutlineParagraph importance = outline(points, LiveOutlineTagMeaning::importance).paragraphs().front();
    EXPECT_EQ(ids(importance.flagged), (QStringList{"h"}));
    EXPECT_EQ(ids(importance.unflagged), (QStringList{"l", "n"}));

    // The same points split differently once tags mean risk: low is then a rating worth flagging,
    // while under importance just the high point is. A note stays unflagged in both.
    const LiveOutlineParagraph risk = outline(points, LiveOutlineTagMeaning::risk).paragraphs().front();
    EXPECT_EQ(ids(risk.flagged), (QStringList{"h", "l"}));
    EXPECT_EQ(ids(risk.unflagged), (QStringList{"n"}));
}

TEST(LiveOutlineParagraphs, TimeTexts)
{
    // Minutes run on past 60 instead of turning into hours, part seconds are cut off, and negative
    // times show as zero. The last case, 6,000,000,000 ms or 100,000 minutes, does not fit in 32
    // bits and would expose a narrowing conversion.
    const std::pair<qint64, const char *> cases[] = {
        {0, "00:00"},        {999, "00:00"},      {90'000, "01:30"}, {(62 * 60 + 5) * 1000, "62:05"},
        {-300, "00:00"},     {727'000, "12:07"},  {6'000'000'000, "100000:00"},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(LiveOutlineParagraph::timeText(ms), QString::fromUtf8(text)) << ms;

    // Without an end the label is the start alone; with one, both times are joined by a spaced en
    // dash.
    LiveOutlineParagraph paragraph;
    paragraph.startMs = 727'000;
    EXPECT_EQ(paragraph.timeRangeLabel(), QStringLiteral("12:07"));
    paragraph.startMs = 0;
    paragraph.endMs = 90'000;
    EXPECT_EQ(paragraph.timeRangeLabel(), QStringLiteral("00:00 \u2013 01:30"));
}

TEST(LiveOutlineParagraphs, PointLinksResolveToUnflaggedPoints)
{
    const LiveOutlineParagraph paragraph =
        outline({point("h", 0, LiveOutlineLevel::high), point("x", 1), point("y", 2)}).paragraphs().front();
    // The number counts within the unflagged points, so the flagged h is skipped and 0 means x. A
    // plus sign is accepted, but negative, out-of-range, overflowing or partly numeric values
    // resolve to nothing, as does a different scheme.
    const std::pair<const char *, const char *> cases[] = {
        {"outline-point:0", "x"}, {"outline-point:1", "y"},  {"outline-point:+1", "y"}, {"outline-point:2", nullptr},
        {"outline-point:-1", nullptr}, {"outline-point:", nullptr}, {"outline-point:one", nullptr},
        {"outline-point:1x", nullptr}, {"outline-point:99999999999999999999", nullptr},
        {"https:1", nullptr}, {"outline-points:1", nullptr},
    };
    for (const auto &[link, expected] : cases) {
        const auto resolved = paragraph.pointForLink(QUrl(QString::fromUtf8(link)));
        if (expected) {
            // Has to stop the test on failure, because the next line dereferences the optional.
            ASSERT_TRUE(resolved) << link;
            EXPECT_EQ(resolved->id, QString::fromUtf8(expected)) << link;
        } else {
            EXPECT_EQ(resolved, std::nullopt) << link;
        }
    }
}

// --- from the live session ----------------------------------------------------------

TEST(LiveOutlineFromRealtimeEvent, BuildsANormalisedOutlineStampedWithItsArrival)
{
    const QDateTime arrived(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
    // Sets several rules against each other: targetLanguage wins over language, point a has no
    // start and so sorts first at 0, and the blank point and the empty term are dropped.
    const RealtimeEvent event = RealtimeEvent::fromMessage(R"({"type":"recording.outline.updated",
        "recordingId":"r1","targetLanguage":"es","language":"fr","batchSequence":7,"sessionKind":"meeting",
        "tagMeaning":"risk","points":[{"id":"b","text":"later","startMs":900},{"id":"a","text":"first"},
        {"id":"c","text":" "}],"terms":[{"term":""},{"term":"quórum"}]})");
    const auto o = LiveOutline::fromRealtimeEvent(event, arrived);
    ASSERT_TRUE(o);
    EXPECT_EQ(*o, LiveOutline(QStringLiteral("r1"), LanguageCode::spanish, 7, LiveOutlineSessionKind::meeting,
                              LiveOutlineTagMeaning::risk, {point("a", 0, LiveOutlineLevel::note, {}, "first"),
                                                            point("b", 900, LiveOutlineLevel::note, {}, "later")},
                              {LiveOutlineTerm{"quórum", "", "", {}}}, arrived));
}

TEST(LiveOutlineFromRealtimeEvent, NeedsTheOutlineTypeAndALanguage)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Takes the arrival time from the enclosing test, so that the update time can be compared
    // exactly below.
    const auto fromMessage = [&](const char *json) {
        return LiveOutline::fromRealtimeEvent(RealtimeEvent::fromMessage(QByteArray(json)), now);
    };

    // The plain language member is enough when targetLanguage is missing, and the other members
    // take their defaults.
    const auto languageOnly = fromMessage(R"({"type":"recording.outline.updated","language":"ar"})");
    ASSERT_TRUE(languageOnly);
    EXPECT_EQ(languageOnly->targetLanguage(), LanguageCode::arabic);
    EXPECT_EQ(languageOnly->sessionKind(), LiveOutlineSessionKind::other);
    EXPECT_EQ(languageOnly->tagMeaning(), LiveOutlineTagMeaning::importance);
    EXPECT_TRUE(languageOnly->points().empty());
    EXPECT_EQ(languageOnly->updatedAt(), now);

    // A missing language gives no outline here, whereas fromJson throws for it. The event type
    // must match exactly, including its case.
    EXPECT_EQ(fromMessage(R"({"type":"recording.outline.updated","points":[{"id":"a","text":"t"}]})"), std::nullopt);
    EXPECT_EQ(fromMessage(R"({"type":"recording.summary.updated","targetLanguage":"fr"})"), std::nullopt);
    EXPECT_EQ(fromMessage(R"({"type":"Recording.outline.updated","targetLanguage":"fr"})"), std::nullopt);
}

TEST(LiveInspectorContent, EqualWhenSameCaseAndPayload)
{
    const LiveOutline o = outline({point("a", 0)});
    // Borrows the outline's update time, so the two payloads do not differ by their time and the
    // inequality below rests on the kind of content.
    const LiveTranslationSummary s{LanguageCode::french, "Résumé", false, o.updatedAt()};
    EXPECT_TRUE(LiveInspectorContent().isEmpty());
    EXPECT_EQ(LiveInspectorContent(), LiveInspectorContent());
    EXPECT_EQ(LiveInspectorContent::outline(o), LiveInspectorContent::outline(outline({point("a", 0)})));
    EXPECT_NE(LiveInspectorContent::outline(o), LiveInspectorContent::outline(outline({point("b", 0)})));
    EXPECT_EQ(LiveInspectorContent::summary(s), LiveInspectorContent::summary(s));
    EXPECT_NE(LiveInspectorContent::summary(s), LiveInspectorContent());
    EXPECT_NE(LiveInspectorContent::outline(o), LiveInspectorContent::summary(s));
    ASSERT_TRUE(LiveInspectorContent::summary(s).summaryIfAny());
    // Asking for the payload of the other kind yields null, so callers can test the pointer
    // instead of checking the kind first.
    EXPECT_EQ(LiveInspectorContent::summary(s).outlineIfAny(), nullptr);
}

} // namespace
