/*
 * Holds a caption transcript's segments together with a log of where each change began, so that a
 * reader can ask how much of what it last saw still stands. Every mutator edits the segments first
 * and then calls record(), which stamps a new revision and logs the lowest position touched; calls
 * that change nothing skip it and keep the revision. unchangedPrefixSince() replays the log from
 * the reader's revision onwards, and apply() turns a live list's change into one of these edits or
 * falls back to assign().
 */
#include "captions/CaptionTranscript.h"

#include "captions/CommonPrefix.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

quint64 nextRevision()
{
    static std::atomic<quint64> counter{0};
    // Relaxed order is enough, since the numbers only have to be distinct. Adding 1 keeps 0 for a
    // transcript that has recorded no change.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

CaptionTranscript::CaptionTranscript(std::vector<TranscriptSegment> segments)
{
    assign(std::move(segments));
}

CaptionTranscript::CaptionTranscript(CaptionTranscript &&other) noexcept
{
    *this = std::move(other);
}

CaptionTranscript &CaptionTranscript::operator=(CaptionTranscript &&other) noexcept
{
    if (this != &other) {
        m_segments = std::exchange(other.m_segments, {});
        m_revision = std::exchange(other.m_revision, 0);
        m_oldestKnownRevision = std::exchange(other.m_oldestKnownRevision, 0);
        m_changes = std::exchange(other.m_changes, {});
    }
    return *this;
}

std::optional<qsizetype> CaptionTranscript::unchangedPrefixSince(quint64 revision) const
{
    if (revision == m_revision)
        return size();
    // Only an exact match proves that `revision` is a state of this transcript: revisions
    // are shared by all transcripts, and a copy's history forks from its original's.
    auto since = m_changes.cbegin();
    if (revision != m_oldestKnownRevision) {
        since = std::lower_bound(m_changes.cbegin(), m_changes.cend(), revision,
                                 [](const Change &change, quint64 r) { return change.revision < r; });
        if (since == m_changes.cend() || since->revision != revision)
            return std::nullopt;
        // The entry found is the change that led to `revision`, so only the ones after it count.
        ++since;
    }
    qsizetype prefix = size();
    // The lowest position touched limits the result: with 10 segments now and later changes at 7
    // and 9, the first 7 are unchanged. Starting from size() covers segments cut off since.
    for (; since != m_changes.cend(); ++since)
        prefix = std::min(prefix, since->firstTouched);
    return prefix;
}

void CaptionTranscript::append(TranscriptSegment segment)
{
    m_segments.push_back(std::move(segment));
    record(size() - 1);
}

void CaptionTranscript::insert(qsizetype index, TranscriptSegment segment)
{
    Q_ASSERT(index >= 0 && index <= size());
    m_segments.insert(m_segments.begin() + index, std::move(segment));
    record(index);
}

void CaptionTranscript::replace(qsizetype index, TranscriptSegment segment)
{
    Q_ASSERT(index >= 0 && index < size());
    TranscriptSegment &held = m_segments[size_t(index)];
    if (held == segment)
        return;
    held = std::move(segment);
    record(index);
}

void CaptionTranscript::truncate(qsizetype count)
{
    if (count >= size())
        return;
    m_segments.resize(size_t(std::max<qsizetype>(count, 0)));
    record(size());
}

bool CaptionTranscript::assign(std::vector<TranscriptSegment> segments)
{
    const qsizetype kept = commonPrefixCount(m_segments, segments);
    // Both sizes must match: cutting 5 segments to their first 3 also keeps 3, yet is a change and
    // is recorded at 3.
    if (kept == size() && kept == qsizetype(segments.size()))
        return false;
    m_segments = std::move(segments);
    record(kept);
    return true;
}

void CaptionTranscript::clear()
{
    if (m_segments.empty())
        return;
    m_segments.clear();
    record(0);
}

bool CaptionTranscript::apply(const TranscriptSegmentsChange &change, const std::vector<TranscriptSegment> &current)
{
    using Kind = TranscriptSegmentsChange::Kind;
    if (!change.fitsCopyOf(size(), qsizetype(current.size())))
        return assign(current);
    const quint64 before = m_revision;
    switch (change.kind) {
    case Kind::inserted:
        insert(change.index, current[size_t(change.index)]);
        // Comparing revisions tells whether the edit took effect, as replace() records nothing for
        // an equal segment.
        return m_revision != before;
    case Kind::updated:
        replace(change.index, current[size_t(change.index)]);
        return m_revision != before;
    case Kind::moved:
        // One change, so that a reader sees the lower of the two positions.
        m_segments.erase(m_segments.begin() + change.from);
        // `index` is a position in the list after the move, so the erase has to come first.
        m_segments.insert(m_segments.begin() + change.index, current[size_t(change.index)]);
        record(std::min(change.from, change.index));
        return true;
    case Kind::reset:
        break;
    }
    return assign(current);
}

void CaptionTranscript::record(qsizetype firstTouched)
{
    m_revision = nextRevision();
    m_changes.push_back(Change{m_revision, firstTouched});
    // Dropped in batches, so that a change costs O(1) on average.
    if (m_changes.size() >= 2 * keptChanges) {
        const auto dropped = m_changes.begin() + ptrdiff_t(m_changes.size() - keptChanges);
        // Read before the erase: at 512 entries the older 256 go, and the last of them becomes the
        // oldest revision a reader can still ask from.
        m_oldestKnownRevision = (dropped - 1)->revision;
        m_changes.erase(m_changes.begin(), dropped);
    }
}
