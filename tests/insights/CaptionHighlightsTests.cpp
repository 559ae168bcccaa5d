#include "captions/CaptionTimelinePair.h"
#include "model/LiveOutline.h"
#include "model/TranscriptSegment.h"

#include <gtest/gtest.h>

namespace {

// A caption row as the live page shows it; the highlight map reads only its two ids.
CaptionTimelinePair pair(const char *id, const char *translationId = nullptr)
{
    CaptionTimelinePair p;
    p.id = QString::fromUtf8(id);
    if (translationId) {
        TranscriptSegment segment;
        segment.id = QString::fromUtf8(translationId);
        segment.targetLanguage = LanguageCode::english;
        p.translation = segment;
    }
    return p;
}

LiveOutlinePoint point(const char *id, LiveOutlineLevel level, QStringList segmentIds)
{
    return LiveOutlinePoint{QString::fromLatin1(id), "text", level, 0, std::move(segmentIds), std::nullopt};
}

std::optional<LiveOutline> outline(LiveOutlineTagMeaning meaning, std::vector<LiveOutlinePoint> points)
{
    return LiveOutline(std::nullopt, LanguageCode::mandarin, std::nullopt, LiveOutlineSessionKind::lecture, meaning,
                       std::move(points), {}, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

using enum LiveOutlineLevel;
using enum LiveOutlineTagMeaning;

struct HighlightCase
{
    const char *name;
    std::optional<LiveOutline> outline;
    std::vector<CaptionTimelinePair> pairs;
    CaptionHighlights expected;
};

class CaptionHighlightMap : public testing::TestWithParam<HighlightCase>
{
};

TEST_P(CaptionHighlightMap, MarksPairsByTheMostSevereMarkingPoint)
{
    const HighlightCase &c = GetParam();
    EXPECT_EQ(LiveOutline::captionHighlights(c.outline, c.pairs), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionHighlightMap,
    testing::Values(
        HighlightCase{"NoOutline", std::nullopt, {pair("s1")}, {}},
        // High wins over medium whichever point comes first.
        HighlightCase{"HighAfterMedium",
                      outline(risk, {point("p1", medium, {"s1"}), point("p2", high, {"s1"})}),
                      {pair("s1")},
                      {{"s1", high}}},
        HighlightCase{"HighBeforeMedium",
                      outline(risk, {point("p1", high, {"s1"}), point("p2", medium, {"s1"})}),
                      {pair("s1")},
                      {{"s1", high}}},
        // The pair's own segment and its translation: the more severe of the two,
        // and either side alone counts.
        HighlightCase{"TranslationMoreSevere",
                      outline(risk, {point("p1", medium, {"s1"}), point("p2", high, {"t1"})}),
                      {pair("s1", "t1")},
                      {{"s1", high}}},
        HighlightCase{"OnlyTranslationNamed",
                      outline(risk, {point("p1", medium, {"t2"})}),
                      {pair("s1", "t1"), pair("s2", "t2"), pair("s3")},
                      {{"s2", medium}}},
        // A low risk wears a chip but marks no caption; an importance outline marks
        // only its high points.
        HighlightCase{"LowRiskMarksNothing", outline(risk, {point("p1", low, {"s1"})}), {pair("s1")}, {}},
        HighlightCase{"ImportanceOnlyHigh",
                      outline(importance,
                              {point("p1", medium, {"s1"}), point("p2", high, {"s2"}), point("p3", low, {"s3"})}),
                      {pair("s1"), pair("s2"), pair("s3")},
                      {{"s2", high}}},
        HighlightCase{"MarkingPointsWithoutSegments",
                      outline(risk, {point("p1", high, {}), point("p2", medium, {})}),
                      {pair("s1"), pair("s2")},
                      {}},
        // Of two pairs with one id, the later one's level wins when it has one.
        HighlightCase{"SharedPairIdLaterWins",
                      outline(risk, {point("p1", medium, {"s1"}), point("p2", high, {"t9"})}),
                      {pair("s1"), pair("s1", "t9")},
                      {{"s1", high}}},
        HighlightCase{"SharedPairIdLaterWithoutLevel",
                      outline(risk, {point("p1", medium, {"t1"})}),
                      {pair("s1", "t1"), pair("s1", "t2")},
                      {{"s1", medium}}},
        // Ids match as canonically equivalent text; the map keeps each pair's own
        // spelling, under which the captions look their rows up.
        HighlightCase{"CanonicallyEquivalentIds",
                      outline(importance, {point("p1", high, {"段落-é"})}),
                      {pair("段落-e\u0301"), pair("段落-e"), pair("段落")},
                      {{"段落-e\u0301", high}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CaptionHighlights, AcceptAnyRangeOfPairs)
{
    const auto marked = outline(importance, {point("p1", high, {"s2"})});
    const QList<CaptionTimelinePair> pairs{pair("s1"), pair("s2")};
    EXPECT_EQ(LiveOutline::captionHighlights(marked, pairs), (CaptionHighlights{{"s2", high}}));
}

} // namespace
