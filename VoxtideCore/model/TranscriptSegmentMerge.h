#pragma once

#include "model/TranscriptSegment.h"

#include <QList>

#include <span>

// A recording's transcript joined with the segments the service holds for it, matched by
// segment id alone: a final segment is never replaced by a partial one, a partial one only
// by one at least as long, and segments without an id or (unless they update a kept one)
// without text are left out. The result is in timeline order: by start, then by id.
[[nodiscard]] QList<TranscriptSegment> mergeTranscriptSegments(std::span<const TranscriptSegment> existing,
                                                               std::span<const TranscriptSegment> incoming);
