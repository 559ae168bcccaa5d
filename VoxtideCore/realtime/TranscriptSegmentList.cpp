/*
 * Merges segment updates into a sorted vector and finds segments by id through a hash table of
 * positions. upsert() merges or appends, then reposition() moves the one segment that may be out
 * of place. m_segments and m_index have to change together: the table holds no ids and compares
 * against the vector at the positions it stores, so each shift in one is mirrored in the other.
 */
#include "realtime/TranscriptSegmentList.h"

#include <algorithm>

bool TranscriptSegmentList::ordersBefore(const TranscriptSegment &a, const TranscriptSegment &b)
{
    if (a.startMs != b.startMs)
        return a.startMs < b.startMs;
    // Ids are unique in the list, so this tie-break leaves exactly one possible order.
    return a.id < b.id;
}

std::optional<TranscriptSegmentList::Upserted> TranscriptSegmentList::upsert(const TranscriptSegment &segment)
{
    qsizetype index = 0;
    TranscriptSegmentsChange change;
    if (const std::optional<qsizetype> found = m_index.find(segment.id, m_segments)) {
        index = *found;
        TranscriptSegment &stored = m_segments[size_t(index)];
        stored = stored.merging(segment);
        change = {TranscriptSegmentsChange::Kind::updated, index, index};
    } else {
        // Blank text only keeps a new id out; for a known id the update goes through merging()
        // like the rest.
        if (segment.text.trimmed().isEmpty())
            return std::nullopt;
        index = size();
        m_segments.push_back(segment);
        m_index.insert(segment.id, index);
        change = {TranscriptSegmentsChange::Kind::inserted, index, index};
    }

    const qsizetype placed = reposition(index);
    // A segment moved from 5 to 2 is reported with index 2 and from 5. A new one stays an
    // insertion, with index where it ended up.
    if (placed != index) {
        change.kind = change.kind == TranscriptSegmentsChange::Kind::inserted ? TranscriptSegmentsChange::Kind::inserted
                                                                              : TranscriptSegmentsChange::Kind::moved;
        change.index = placed;
    }
    return Upserted{m_segments[size_t(placed)], change};
}

std::optional<qsizetype> TranscriptSegmentList::indexOf(const QString &id) const
{
    return m_index.find(id, m_segments);
}

void TranscriptSegmentList::setText(qsizetype index, const QString &text)
{
    // The index must be valid; it is not checked.
    m_segments[size_t(index)].text = text;
}

void TranscriptSegmentList::clear()
{
    m_segments.clear();
    m_index.clear();
}

qsizetype TranscriptSegmentList::reposition(qsizetype index)
{
    // Everything but the changed segment is in order, so moving that one segment to its
    // place gives the same list as sorting the whole of it.
    const auto begin = m_segments.begin();
    const auto at = begin + index;
    qsizetype placed = index;
    // Starts 10, 20, 30, 15 with index 3 give place 1. Going forward, the search result is one too
    // high because the segment leaves a gap behind it: for 40, 10, 20, 50 with index 0 the search
    // stops at 3 and the place is 2.
    if (index > 0 && ordersBefore(*at, *(at - 1)))
        placed = std::lower_bound(begin, at, *at, ordersBefore) - begin;
    else if (index + 1 < size() && ordersBefore(*(at + 1), *at))
        placed = (std::lower_bound(at + 1, m_segments.end(), *at, ordersBefore) - begin) - 1;
    if (placed == index)
        return index;

    // The moving segment is parked at -1 while the others shift by one, so that no two
    // slots ever hold the same position.
    const QString movingId = at->id;
    m_index.move(movingId, index, -1);
    if (placed < index) {
        // Starts next to the gap, so each target position is free: from 3 to 1, first 2 becomes 3,
        // then 1 becomes 2. The vector is rotated only afterwards, as the loop reads ids at their
        // old positions.
        for (qsizetype i = index - 1; i >= placed; --i)
            m_index.move(m_segments[size_t(i)].id, i, i + 1);
        std::rotate(begin + placed, at, at + 1);
    } else {
        for (qsizetype i = index + 1; i <= placed; ++i)
            m_index.move(m_segments[size_t(i)].id, i, i - 1);
        std::rotate(at, at + 1, begin + placed + 1);
    }
    m_index.move(movingId, -1, placed);
    return placed;
}

// Cut to 32 bits, so different ids may share a hash; find() therefore compares the id as well.
quint32 TranscriptSegmentList::IdIndex::hashOf(const QString &id)
{
    return quint32(qHash(id, size_t(0x9E3779B97F4A7C15ull)));
}

std::optional<qsizetype> TranscriptSegmentList::IdIndex::find(const QString &id,
                                                              const std::vector<TranscriptSegment> &segments) const
{
    if (m_slots.empty())
        return std::nullopt;
    const quint32 hash = hashOf(id);
    // The table size is a power of two, so the mask acts as a remainder: with 64 slots, hash 130
    // starts at slot 2. Free slots always remain, which ends the probe.
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot &slot = m_slots[at];
        if (slot.position == empty)
            return std::nullopt;
        if (slot.hash == hash && slot.position != parked && segments[slot.position - 1].id == id)
            return qsizetype(slot.position - 1);
    }
}

void TranscriptSegmentList::IdIndex::insert(const QString &id, qsizetype position)
{
    // At most half full, so that a probe ends soon.
    if (qsizetype(m_slots.size()) < 2 * (m_used + 1)) {
        // With 32 ids in 64 slots, the next one needs 66 and doubles the table to 128. Slots carry
        // their hash, so they are placed again without their ids.
        const size_t grown = std::max<size_t>(64, m_slots.size() * 2);
        const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(grown));
        for (const Slot &slot : old) {
            if (slot.position != empty)
                place(slot);
        }
    }
    place(Slot{hashOf(id), stored(position)});
    ++m_used;
}

// Needs a free slot and does not look for duplicates; upsert() inserts an id only after find() has
// missed it.
void TranscriptSegmentList::IdIndex::place(Slot slot)
{
    const size_t mask = m_slots.size() - 1;
    size_t at = slot.hash & mask;
    while (m_slots[at].position != empty)
        at = (at + 1) & mask;
    m_slots[at] = slot;
}

void TranscriptSegmentList::IdIndex::move(const QString &id, qsizetype from, qsizetype to)
{
    if (m_slots.empty())
        return;
    const quint32 hash = hashOf(id);
    const quint32 old = stored(from);
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask; m_slots[at].position != empty; at = (at + 1) & mask) {
        if (m_slots[at].hash == hash && m_slots[at].position == old) {
            // The slot stays where it is, since its place depends on the hash alone; only the
            // stored position changes.
            m_slots[at].position = stored(to);
            return;
        }
    }
}

void TranscriptSegmentList::IdIndex::clear()
{
    m_slots.clear();
    m_used = 0;
}
