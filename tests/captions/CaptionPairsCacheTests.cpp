// The pairing cache: what a read costs, what growth pairs again, and that its rows are
// always those of pairing the whole transcript.
#include "CaptionTestSupport.h"

#include "captions/CaptionPairsCache.h"
#include "realtime/TranscriptSegmentList.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using namespace CaptionTest;

QByteArray segID(int n)
{
    return QByteArrayLiteral("seg-") + QByteArray::number(n);
}

// One caption of a live lecture as the session keeps it: the source at n seconds, then its
// Spanish and French translations, whose ids name it.
void appendCaption(CaptionTranscript &transcript, int n)
{
    const QByteArray id = segID(n);
    transcript.append(source(id.constData(), n * 1000));
    transcript.append(translation((id + ":translation:es").constData(), n * 1000, es));
    transcript.append(translation((id + ":translation:fr").constData(), n * 1000, fr));
}

CaptionTranscript lecture(int captions)
{
    CaptionTranscript transcript;
    for (int n = 0; n < captions; ++n)
        appendCaption(transcript, n);
    return transcript;
}

void expectWholePairing(const std::vector<CaptionTimelinePair> &rows, const CaptionTranscript &transcript,
                        std::optional<LanguageCode> output)
{
    EXPECT_EQ(rowIDs(rows), rowIDs(CaptionTimelinePair::pairs(transcript.segments(), output)));
    EXPECT_EQ(rows, CaptionTimelinePair::pairs(transcript.segments(), output));
}

TEST(CaptionPairsCache, AnUnchangedReadIsAnIdentityCheck)
{
    const CaptionTranscript transcript = lecture(40);
    CaptionPairsCache cache;
    const std::vector<CaptionTimelinePair> &first = cache.pairs(transcript, es);
    EXPECT_EQ(cache.counters().computeCount, 1);
    EXPECT_EQ(cache.counters().wholeTranscriptPairings, 1);
    EXPECT_EQ(cache.lastChange(), (CaptionPairsChange{0, 0, 40}));
    const qint64 paired = cache.counters().pairedSegments;

    const std::vector<CaptionTimelinePair> &again = cache.pairs(transcript, es);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(cache.counters().identityHits, 1);
    EXPECT_EQ(cache.counters().computeCount, 1);
    EXPECT_EQ(cache.counters().pairedSegments, paired);
    EXPECT_TRUE(cache.lastChange().isEmpty());

    // A copy holds the same segments under the same revision.
    const CaptionTranscript copy = transcript;
    cache.pairs(copy, es);
    EXPECT_EQ(cache.counters().identityHits, 2);
    EXPECT_EQ(cache.counters().computeCount, 1);
}

TEST(CaptionPairsCache, GrowthPairsOnlyTheUnsettledRowsAndSaysWhichRowsChanged)
{
    CaptionTranscript transcript = lecture(40);
    CaptionPairsCache cache;
    cache.pairs(transcript, es);
    // All but the last 16 rows settled, each with its three segments, except that the last
    // French one is left for the next row's walk to step over.
    EXPECT_EQ(cache.settledRowCount(), 24);
    EXPECT_EQ(cache.settledSegmentCount(), 71);

    const qint64 pairedBefore = cache.counters().pairedSegments;
    transcript.append(source(segID(40).constData(), 40000));
    expectWholePairing(cache.pairs(transcript, es), transcript, es);
    EXPECT_EQ(cache.counters().computeCount, 2);
    EXPECT_EQ(cache.counters().wholeTranscriptPairings, 1);
    EXPECT_EQ(cache.counters().pairedSegments - pairedBefore, 121 - 71);
    EXPECT_EQ(cache.lastChange(), (CaptionPairsChange{40, 40, 41})); // one row appended
    EXPECT_EQ(cache.settledRowCount(), 25);

    transcript.append(translation((segID(40) + ":translation:es").constData(), 40000, es));
    expectWholePairing(cache.pairs(transcript, es), transcript, es);
    EXPECT_EQ(cache.lastChange(), (CaptionPairsChange{40, 41, 41})); // the last row changed

    transcript.append(translation((segID(40) + ":translation:fr").constData(), 40000, fr));
    expectWholePairing(cache.pairs(transcript, es), transcript, es);
    EXPECT_TRUE(cache.lastChange().isEmpty()); // another language: no row changed
    EXPECT_EQ(cache.counters().wholeTranscriptPairings, 1);
}

