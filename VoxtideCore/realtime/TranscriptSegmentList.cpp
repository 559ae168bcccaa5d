#include "realtime/TranscriptSegmentList.h"

#include <algorithm>

bool TranscriptSegmentList::ordersBefore(const TranscriptSegment &a, const TranscriptSegment &b)
{
    if (a.startMs != b.startMs)
        return a.startMs < b.startMs;
    return a.id < b.id;
}

std::optional<TranscriptSegmentList::Upserted> TranscriptSegmentList::upsert(const TranscriptSegment &segment)
{
    qsizetype index = 0;
    TranscriptSegmentsChange change;
    if (const auto found = m_indexById.constFind(segment.id); found != m_indexById.cend()) {
        index = *found;
        TranscriptSegment &stored = m_segments[size_t(index)];
        stored = stored.merging(segment);
        change = {TranscriptSegmentsChange::Kind::updated, index, index};
    } else {
        if (segment.text.trimmed().isEmpty())
            return std::nullopt;
        index = size();
        m_segments.push_back(segment);
        m_indexById.insert(segment.id, index);
        change = {TranscriptSegmentsChange::Kind::inserted, index, index};
    }

    const qsizetype placed = reposition(index);
    if (placed != index) {
        change.kind = change.kind == TranscriptSegmentsChange::Kind::inserted ? TranscriptSegmentsChange::Kind::inserted
                                                                              : TranscriptSegmentsChange::Kind::moved;
        change.index = placed;
    }
    return Upserted{m_segments[size_t(placed)], change};
}

std::optional<qsizetype> TranscriptSegmentList::indexOf(const QString &id) const
{
    const auto found = m_indexById.constFind(id);
    if (found == m_indexById.cend())
        return std::nullopt;
    return *found;
}

void TranscriptSegmentList::setText(qsizetype index, const QString &text)
{
    m_segments[size_t(index)].text = text;
}

void TranscriptSegmentList::clear()
{
    m_segments.clear();
    m_indexById.clear();
}

qsizetype TranscriptSegmentList::reposition(qsizetype index)
{
    // Everything but the changed segment is in order, so moving that one segment to its
    // place gives the same list as sorting the whole of it.
    const auto begin = m_segments.begin();
    const auto at = begin + index;
    if (index > 0 && ordersBefore(*at, *(at - 1))) {
        const auto target = std::lower_bound(begin, at, *at, ordersBefore);
        std::rotate(target, at, at + 1);
        const qsizetype placed = target - begin;
        reindex(placed, index);
        return placed;
    }
    if (index + 1 < size() && ordersBefore(*(at + 1), *at)) {
        const auto target = std::lower_bound(at + 1, m_segments.end(), *at, ordersBefore);
        std::rotate(at, at + 1, target);
        const qsizetype placed = (target - begin) - 1;
        reindex(index, placed);
        return placed;
    }
    return index;
}

void TranscriptSegmentList::reindex(qsizetype first, qsizetype last)
{
    for (qsizetype i = first; i <= last; ++i)
        m_indexById.insert(m_segments[size_t(i)].id, i);
}
