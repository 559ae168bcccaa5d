// Pairing a transcript into caption rows, and finding the row at a moment.
#include "CaptionTestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <random>

namespace {

using namespace CaptionTest;

// Checks how CaptionTimelinePair turns a flat transcript into rows of a source and its
// translation. A table of transcripts goes through pairs(), and rowIDs() reduces the result to id,
// start, source id and translation id, with an empty string for a missing side. Further tests take
// the id and timing predicates and the lookup of a row by time on their own. The last one feeds
// pairs() random transcripts and checks rules that hold for whatever comes out. The tests share no
// changing state, so they can run in any order.
struct PairingCase
{
    const char *name;
    // Segments in arrival order, which several cases leave unsorted on purpose: pairs() has to
    // sort for itself.
    std::vector<TranscriptSegment> transcript;
    // Without a value there is no output language, and the rows hold sources alone.
    std::optional<LanguageCode> output;
    // Expected rows in display order. A row takes id and start from its source, and from the
    // translation only when it has no source: source x at 1000 with translation x at 90000 gives a
    // row at 1000.
    std::vector<RowIDs> rows;
};

// Time pairing reaches 2000 ms, the end included: a source at 1000 takes a translation at 3000 but
// not one at 3001. Matching ids ignore that distance. A linked id whose source is absent stays
// alone even at the very same start, because its id already says that it belongs elsewhere.
TEST(CaptionPairing, PairsEachCaseAsTheRulesSay)
{
    // With a source at 5000 and translations at 4700 and 5300, both are 300 away, so nothing pairs
    // and three rows result. Add a source at 4600 and it takes 4700, only 100 away, which leaves
    // 5300 as the one candidate for 5000. When all sources share one start, time says nothing, and
    // both sides are sorted and matched by position. The case with the ends of the qint64 range
    // guards the distance itself: max minus min does not fit in qint64, and wrapped around it
    // would be -1, which looks like a near match.
    const PairingCase cases[] = {
        {"empty transcript", {}, es, {}},
        {"only translations into other languages", {translation("a", 1000, fr), translation("b", 2000, fr)}, es, {}},
        {"no output: sources alone, every translation ignored",
         {source("a", 1000), translation("a", 1000), translation("a:translation:fr", 1000, fr), source("b", 2000),
          translation("x", 2000)},
         std::nullopt,
         {{"a", 1000, "a", ""}, {"b", 2000, "b", ""}}},
        {"translations into other languages are ignored, even with the source's id",
         {source("a", 1000), translation("a", 1000, fr)},
         es,
         {{"a", 1000, "a", ""}}},
        {"the same id pairs however far apart",
         {source("x", 1000), translation("x", 90000)},
         es,
         {{"x", 1000, "x", "x"}}},
        {"the id before the link marker pairs",
         {source("seg-7", 1000), translation("seg-7:translation:es", 60000)},
         es,
         {{"seg-7", 1000, "seg-7", "seg-7:translation:es"}}},
        {"a second marker: the id before the first one",
         {source("a", 1000), translation("a:translation:b:translation:es", 60000)},
         es,
         {{"a", 1000, "a", "a:translation:b:translation:es"}}},
        {"a second marker: the id before the second one",
         {source("a:translation:b", 1000), translation("a:translation:b:translation:es", 60000)},
         es,
         {{"a:translation:b", 1000, "a:translation:b", "a:translation:b:translation:es"}}},
        {"two links to one source: the later one stands alone",
         {source("s", 1000), translation("s:translation:x", 1200), translation("s:translation:es", 1000)},
         es,
         {{"s", 1000, "s", "s:translation:es"}, {"s:translation:x", 1200, "", "s:translation:x"}}},
        {"two links and two sources of one id: one each, in order",
         {source("s", 5000), source("s", 1000), translation("s:translation:b", 900), translation("s:translation:a", 4000)},
         es,
         {{"s", 1000, "s", "s:translation:b"}, {"s", 5000, "s", "s:translation:a"}}},
        {"an unlinked second translation of one key still pairs by time",
         {source("s", 1000), source("u", 2500), translation("s", 1000), translation("s:translation:a:b", 2600)},
         es,
         {{"s", 1000, "s", "s"}, {"u", 2500, "u", "s:translation:a:b"}}},
        {"corresponding structure pairs",
         {source("lec-3:source:12", 1000), translation("lec-3:translation:12", 60000)},
         es,
         {{"lec-3:source:12", 1000, "lec-3:source:12", "lec-3:translation:12"}}},
        {"structure with another prefix does not",
         {source("lec-3:source:12", 1000), translation("lec-4:translation:12", 60000)},
         es,
         {{"lec-3:source:12", 1000, "lec-3:source:12", ""},
          {"lec-4:translation:12", 60000, "", "lec-4:translation:12"}}},
        {"a linked translation without its source is never paired by time",
         {source("a", 1000), translation("b:translation:es", 1000)},
         es,
         {{"a", 1000, "a", ""}, {"b:translation:es", 1000, "", "b:translation:es"}}},
        {"exactly the window apart pairs", {source("a", 1000), translation("x", 3000)}, es, {{"a", 1000, "a", "x"}}},
        {"just beyond the window does not",
         {source("a", 1000), translation("x", 3001)},
         es,
         {{"a", 1000, "a", ""}, {"x", 3001, "", "x"}}},
        {"two equally near: no guess",
         {source("a", 5000), translation("x", 4700), translation("y", 5300)},
         es,
         {{"x", 4700, "", "x"}, {"a", 5000, "a", ""}, {"y", 5300, "", "y"}}},
        {"two equally near, but an earlier row takes one",
         {source("b", 4600), source("a", 5000), translation("x", 4700), translation("y", 5300)},
         es,
         {{"b", 4600, "b", "x"}, {"a", 5000, "a", "y"}}},
        {"the nearer of two pairs", {source("a", 5000), translation("x", 4000), translation("y", 5300)}, es,
         {{"x", 4000, "", "x"}, {"a", 5000, "a", "y"}}},
        {"one source and one translation at the same time",
         {source("a", 7000), translation("x", 7000)},
         es,
         {{"a", 7000, "a", "x"}}},
        {"no timing: pairs by position",
         {source("c", 0), source("a", 0), source("b", 0), translation("z", 0), translation("x", 0), translation("y", 0)},
         es,
         {{"a", 0, "a", "x"}, {"b", 0, "b", "y"}, {"c", 0, "c", "z"}}},
        {"no timing, one translation: the first source by time",
         {source("c", 0), source("a", 0), source("b", 0), translation("x", 0)},
         es,
         {{"a", 0, "a", "x"}, {"b", 0, "b", ""}, {"c", 0, "c", ""}}},
        {"no timing, fewer translations: the last source goes without",
         {source("c", 0), source("a", 0), source("b", 0), translation("y", 0), translation("x", 0)},
         es,
         {{"a", 0, "a", "x"}, {"b", 0, "b", "y"}, {"c", 0, "c", ""}}},
        {"no timing, one source: the first of its ties",
         {source("a", 0), translation("y", 0), translation("x", 0)},
         es,
         {{"a", 0, "a", "x"}, {"y", 0, "", "y"}}},
        {"no timing, one id twice: shown once, the next translation goes on",
         {source("a", 0), source("b", 0), translation("x", 0), translation("x", 0), translation("y", 0)},
         es,
         {{"a", 0, "a", "x"}, {"b", 0, "b", "y"}}},
        {"start times at the ends of the range are far apart",
         {source("a", std::numeric_limits<qint64>::max()), translation("x", std::numeric_limits<qint64>::min())},
         es,
         {{"x", std::numeric_limits<qint64>::min(), "", "x"}, {"a", std::numeric_limits<qint64>::max(), "a", ""}}},
        {"sources all at one time pair the leftovers by position",
         {source("a", 3000), source("b", 3000), translation("y", 9000), translation("x", 8000)},
         es,
         {{"a", 3000, "a", "x"}, {"b", 3000, "b", "y"}}},
        {"a translation-only row with a source's start sorts by id",
         {source("m", 1000), translation("z:translation:es", 1000), translation("b:translation:es", 1000)},
         es,
         {{"b:translation:es", 1000, "", "b:translation:es"},
          {"m", 1000, "m", ""},
          {"z:translation:es", 1000, "", "z:translation:es"}}},
        {"a translation id used once is used for good",
         {source("d", 1000), translation("d", 1100), translation("d", 1000)},
         es,
         {{"d", 1000, "d", "d"}}},
    };
    for (const PairingCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CaptionTimelinePair> rows = CaptionTimelinePair::pairs(c.transcript, c.output);
        // Compares the whole list, so a surplus row, a lost row or a different order fails as much
        // as a wrong pair.
        EXPECT_EQ(rowIDs(rows), c.rows);
    }
}

// The table above sees only ids and starts; here whole segments are compared, so a field lost or
// altered on the way into a row shows up.
TEST(CaptionPairing, RowsCarryTheSegmentsUnchanged)
{
    const std::vector<TranscriptSegment> transcript = {source("seg-1", 1000),
                                                       translation("seg-1:translation:es", 1100)};
    const std::vector<CaptionTimelinePair> rows = CaptionTimelinePair::pairs(transcript, es);
    // Must stop the test on failure, since rows[0] is read next.
    ASSERT_EQ(rows.size(), 1u);
    // The row's side is an optional: an empty one compares unequal to any segment, so this also
    // proves that the side is there.
    EXPECT_EQ(rows[0].source, transcript[0]);
    EXPECT_EQ(rows[0].translation, transcript[1]);
}

TEST(CaptionPairing, IdPredicates)
{
    struct Correspond
    {
        const char *source;
        const char *translation;
        bool corresponds;
    };
    // Ids correspond when their parts between colons are equal except that one has "source" where
    // the other has "translation". Empty parts do not count: "a::source:1:" and "a:translation::1"
    // both come down to three parts. The marker alone is not enough, nor are equal ids without
    // one, and the order of the arguments matters.
    const Correspond correspond[] = {
        {"lec-3:source:12", "lec-3:translation:12", true}, {"source:5", "translation:5", true},
        {"a::source:1:", "a:translation::1", true},        {"lec-3:source:12", "lec-4:translation:12", false},
        {"lec-3:source:12", "lec-3:translation:13", false}, {"lec-3:translation:12", "lec-3:translation:12", false},
        {"source", "translation", false},                  {"5", "5", false},
    };
    for (const Correspond &c : correspond)
        EXPECT_EQ(CaptionTimelinePair::idsCorrespond(QString::fromUtf8(c.source), QString::fromUtf8(c.translation)),
                  c.corresponds)
            << c.source << " / " << c.translation;

    // Only the end of the id decides: a marker followed by one last part. An earlier marker does
    // no harm, and even nothing before the marker is accepted.
    for (const char *linked : {"seg-7:translation:es", "a:translation:b:translation:es", ":translation:x"})
        EXPECT_TRUE(CaptionTimelinePair::isLinkedTranslationID(QString::fromUtf8(linked))) << linked;
    // The part after the marker must be there and must be the last, without a further colon. This
    // is why "s:translation:a:b" may still pair by time in the table above.
    for (const char *unlinked : {"seg-7", "seg-7:translation:", "seg-7:translation:es:", "seg-7:translation:a:b",
                                 "seg-7-es", "seg-7:translations:es"})
        EXPECT_FALSE(CaptionTimelinePair::isLinkedTranslationID(QString::fromUtf8(unlinked))) << unlinked;

    using Timing = std::vector<TranscriptSegment>;
    // Timing is degenerate when the starts cannot tell segments apart: two or more at one start,
    // or a single one at 0. A single segment at 5 has real timing, and an empty list is not
    // degenerate.
    EXPECT_FALSE(CaptionTimelinePair::hasDegenerateTiming(Timing{}));
    EXPECT_TRUE(CaptionTimelinePair::hasDegenerateTiming(Timing{source("a", 0)}));
    EXPECT_FALSE(CaptionTimelinePair::hasDegenerateTiming(Timing{source("a", 5)}));
    EXPECT_TRUE(CaptionTimelinePair::hasDegenerateTiming(Timing{source("a", 5), source("b", 5)}));
    EXPECT_FALSE(CaptionTimelinePair::hasDegenerateTiming(Timing{source("a", 5), source("b", 6)}));
}

TEST(CaptionPairing, TheRowAtAMoment)
{
    const std::vector<CaptionTimelinePair> rows =
        CaptionTimelinePair::pairs(std::vector{source("a", 1000), source("b", 5000)}, es);
    // Both rows start at 0, so this list has degenerate timing.
    const std::vector<CaptionTimelinePair> untimed =
        CaptionTimelinePair::pairs(std::vector{source("a", 0), source("b", 0)}, es);
    struct Lookup
    {
        qint64 atMs;
        // Position of the last row that has started by atMs; no value before the first start.
        std::optional<qsizetype> index;
        std::optional<QString> id;
    };
    // A row lasts until the next one starts: 4999 still belongs to "a", 5000 already to "b". The
    // last row has no end, so 99999 finds it too.
    const Lookup lookups[] = {
        {500, std::nullopt, std::nullopt}, {1000, 0, QStringLiteral("a")}, {4999, 0, QStringLiteral("a")},
        {5000, 1, QStringLiteral("b")},    {99999, 1, QStringLiteral("b")},
    };
    for (const Lookup &l : lookups) {
        EXPECT_EQ(CaptionTimelinePair::index(l.atMs, rows), l.index) << l.atMs;
        EXPECT_EQ(CaptionTimelinePair::currentPairID(l.atMs, rows), l.id) << l.atMs;
    }
    // Rows without timing: the last one starts at the moment, but none is playing.
    EXPECT_EQ(CaptionTimelinePair::index(0, untimed), 1);
    EXPECT_EQ(CaptionTimelinePair::currentPairID(0, untimed), std::nullopt);
    EXPECT_EQ(CaptionTimelinePair::index(0, {}), std::nullopt);
    EXPECT_EQ(CaptionTimelinePair::currentPairID(0, {}), std::nullopt);
}

// Whatever the transcript, every source is shown once, no translation twice, and the
// rows come in order. Start times crowd into a few values so that ties, ambiguity and
// order pairing all occur.
TEST(CaptionPairing, EverySegmentShownOnceInRowOrder)
{
    // The fixed seed repeats the same transcripts on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    // The shapes yield equal ids, linked ids, corresponding structure and ids with no relation at
    // all. Shape and kind of segment are drawn separately, so a source can also carry an id that
    // looks like a translation's.
    const char *const shapes[] = {"%1", "%1:translation:es", "x:source:%1", "x:translation:%1", "%1-es"};
    for (int round = 0; round < 300; ++round) {
        std::vector<TranscriptSegment> transcript;
        // From 0 to 39 segments, so empty transcripts occur as well.
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i) {
            // Gives only nine different starts, from 0 to 10000, and 0 in 8 of 18 combinations.
            const qint64 start = qint64(random() % 6) * 1000 * (random() % 3);
            // Five shapes times twelve numbers make 60 ids, few enough for repeats within one
            // transcript.
            const QString id = QString::fromUtf8(shapes[random() % 5]).arg(random() % 12);
            TranscriptSegment segment = random() % 2 ? source("", start) : translation("", start);
            // Sources have no target language and must stay that way, hence the first test. About
            // one translation in five turns French and must not appear in any row.
            if (segment.targetLanguage && random() % 5 == 0)
                segment.targetLanguage = fr;
            segment.id = id;
            transcript.push_back(segment);
        }
        const std::vector<CaptionTimelinePair> rows = CaptionTimelinePair::pairs(transcript, es);

        // Equal neighbours pass; only a row that orders before its predecessor fails.
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), CaptionTimelinePair::ordersBefore));
        qsizetype sources = 0;
        QSet<QString> shownTranslations;
        for (const CaptionTimelinePair &row : rows) {
            // Ends the test on an empty row, because the id check below reads the translation
            // whenever the source is missing.
            ASSERT_TRUE(row.source || row.translation);
            sources += row.source ? 1 : 0;
            if (row.translation) {
                EXPECT_EQ(row.translation->targetLanguage, es);
                EXPECT_FALSE(shownTranslations.contains(row.translation->id)) << row.translation->id.toStdString();
                shownTranslations.insert(row.translation->id);
            }
            EXPECT_EQ(row.id, row.source ? row.source->id : row.translation->id);
        }
        // Sources with the same id count separately, unlike translations, which are shown once per
        // id.
        EXPECT_EQ(sources, std::count_if(transcript.begin(), transcript.end(),
                                         [](const TranscriptSegment &s) { return !s.targetLanguage; }));
        // Every translation id into the output is shown, once.
        QSet<QString> expected;
        // The set folds repeated ids into one, matching what the rows may show. Comparing both
        // sets finds a translation that was dropped as well as one that should not be there.
        for (const TranscriptSegment &s : transcript)
            if (s.targetLanguage == es)
                expected.insert(s.id);
        EXPECT_EQ(shownTranslations, expected);
    }
}

} // namespace