TEST(CaptionPairsCache, WhatPairsTheWholeTranscriptAgain)
{
    struct Case
    {
        const char *name;
        std::function<void(CaptionTranscript &)> change;
        std::optional<LanguageCode> output;
        bool pairsWhole;
    };
    const auto segment = [](CaptionTranscript &t, qsizetype index) { return t.segments()[size_t(index)]; };
    const Case cases[] = {
        {"nothing, another output", [](CaptionTranscript &) {}, fr, true},
        {"nothing, no output", [](CaptionTranscript &) {}, std::nullopt, true},
        {"a settled segment edited",
         [&](CaptionTranscript &t) {
             TranscriptSegment edited = segment(t, 3);
             edited.text = QStringLiteral("corrected");
             t.replace(3, edited);
         },
         es, true},
        {"cut into the settled part", [](CaptionTranscript &t) { t.truncate(60); }, es, true},
        {"an unsettled translation without a link",
         [](CaptionTranscript &t) { t.append(translation("seg-40-es", 40000, es)); }, es, true},
        {"an unsettled translation whose source has settled",
         [](CaptionTranscript &t) { t.append(translation("seg-2:translation:late", 40000, es)); }, es, true},
        {"a new caption that sorts before the settled rows",
         [](CaptionTranscript &t) { t.append(source("early", 500)); }, es, true},
        {"a new caption at the end", [](CaptionTranscript &t) { appendCaption(t, 40); }, es, false},
        {"a translation into another language", [](CaptionTranscript &t) { t.append(translation("x", 3, fr)); }, es,
         false},
        {"cut back, settled part kept", [](CaptionTranscript &t) { t.truncate(100); }, es, false},
        {"an unsettled segment edited",
         [&](CaptionTranscript &t) {
             TranscriptSegment edited = segment(t, 110);
             edited.text = QStringLiteral("corrected");
             t.replace(110, edited);
         },
         es, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaptionTranscript transcript = lecture(40);
        CaptionPairsCache cache;
        cache.pairs(transcript, es);
        ASSERT_EQ(cache.settledSegmentCount(), 71);
        c.change(transcript);
        expectWholePairing(cache.pairs(transcript, c.output), transcript, c.output);
        EXPECT_EQ(cache.counters().computeCount, 2);
        EXPECT_EQ(cache.counters().wholeTranscriptPairings, c.pairsWhole ? 2 : 1);
    }
}

TEST(CaptionPairsCache, ShortTranscriptsSettleNothing)
{
    // Linked translations: each growth pairs its tail, which is the whole transcript.
    // Unlinked ones: each growth pairs the whole transcript. The rows are the same.
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        CaptionTranscript transcript;
        CaptionPairsCache cache;
        for (int n = 0; n < 16; ++n) {
            transcript.append(source(segID(n).constData(), n * 1000));
            transcript.append(translation((segID(n) + (linked ? ":translation:es" : "-es")).constData(), n * 1000));
            expectWholePairing(cache.pairs(transcript, es), transcript, es);
            EXPECT_EQ(cache.settledRowCount(), 0);
        }
        EXPECT_EQ(cache.counters().computeCount, 16);
        EXPECT_EQ(cache.counters().wholeTranscriptPairings, linked ? 1 : 16);
    }
}

TEST(CaptionPairsCache, ANoOutputReadNeverReuses)
{
    const CaptionTranscript transcript = lecture(3);
    CaptionPairsCache cache;
    cache.pairs(transcript, std::nullopt);
    expectWholePairing(cache.pairs(transcript, std::nullopt), transcript, std::nullopt);
    EXPECT_EQ(cache.counters().wholeTranscriptPairings, 2);
    EXPECT_EQ(cache.counters().identityHits, 0);
}

