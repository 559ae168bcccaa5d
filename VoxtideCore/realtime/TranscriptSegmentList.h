#pragma once

#include "model/TranscriptSegment.h"

#include <QString>

#include <limits>
#include <optional>
#include <vector>

// What one change did to the list, for views that update only the rows concerned.
struct TranscriptSegmentsChange
{
    enum class Kind {
        reset,    // the whole list changed
        inserted, // a new segment at `index`
        updated,  // the segment at `index` changed in place
        moved,    // the segment at `from` changed and now sits at `index`
    };
    Kind kind = Kind::reset;
    qsizetype index = 0;
    qsizetype from = 0;

    // Whether a copy of the list that held `copySize` segments before the change can follow
    // it in place, the list holding `currentSize` after it. A reset never can, nor can a
    // copy that missed a change: such a copy takes the whole list.
    [[nodiscard]] bool fitsCopyOf(qsizetype copySize, qsizetype currentSize) const
    {
        const auto within = [currentSize](qsizetype position) { return position >= 0 && position < currentSize; };
        switch (kind) {
        case Kind::inserted: return currentSize == copySize + 1 && within(index);
        case Kind::updated: return currentSize == copySize && within(index);
        case Kind::moved: return currentSize == copySize && within(index) && within(from);
        case Kind::reset: return false;
        }
        return false;
    }

    friend bool operator==(const TranscriptSegmentsChange &, const TranscriptSegmentsChange &) = default;
};

// Every segment of a live session, source and translated together: at most one per id,
// always in segment order (start ascending, then id ascending in plain string order).
//
// A long lecture holds thousands of segments while updates keep landing on the newest
// ones, so an update costs O(1): ids are found through an index, and only a segment that
// has become out of place is moved, by as far as it has to go.
class TranscriptSegmentList final
{
public:
    struct Upserted
    {
        TranscriptSegment segment; // as stored
        TranscriptSegmentsChange change;
    };

    // A known id is merged into the stored segment (TranscriptSegment::merging, the stored
    // one receiving the update); an unknown one is added, unless its text is blank (then
    // nothing is stored and nothing is returned).
    std::optional<Upserted> upsert(const TranscriptSegment &segment);

    // Position of the segment with this id.
    [[nodiscard]] std::optional<qsizetype> indexOf(const QString &id) const;
    // Changes only the text, in place; the order does not depend on it.
    void setText(qsizetype index, const QString &text);

    [[nodiscard]] const std::vector<TranscriptSegment> &segments() const { return m_segments; }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_segments.size()); }
    void clear();

    // Segment order.
    [[nodiscard]] static bool ordersBefore(const TranscriptSegment &a, const TranscriptSegment &b);

private:
    // Puts the segment at `index` back in order; its new position.
    qsizetype reposition(qsizetype index);

    // Position by id: open addressing over (hash, position) pairs, so that looking up an id
    // that is not there (the first delta of every segment) touches one small slot and never
    // the strings of the segments already held. A slot is found again by its hash and its
    // current position together, which no two slots share.
    class IdIndex final
    {
    public:
        [[nodiscard]] std::optional<qsizetype> find(const QString &id,
                                                    const std::vector<TranscriptSegment> &segments) const;
        // A new id.
        void insert(const QString &id, qsizetype position);
        // An id known to sit at `from`.
        void move(const QString &id, qsizetype from, qsizetype to);
        void clear();

    private:
        // Eight bytes, so that the table of a long lecture stays small in the cache.
        struct Slot
        {
            quint32 hash = 0;
            quint32 position = empty; // stored position + 1
        };
        static constexpr quint32 empty = 0;
        static constexpr quint32 parked = std::numeric_limits<quint32>::max();
        [[nodiscard]] static quint32 hashOf(const QString &id);
        [[nodiscard]] static quint32 stored(qsizetype position)
        {
            return position < 0 ? parked : quint32(position + 1);
        }
        void place(Slot slot);

        std::vector<Slot> m_slots;
        qsizetype m_used = 0;
    };

    std::vector<TranscriptSegment> m_segments;
    IdIndex m_index;
};
