#pragma once

#include "model/TranscriptSegment.h"

#include <QHash>
#include <QString>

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
    void reindex(qsizetype first, qsizetype last);

    std::vector<TranscriptSegment> m_segments;
    QHash<QString, qsizetype> m_indexById;
};
