/*
 * Joins two sets of segments through a hash keyed by id, taking the existing ones first so that
 * incoming ones update them, then sorts because hash order is arbitrary. The combine step decides
 * whether a version may touch the held one and leaves the individual members to
 * TranscriptSegment::merging.
 */
#include "model/TranscriptSegmentMerge.h"

#include <QHash>

#include <algorithm>

namespace {

void combine(QHash<QString, TranscriptSegment> &byID, const TranscriptSegment &segment)
{
    const auto held = byID.find(segment.id);
    if (held == byID.end()) {
        byID.insert(segment.id, segment);
        return;
    }
    // A final version is merged even into a held final one, so a later correction gets through.
    if (segment.isFinal) {
        *held = held->merging(segment);
        return;
    }
    if (held->isFinal)
        return;
    // Two partial versions: the longer one is the newer hypothesis.
    if (segment.text.size() >= held->text.size())
        *held = held->merging(segment);
}

bool hasText(const TranscriptSegment &segment)
{
    return !segment.text.trimmed().isEmpty();
}

} // namespace

QList<TranscriptSegment> mergeTranscriptSegments(std::span<const TranscriptSegment> existing,
                                                 std::span<const TranscriptSegment> incoming)
{
    QHash<QString, TranscriptSegment> byID;
    byID.reserve(qsizetype(existing.size() + incoming.size()));
    for (const TranscriptSegment &segment : existing) {
        if (!segment.id.isEmpty() && hasText(segment))
            combine(byID, segment);
    }
    for (const TranscriptSegment &segment : incoming) {
        if (segment.id.isEmpty())
            continue;
        // A blank final segment can still mark a held one as final; with an unknown id it has
        // nothing to add.
        if (byID.contains(segment.id) || hasText(segment))
            combine(byID, segment);
    }
    QList<TranscriptSegment> merged;
    merged.reserve(byID.size());
    for (const TranscriptSegment &segment : std::as_const(byID))
        merged.append(segment);
    std::ranges::sort(merged, [](const TranscriptSegment &a, const TranscriptSegment &b) {
        // Ids are unique in the hash, so this tie-break makes the order fully determined.
        return a.startMs != b.startMs ? a.startMs < b.startMs : a.id < b.id;
    });
    return merged;
}
