#pragma once

#include "captions/CaptionTimelinePair.h"
#include "captions/CaptionTranscript.h"

#include <optional>
#include <span>
#include <vector>

// How the rows of one call differ from those of the call before: the rows before
// firstChangedRow are the same; from there on, oldRowCount − firstChangedRow rows were
// replaced by newRowCount − firstChangedRow rows. A caption arriving at the end of a live
// transcript is one row appended (or the last row changed), so a list view updates that
// row alone.
struct CaptionPairsChange
{
    qsizetype firstChangedRow = 0;
    qsizetype oldRowCount = 0;
    qsizetype newRowCount = 0;

    [[nodiscard]] bool isEmpty() const { return firstChangedRow == oldRowCount && firstChangedRow == newRowCount; }
    friend bool operator==(const CaptionPairsChange &, const CaptionPairsChange &) = default;
};

// The caption rows of one place that shows a transcript, kept between reads.
//
// Reading an unchanged transcript costs a comparison of two revisions. While a live
// transcript grows at its end, only its last rows are paired again: a row settles once
// 16 newer rows follow it and its own segments (its source and its linked translation,
// translations into other languages aside) stand in order at the start of what is not yet
// settled; after that no growth of the transcript can change it. Anything else (a change
// among the settled segments, another output, no output, an unsettled translation that
// does not name its source, or one whose source has settled) pairs the whole transcript
// again, with the same result as CaptionTimelinePair::pairs.
//
// A value owned by its reader; main thread only.
class CaptionPairsCache final
{
public:
    // Never settled: the newest rows, where captions still arrive and change.
    static constexpr qsizetype unsettledMargin = 16;

    // Diagnostics; nothing in the application depends on them.
    struct Counters
    {
        qint64 computeCount = 0;            // calls that paired anything
        qint64 wholeTranscriptPairings = 0; // of those, the ones that paired the whole transcript
        qint64 identityHits = 0;            // calls answered by the revision alone
        qint64 pairedSegments = 0;          // segments handed to the pairing, all calls together
    };

    // The rows of `transcript` for `output`; valid until the next call.
    const std::vector<CaptionTimelinePair> &pairs(const CaptionTranscript &transcript,
                                                  std::optional<LanguageCode> output);

    // What the last call changed.
    [[nodiscard]] const CaptionPairsChange &lastChange() const { return m_lastChange; }
    // Calls of pairs() so far. A window that shares the cache with another takes
    // lastChange() as its own only when no other read came between its own two: the count
    // after its read is one more than after its previous read.
    [[nodiscard]] quint64 readCount() const { return m_readCount; }
    [[nodiscard]] const Counters &counters() const { return m_counters; }
    [[nodiscard]] const std::vector<CaptionTimelinePair> &cached() const { return m_cached; }
    [[nodiscard]] std::optional<LanguageCode> output() const { return m_output; }
    // The settled rows are the first settledRowCount() rows of cached(), made of the first
    // settledSegmentCount() segments of the transcript.
    [[nodiscard]] qsizetype settledRowCount() const { return m_settledRowCount; }
    [[nodiscard]] qsizetype settledSegmentCount() const { return m_settledSegmentCount; }

    // How many leading segments of the two are equal in every field.
    [[nodiscard]] static qsizetype commonPrefixCount(std::span<const TranscriptSegment> a,
                                                     std::span<const TranscriptSegment> b);

private:
    // The rows of the segments from `from` on, paired alone; none when that could differ
    // from pairing them with the settled part: a translation into `output` there that does
    // not name its source, or one whose source is not there.
    [[nodiscard]] static std::optional<std::vector<CaptionTimelinePair>>
    tailPairs(std::span<const TranscriptSegment> segments, qsizetype from, LanguageCode output);
    void advanceSettledRows(std::span<const TranscriptSegment> segments, LanguageCode output);

    quint64 m_revision = 0;
    qsizetype m_segmentCount = 0;
    std::optional<LanguageCode> m_output;
    std::vector<CaptionTimelinePair> m_cached;
    qsizetype m_settledSegmentCount = 0;
    qsizetype m_settledRowCount = 0;
    Counters m_counters;
    CaptionPairsChange m_lastChange;
    quint64 m_readCount = 0;
};

// One reader of a cache that several windows read: right after each of its reads, it tells
// whether the cache's change report is relative to this reader's previous read. It is not
// when another reader came between (or before the first read, or after reset()): the
// reader must then compare the rows itself.
class CaptionPairsReader final
{
public:
    [[nodiscard]] std::optional<CaptionPairsChange> changeSinceOwnRead(const CaptionPairsCache &cache)
    {
        const bool inStep = m_lastReadCount && cache.readCount() == *m_lastReadCount + 1;
        m_lastReadCount = cache.readCount();
        return inStep ? std::optional(cache.lastChange()) : std::nullopt;
    }
    // The reader stopped reading: its next read starts afresh.
    void reset() { m_lastReadCount.reset(); }

private:
    std::optional<quint64> m_lastReadCount;
};
