#include "captions/CaptionPairsCache.h"

#include <algorithm>

namespace {

// How many leading rows of the two are equal.
qsizetype commonRows(std::span<const CaptionTimelinePair> a, std::span<const CaptionTimelinePair> b)
{
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

} // namespace

const std::vector<CaptionTimelinePair> &CaptionPairsCache::pairs(const CaptionTranscript &transcript,
                                                                 std::optional<LanguageCode> output)
{
    ++m_readCount;
    const std::span<const TranscriptSegment> segments = transcript.segments();
    const qsizetype count = qsizetype(segments.size());
    const qsizetype oldRowCount = qsizetype(m_cached.size());
    // Without an output nothing is reused: such a call is never made twice in a row by
    // a reader that matters, and it keeps the settled rows tied to one language.
    const bool outputChanged = !m_output || m_output != output;

    qsizetype unchanged = 0;
    if (!outputChanged) {
        if (transcript.revision() == m_revision) {
            ++m_counters.identityHits;
            m_lastChange = CaptionPairsChange{oldRowCount, oldRowCount, oldRowCount};
            return m_cached;
        }
        // A history too old to tell counts as all changed.
        unchanged = transcript.unchangedPrefixSince(m_revision).value_or(0);
        if (unchanged == count && count == m_segmentCount) {
            // Changed and changed back: the same segments.
            m_revision = transcript.revision();
            m_lastChange = CaptionPairsChange{oldRowCount, oldRowCount, oldRowCount};
            return m_cached;
        }
    }

    ++m_counters.computeCount;
    std::optional<std::vector<CaptionTimelinePair>> tail;
    if (!outputChanged && unchanged >= m_settledSegmentCount) {
        tail = tailPairs(segments, m_settledSegmentCount, *output);
        if (tail && !tail->empty() && m_settledRowCount > 0
            && CaptionTimelinePair::ordersBefore(tail->front(), m_cached[size_t(m_settledRowCount - 1)]))
            tail.reset();
    }

    qsizetype firstChanged = 0;
    if (tail) {
        m_counters.pairedSegments += count - m_settledSegmentCount;
        const std::span<const CaptionTimelinePair> oldTail =
            std::span<const CaptionTimelinePair>(m_cached).subspan(size_t(m_settledRowCount));
        const qsizetype same = commonRows(oldTail, *tail);
        firstChanged = m_settledRowCount + same;
        m_cached.erase(m_cached.begin() + firstChanged, m_cached.end());
        m_cached.insert(m_cached.end(), std::make_move_iterator(tail->begin() + same),
                        std::make_move_iterator(tail->end()));
    } else {
        ++m_counters.wholeTranscriptPairings;
        m_counters.pairedSegments += count;
        m_settledSegmentCount = 0;
        m_settledRowCount = 0;
        std::vector<CaptionTimelinePair> rows = CaptionTimelinePair::pairs(segments, output);
        firstChanged = commonRows(m_cached, rows);
        m_cached = std::move(rows);
        // Room to grow in: the rows of a long lecture are otherwise moved again by the very
        // next caption event, on the main thread, while a whole pairing costs that anyway.
        m_cached.reserve(m_cached.size() + m_cached.size() / 4 + 64);
    }
    m_lastChange = CaptionPairsChange{firstChanged, oldRowCount, qsizetype(m_cached.size())};

    m_revision = transcript.revision();
    m_segmentCount = count;
    m_output = output;
    // Settled rows serve only later calls with the same output, and a call without one
    // never reuses anything.
    if (output)
        advanceSettledRows(segments, *output);
    return m_cached;
}

qsizetype CaptionPairsCache::commonPrefixCount(std::span<const TranscriptSegment> a,
                                               std::span<const TranscriptSegment> b)
{
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

std::optional<std::vector<CaptionTimelinePair>>
CaptionPairsCache::tailPairs(std::span<const TranscriptSegment> segments, qsizetype from, LanguageCode output)
{
    std::vector<TranscriptSegment> sources;
    std::vector<TranscriptSegment> translations;
    for (const TranscriptSegment &segment : segments.subspan(size_t(from))) {
        if (!segment.targetLanguage) {
            sources.push_back(segment);
        } else if (*segment.targetLanguage == output) {
            // One that does not name its source may pair by time with a settled source.
            if (!CaptionTimelinePair::isLinkedTranslationID(segment.id))
                return std::nullopt;
            translations.push_back(segment);
        }
    }
    std::vector<CaptionTimelinePair> rows =
        CaptionTimelinePair::pair(sources, translations, CaptionTimelinePair::pairingWindowMs);
    // A translation left on its own here may belong to a settled source.
    if (std::any_of(rows.begin(), rows.end(), [](const CaptionTimelinePair &row) { return !row.source; }))
        return std::nullopt;
    return rows;
}

void CaptionPairsCache::advanceSettledRows(std::span<const TranscriptSegment> segments, LanguageCode output)
{
    const qsizetype lastCandidate = qsizetype(m_cached.size()) - unsettledMargin - 1;
    qsizetype next = m_settledSegmentCount;
    qsizetype settledRows = m_settledRowCount;
    for (qsizetype r = m_settledRowCount; r <= lastCandidate; ++r) {
        const CaptionTimelinePair &row = m_cached[size_t(r)];
        if (!row.source
            || (row.translation && !CaptionTimelinePair::isLinkedTranslationID(row.translation->id)))
            break;
        // The row's own segments must come next, translations into other languages aside.
        std::optional<QString> pendingSource = row.source->id;
        std::optional<QString> pendingTranslation;
        if (row.translation && row.translation->id != row.source->id)
            pendingTranslation = row.translation->id;
        qsizetype at = next;
        while ((pendingSource || pendingTranslation) && at < qsizetype(segments.size())) {
            const TranscriptSegment &segment = segments[size_t(at)];
            ++at;
            if (segment.targetLanguage && *segment.targetLanguage != output)
                continue;
            if (pendingSource && segment.id == *pendingSource)
                pendingSource.reset();
            else if (pendingTranslation && segment.id == *pendingTranslation)
                pendingTranslation.reset();
            else
                break;
        }
        if (pendingSource || pendingTranslation)
            break;
        next = at;
        settledRows = r + 1;
    }
    m_settledRowCount = settledRows;
    m_settledSegmentCount = next;
}
