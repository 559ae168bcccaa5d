#pragma once

// The transcripts of the caption benchmarks: a lecture of so many segments, each made by
// the benchmark's own rule for the n-th one, so that a benchmark can also make the
// segments that come after it (the caption events it times).

#include "captions/CaptionTranscript.h"

#include <utility>
#include <vector>

template <typename SegmentAt>
[[nodiscard]] CaptionTranscript lectureTranscript(qsizetype segments, SegmentAt segmentAt)
{
    std::vector<TranscriptSegment> all;
    all.reserve(size_t(segments));
    for (qsizetype n = 0; n < segments; ++n)
        all.push_back(segmentAt(n));
    return CaptionTranscript(std::move(all));
}
