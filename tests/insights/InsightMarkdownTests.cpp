/*
 * Pins, character for character, the Markdown written for insight summaries, mind maps, outlines
 * and transcripts. Each group follows one pattern: a case struct holds the input and the expected
 * text, a parameterised test makes the call and compares, and an instantiation lists the cases.
 * Small builders turn short literals into the nested values the functions take. Whole documents
 * are compared through sameMarkdown, single lines with a plain EXPECT_EQ. The cases share no
 * mutable state, so they can run in any order or alone.
 */
#include "insights/InsightMarkdown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A readable diff of two Markdown texts when they differ.
testing::AssertionResult sameMarkdown(const QString &actual, const QString &expected)
{
    // Nothing is normalised before comparing, so a trailing space, a missing blank line or an
    // extra newline at the end fails the case.
    if (actual == expected)
        return testing::AssertionSuccess();
    // Both texts are printed whole with their real line breaks, which shows a misplaced block more
    // readily than one escaped string; toStdString gives UTF-8, so Chinese text survives.
    return testing::AssertionFailure() << "actual:\n" << actual.toStdString() << "\n--- expected:\n"
                                       << expected.toStdString();
}

// Serves each case struct through its name member. GoogleTest accepts only letters, digits and
// underscores here and needs the names unique within a suite, so a new case must be called
// something like SecondsRoundDown, without spaces or dashes.
template <typename Case>
std::string markdownCaseName(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

// --- stamps --------------------------------------------------------------------

struct StampsCase
{
    // Only the pointer is stored, so the name has to be a string literal or something else that
    // outlives the copies GoogleTest makes of the case.
    const char *name;
    QList<RecordingInsightReference> references;
    QString expected;
};

// The fixture adds nothing of its own, but TestWithParam is bound to one parameter type, so each
// case struct needs its own class, which also names the suite.
class InsightReferenceStamps : public testing::TestWithParam<StampsCase>
{
};

TEST_P(InsightReferenceStamps, AreBracketedMomentsJoinedWithASpace)
{
    EXPECT_EQ(referenceStamps(GetParam().references), GetParam().expected);
}

// Stamps count whole seconds: 61'999 ms is 61 s, hence 01:01, and the last 999 ms are dropped.
// Minutes run on past 59 with no hours field: 3'725'000 ms is 3725 s, or 62 min 5 s. The last case
// puts the later moment first to show that references aren't sorted, and the segment ids never
// reach the text.
INSTANTIATE_TEST_SUITE_P(Cases, InsightReferenceStamps,
                         testing::Values(StampsCase{"None", {}, ""},
                                         StampsCase{"SecondsRoundDown", {{"s", 61'999}}, "[01:01]"},
                                         StampsCase{"NegativeIsZero", {{"s", -20}}, "[00:00]"},
                                         StampsCase{"MinutesPastAnHour", {{"s", 3'725'000}}, "[62:05]"},
                                         StampsCase{"InGivenOrder", {{"b", 9'000}, {"a", 4'000}}, "[00:09] [00:04]"}),
                         markdownCaseName<StampsCase>);

// --- summary -------------------------------------------------------------------

RecordingInsightResult insightTitled(const char *title)
{
    // The shared starting point for the summary and mind map cases. Parts not set here keep their
    // defaults, which is why a summary of this value is a title line and nothing more.
    RecordingInsightResult result;
    result.schema = QStringLiteral("voxtide.insights");
    result.version = 1;
    // The titles hold Chinese characters, so the bytes must be decoded as UTF-8.
    result.title = QString::fromUtf8(title);
    return result;
}

// Fills every part the summary can show, so one value drives both heading levels and the two
// expected texts differ only in their number signs.
RecordingInsightResult fullInsight()
{
    RecordingInsightResult result = insightTitled("热力学 Lecture 3");
    result.subtitle = QStringLiteral("  Entropy and *heat*  ");
    // The single line break belongs to the overview and must stay single; a blank line there would
    // split it into two blocks.
    result.overview = QStringLiteral("We met entropy.\nThen heat engines.");
    result.topics = {QStringLiteral("熵"), QStringLiteral("Carnot # cycle")};
    // Each section covers another mix: the first has body and references, the second neither, the
    // third only a reference, at -5 ms, which is stamped 00:00. The printed numbers come from the
    // position in this list, not from the ids.
    result.sections = {
        {"s1", "Entropy", "Disorder grows.", {{"seg-1", 61'999}, {"seg-2", 3'725'000}}},
        {"s2", "Aside", "", {}},
        {"s3", "", "", {{"seg-3", -5}}},
    };
    return result;
}

struct SummaryCase
{
    const char *name;
    RecordingInsightResult result;
    // Sets the number signs of the title; the overview and the section headings sit one level
    // deeper. Level 1 gives # and ##, level 3 gives ### and ####. The topics line is a plain
    // paragraph at either level.
    int headingLevel;
    QString expected;
};

class InsightSummaryMarkdown : public testing::TestWithParam<SummaryCase>
{
};

TEST_P(InsightSummaryMarkdown, PutsEachPresentPartInItsOwnBlock)
{
    EXPECT_TRUE(sameMarkdown(summaryMarkdown(GetParam().result, GetParam().headingLevel), GetParam().expected));
}

// One blank line stands between blocks and none after the last. A missing part leaves no gap: the
// second section's heading is followed directly by the third's. The space after "# " and after "3.
// " is part of the expected text, so an editor that strips such spaces would break these cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsightSummaryMarkdown,
    testing::Values(
        SummaryCase{"TitleAlone", insightTitled("Lecture"), 3, "### Lecture"},
        // The title line stands even without a title.
        SummaryCase{"EmptyTitle", insightTitled(""), 1, "# "},
        // Texts stay as written: untrimmed, unescaped, in any script. A section without body
        // or references is its heading alone; one with an empty heading keeps its number.
        SummaryCase{"Everything", fullInsight(), 1,
                    "# 热力学 Lecture 3\n\n"
                    "  Entropy and *heat*  \n\n"
                    "## Overview\n\n"
                    "We met entropy.\nThen heat engines.\n\n"
                    "Topics: 熵 · Carnot # cycle\n\n"
                    "## 1. Entropy\n\n"
                    "Disorder grows.\n\n"
                    "[01:01] [62:05]\n\n"
                    "## 2. Aside\n\n"
                    "## 3. \n\n"
                    "[00:00]"},
        SummaryCase{"ExportLevel", fullInsight(), 3,
                    "### 热力学 Lecture 3\n\n"
                    "  Entropy and *heat*  \n\n"
                    "#### Overview\n\n"
                    "We met entropy.\nThen heat engines.\n\n"
                    "Topics: 熵 · Carnot # cycle\n\n"
                    "#### 1. Entropy\n\n"
                    "Disorder grows.\n\n"
                    "[01:01] [62:05]\n\n"
                    "#### 2. Aside\n\n"
                    "#### 3. \n\n"
                    "[00:00]"}),
    markdownCaseName<SummaryCase>);

// --- mind map ------------------------------------------------------------------

RecordingMindMapNode markdownMindNode(const char *id, std::optional<QString> parent, const char *label,
                                      const char *detail = "", QList<RecordingInsightReference> references = {})
{
    // A node without a parent is a root; otherwise parent holds the id of another node, which may
    // come later in the list or, as in the broken case, lead round in a circle.
    return RecordingMindMapNode{QString::fromUtf8(id), std::move(parent), QString::fromUtf8(label),
                                QString::fromUtf8(detail), std::move(references)};
}

// The title "Lecture" is there to show that it doesn't leak: the expected texts begin with the
// fixed words "Mind map" instead.
RecordingInsightResult insightWithMindMap(QList<RecordingMindMapNode> nodes)
{
    RecordingInsightResult result = insightTitled("Lecture");
    result.mindMap.nodes = std::move(nodes);
    return result;
}

struct MindMapMarkdownCase
{
    const char *name;
    QList<RecordingMindMapNode> nodes;
    // Affects only the heading line; the list beneath is indented by depth in the tree, whatever
    // the level.
    int headingLevel;
    QString expected;
};

class InsightMindMapMarkdown : public testing::TestWithParam<MindMapMarkdownCase>
{
};

TEST_P(InsightMindMapMarkdown, IsANestedListOfTheRepairedTree)
{
    const MindMapMarkdownCase &c = GetParam();
    EXPECT_TRUE(sameMarkdown(mindMapMarkdown(insightWithMindMap(c.nodes), c.headingLevel), c.expected));
}

// Each level of depth adds two spaces: a sits under r at two, a1 under a at four. After the label
// come the detail, behind a dash, and then the stamps, each left out when empty. In the broken
// list x and y name each other as parent, so neither leads to the root; the expected tree hangs X
// under Root with Y below it. The last node reuses the id x and still gets a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsightMindMapMarkdown,
    testing::Values(
        MindMapMarkdownCase{"NoNodes", {}, 2, "## Mind map"},
        MindMapMarkdownCase{
            "DetailsStampsAndIndentation",
            {markdownMindNode("r", std::nullopt, "熵", "", {{"s", 3'725'000}}),
             markdownMindNode("a", "r", "Second law", "never decreases", {{"s", 61'999}, {"t", 1'000}}),
             markdownMindNode("a1", "a", "Carnot *engine*"), markdownMindNode("b", "r", "Heat", "flows")},
            1,
            "# Mind map\n\n"
            "- 熵 [62:05]\n"
            "  - Second law — never decreases [01:01] [00:01]\n"
            "    - Carnot *engine*\n"
            "  - Heat — flows"},
        // However broken the list, every node is written once, in the tree the map repairs.
        MindMapMarkdownCase{"RepairedTree",
                            {markdownMindNode("r", std::nullopt, "Root"), markdownMindNode("x", "y", "X"),
                             markdownMindNode("y", "x", "Y"), markdownMindNode("x", "r", "Second X")},
                            2,
                            "## Mind map\n\n"
                            "- Root\n"
                            "  - X\n"
                            "    - Y\n"
                            "  - Second X"}),
    markdownCaseName<MindMapMarkdownCase>);

// --- outline -------------------------------------------------------------------

LiveOutlinePoint markdownPoint(const char *id, qint64 startMs, LiveOutlineLevel level, const char *text,
                               std::optional<QString> heading = std::nullopt)
{
    // In these cases a point that carries a heading opens a new paragraph, and the points after it
    // without one belong to that paragraph.
    return LiveOutlinePoint{QString::fromUtf8(id), QString::fromUtf8(text), level, startMs, {}, std::move(heading)};
}

// A term is written by its first text when the second is empty, as in "entropy"; when both are
// given the second leads and the first follows in brackets, as in "entropy (熵)". A definition
// comes after a dash.
LiveOutline markdownOutline(LanguageCode language, LiveOutlineTagMeaning meaning, std::vector<LiveOutlinePoint> points,
                            std::vector<LiveOutlineTerm> terms = {})
{
    // The recording id, the session kind and the time are fixed filler that no expected text
    // shows; a constant moment in UTC keeps the value independent of the machine's clock and time
    // zone.
    return LiveOutline(QStringLiteral("rec-1"), language, std::nullopt, LiveOutlineSessionKind::lecture, meaning,
                       std::move(points), std::move(terms), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
}

struct OutlineMarkdownCase
{
    const char *name;
    LiveOutline outline;
    QString expected;
};

class LiveOutlineMarkdown : public testing::TestWithParam<OutlineMarkdownCase>
{
};

// Flagged points leave the prose and become list items under it. With importance only the high
// level is flagged; with risk the low level is listed as well.
TEST_P(LiveOutlineMarkdown, NumbersParagraphsAndListsFlaggedPointsAndTerms)
{
    const LiveOutline &outline = GetParam().outline;
    // The wording follows the outline's own language, so one argument of a case switches the
    // labels on the flagged points. The "AI outline" heading stays English even for Chinese.
    EXPECT_TRUE(sameMarkdown(outlineMarkdown(outline, LiveOutlineWording(outline.targetLanguage())),
                             GetParam().expected));
}

using Level = LiveOutlineLevel;
using Meaning = LiveOutlineTagMeaning;

// A paragraph ends where the next one starts: Methods begins at 65'000 ms, so Intro runs from
// 00:00 to 01:05, while the last paragraph has no end and shows its start alone. In the first of
// these, p1 and p3 join as "Welcome. Bring notes." because the points are trimmed and set one
// space apart, and p2, though it lies between them, moves to the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveOutlineMarkdown,
    testing::Values(
        OutlineMarkdownCase{"Empty", markdownOutline(LanguageCode::english, Meaning::importance, {}), "## AI outline"},
        // The second paragraph holds only a flagged point, so it has no prose block.
        OutlineMarkdownCase{
            "EnglishWithTerms",
            markdownOutline(LanguageCode::english, Meaning::importance,
                            {markdownPoint("p1", 0, Level::note, "Welcome.", QStringLiteral("Intro")),
                             markdownPoint("p2", 5'000, Level::high, "Exam on Friday."),
                             markdownPoint("p3", 12'000, Level::medium, " Bring notes. "),
                             markdownPoint("p4", 65'000, Level::high, "Key idea", QStringLiteral("Methods"))},
                            {{"entropy", "", "a measure of disorder", {}}, {"熵", "entropy", "", {}}}),
            "## AI outline\n\n"
            "### 1. Intro [00:00 – 01:05]\n\n"
            "Welcome. Bring notes.\n\n"
            "- Important [00:05] Exam on Friday.\n\n"
            "### 2. Methods [01:05]\n\n"
            "- Important [01:05] Key idea\n\n"
            "### Terms\n\n"
            "- entropy — a measure of disorder\n"
            "- entropy (熵)"},
        // Chinese prose joins without spaces; no terms, no terms block.
        OutlineMarkdownCase{"SimplifiedRiskWithoutTerms",
                            markdownOutline(LanguageCode::mandarin, Meaning::risk,
                                            {markdownPoint("p1", 0, Level::note, "第一点。"),
                                             markdownPoint("p2", 1'000, Level::note, "第二点。"),
                                             markdownPoint("p3", 2'000, Level::high, "高压电"),
                                             markdownPoint("p4", 3'000, Level::low, "地面湿滑")}),
                            "## AI outline\n\n"
                            "### 1. [00:00]\n\n"
                            "第一点。第二点。\n\n"
                            "- 高风险 [00:02] 高压电\n"
                            "- 低风险 [00:03] 地面湿滑"},
        OutlineMarkdownCase{"PastAnHour",
                            markdownOutline(LanguageCode::english, Meaning::importance,
                                            {markdownPoint("p1", 3'600'000, Level::note, "Recap",
                                                           QStringLiteral("Wrap-up")),
                                             markdownPoint("p2", 3'725'000, Level::note, "Q&A",
                                                           QStringLiteral("Q&A"))}),
                            "## AI outline\n\n"
                            "### 1. Wrap-up [60:00 – 62:05]\n\n"
                            "Recap\n\n"
                            "### 2. Q&A [62:05]\n\n"
                            "Q&A"}),
    markdownCaseName<OutlineMarkdownCase>);

struct OutlineLineCase
{
    const char *name;
    LiveOutlinePoint point;
    LiveOutlineTagMeaning meaning;
    // Given directly instead of through a language, so a case can ask for the traditional script
    // by itself.
    LiveOutlineWording::Script script;
    QString expected;
};

class LiveOutlinePointMarkdownLine : public testing::TestWithParam<OutlineLineCase>
{
};

// The same level can go either way: medium has no chip when tags mean importance, but has one when
// they mean risk. Without a chip the line begins at the stamp, with no leading space.
TEST_P(LiveOutlinePointMarkdownLine, ShowsTheChipOnlyWhenTheLevelCarriesOne)
{
    const OutlineLineCase &c = GetParam();
    EXPECT_EQ(markdownLine(c.point, c.meaning, LiveOutlineWording(c.script)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveOutlinePointMarkdownLine,
    testing::Values(
        OutlineLineCase{"ImportantEnglish", markdownPoint("p", 61'999, Level::high, "Exam"), Meaning::importance,
                        LiveOutlineWording::Script::english, "Important [01:01] Exam"},
        OutlineLineCase{"NoChipBelowHighImportance", markdownPoint("p", 5'000, Level::medium, "Aside"),
                        Meaning::importance, LiveOutlineWording::Script::english, "[00:05] Aside"},
        OutlineLineCase{"MediumRiskTraditional", markdownPoint("p", 3'725'000, Level::medium, "濕滑"), Meaning::risk,
                        LiveOutlineWording::Script::traditional, "中風險 [62:05] 濕滑"}),
    markdownCaseName<OutlineLineCase>);

struct ParagraphHeadingCase
{
    const char *name;
    LiveOutlineParagraph paragraph;
    // Printed exactly as passed in; the heading function has no list to count from, so numbering
    // is the caller's job.
    int number;
    QString expected;
};

class LiveOutlineParagraphMarkdownHeading : public testing::TestWithParam<ParagraphHeadingCase>
{
};

TEST_P(LiveOutlineParagraphMarkdownHeading, JoinsNumberHeadingAndTimeRange)
{
    EXPECT_EQ(markdownHeading(GetParam().paragraph, GetParam().number), GetParam().expected);
}

// An end of nullopt stands for a paragraph still open at the end, which shows a single stamp in
// place of a range.
LiveOutlineParagraph markdownParagraph(std::optional<QString> heading, qint64 startMs, std::optional<qint64> endMs)
{
    LiveOutlineParagraph paragraph;
    paragraph.heading = std::move(heading);
    paragraph.startMs = startMs;
    paragraph.endMs = endMs;
    return paragraph;
}

// A missing heading must not leave a double space: number 12 at 3'725'000 ms gives "12. [62:05]".
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveOutlineParagraphMarkdownHeading,
    testing::Values(
        ParagraphHeadingCase{"HeadingAndRange", markdownParagraph(QStringLiteral("热力学"), 0, 65'000), 1,
                             "1. 热力学 [00:00 – 01:05]"},
        ParagraphHeadingCase{"NoHeadingNoEnd", markdownParagraph(std::nullopt, 3'725'000, std::nullopt), 12,
                             "12. [62:05]"}),
    markdownCaseName<ParagraphHeadingCase>);

// --- transcript ----------------------------------------------------------------

std::optional<TranscriptSegment> markdownSegment(const char *id, qint64 startMs, const char *text)
{
    // The segment is returned as an optional so that a call can stand beside std::nullopt in
    // markdownPair.
    TranscriptSegment segment;
    segment.id = QString::fromUtf8(id);
    segment.text = QString::fromUtf8(text);
    segment.startMs = startMs;
    // The one-second length is filler, since transcript rows show only a start.
    segment.endMs = startMs + 1'000;
    segment.isFinal = true;
    return segment;
}

CaptionTimelinePair markdownPair(qint64 startMs, std::optional<TranscriptSegment> source,
                                 std::optional<TranscriptSegment> translation)
{
    // The id is copied before the next line moves source and translation away; reading it from
    // them afterwards could give an emptied string. The source's id wins, then the translation's,
    // and "row" covers a pair with neither.
    const QString id = source ? source->id : translation ? translation->id : QStringLiteral("row");
    return CaptionTimelinePair{id, startMs, std::move(source), std::move(translation)};
}

struct TranscriptMarkdownCase
{
    const char *name;
    std::vector<CaptionTimelinePair> pairs;
    // Appears only in the heading, under its own name, so mandarin gives 普通话; the rows are not
    // affected by it.
    LanguageCode language;
    QString expected;
};

class CaptionTranscriptMarkdown : public testing::TestWithParam<TranscriptMarkdownCase>
{
};

TEST_P(CaptionTranscriptMarkdown, IndentsEachTranslationUnderItsSource)
{
    const TranscriptMarkdownCase &c = GetParam();
    EXPECT_TRUE(sameMarkdown(transcriptMarkdown(c.pairs, c.language), c.expected));
}

// The translation is indented by two spaces so that it stays inside its source's list item. When
// the source is empty or absent, the translation takes the place beside the stamp and no second
// line follows. Texts are not trimmed here, unlike outline points: the two spaces before *Late*
// add to the one after the stamp, making three. An empty list still gets its heading, with "No
// captions." below.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionTranscriptMarkdown,
    testing::Values(
        TranscriptMarkdownCase{"NoCaptions", {}, LanguageCode::english, "## Transcript · English\n\nNo captions."},
        TranscriptMarkdownCase{
            "Rows",
            {markdownPair(1'000, markdownSegment("s1", 1'000, "Good morning"),
                          markdownSegment("t1", 1'000, "早上好")),
             markdownPair(2'000, markdownSegment("s2", 2'000, "Source only"), std::nullopt),
             // Both texts empty: the stamp alone, without a trailing space.
             markdownPair(3'000, markdownSegment("s3", 3'000, ""), markdownSegment("t3", 3'000, "")),
             markdownPair(4'000, markdownSegment("s4", 4'000, ""), markdownSegment("t4", 4'000, "只有译文")),
             markdownPair(5'000, std::nullopt, markdownSegment("t5", 5'000, "Unclaimed translation")),
             markdownPair(3'725'000, markdownSegment("s6", 3'725'000, "  *Late*  "), std::nullopt)},
            LanguageCode::mandarin,
            "## Transcript · 普通话\n\n"
            "- [00:01] Good morning\n"
            "  早上好\n"
            "- [00:02] Source only\n"
            "- [00:03]\n"
            "- [00:04] 只有译文\n"
            "- [00:05] Unclaimed translation\n"
            "- [62:05]   *Late*  "}),
    markdownCaseName<TranscriptMarkdownCase>);

} // namespace