TEST(CaptionPairsCache, AReaderFarBehindPairsEverythingAgain)
{
    CaptionTranscript transcript = lecture(40);
    CaptionPairsCache cache;
    cache.pairs(transcript, es);
    for (int n = 40; n < 400; ++n)
        appendCaption(transcript, n); // more changes than the transcript remembers
    expectWholePairing(cache.pairs(transcript, es), transcript, es);
    EXPECT_EQ(cache.counters().wholeTranscriptPairings, 2);
}

TEST(CaptionPairsCache, TwoTranscriptsNeverPassForEachOther)
{
    CaptionTranscript a = lecture(30);
    CaptionTranscript b = a;
    CaptionPairsCache cache;
    cache.pairs(a, es);
    // Each changes differently from their shared past; the cache read a's change.
    TranscriptSegment edited = a.segments()[0];
    edited.text = QStringLiteral("only in a");
    a.replace(0, edited);
    cache.pairs(a, es);
    b.append(source("only-in-b", 99000));
    expectWholePairing(cache.pairs(b, es), b, es);
    EXPECT_EQ(cache.counters().wholeTranscriptPairings, 3);
}

// A live session in fast motion: captions arrive, their translations follow a little
// later, and recent ones are corrected; with disruptions, the odd caption also starts with
// no known time and the odd translation does not name its source. After every event the
// cache's rows are those of pairing the whole transcript, and its report of changed rows
// turns the old rows into the new ones.
TEST(CaptionPairsCache, FollowsALiveSessionExactly)
{
    for (const bool disrupted : {false, true}) {
        SCOPED_TRACE(disrupted ? "with disruptions" : "orderly");
        std::mt19937 random(7);
        TranscriptSegmentList live;
        CaptionTranscript transcript;
        CaptionPairsCache cache;
        std::vector<CaptionTimelinePair> shown;
        int next = 0;
        for (int step = 0; step < 3000; ++step) {
            const unsigned roll = random() % 100;
            TranscriptSegment segment;
            if (roll < 40 || next == 0) {
                const bool untimed = disrupted && roll % 37 == 0;
                segment = source(segID(next).constData(), untimed ? 0 : next * 1500 + qint64(random() % 400));
                ++next;
            } else if (roll < 85) {
                // A translation of one of the newest captions, into either language (or a
                // new version of one).
                const int n = next - 1 - int(random() % unsigned(std::min(next, 4)));
                const LanguageCode target = random() % 2 ? es : fr;
                const QByteArray id = segID(n) + (target == es ? ":translation:es" : ":translation:fr");
                segment = translation(id.constData(), n * 1500 + qint64(random() % 400), target);
            } else if (roll < 97 || !disrupted) {
                // A correction of a recent segment.
                const qsizetype size = transcript.size();
                segment = transcript.segments()[size_t(size - 1 - qsizetype(random() % std::min<qsizetype>(size, 10)))];
                segment.text += QStringLiteral(" more");
            } else {
                segment = translation((segID(next) + "-es").constData(), qint64(random() % unsigned(next + 1)) * 1500);
            }
            const std::optional<TranscriptSegmentList::Upserted> upserted = live.upsert(segment);
            ASSERT_TRUE(upserted);
            transcript.apply(upserted->change, live.segments());
            ASSERT_EQ(std::vector(transcript.segments().begin(), transcript.segments().end()), live.segments());

            const std::vector<CaptionTimelinePair> &rows = cache.pairs(transcript, es);
            ASSERT_EQ(rows, CaptionTimelinePair::pairs(transcript.segments(), es)) << "step " << step;
            const CaptionPairsChange &change = cache.lastChange();
            ASSERT_EQ(change.oldRowCount, qsizetype(shown.size()));
            ASSERT_EQ(change.newRowCount, qsizetype(rows.size()));
            shown.erase(shown.begin() + change.firstChangedRow, shown.end());
            shown.insert(shown.end(), rows.begin() + change.firstChangedRow, rows.end());
            ASSERT_EQ(shown, rows) << "step " << step;
        }
        // An orderly session pairs only its newest rows once it is under way.
        if (!disrupted) {
            EXPECT_EQ(cache.counters().wholeTranscriptPairings, 1);
        }
    }
}

} // namespace
