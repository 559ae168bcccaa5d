#pragma once

#include "captions/CaptionTimelinePair.h"
#include "captions/RecordingLinkAction.h"
#include "model/RecordingInsightResult.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

// A titled moment of a recording: where a section of its insights starts.
struct RecordingChapter
{
    QString id;        // the insight section's id
    QString title;     // the section's heading
    qint64 startMs = 0; // the earliest moment the section cites
    QString segmentId; // the segment of that moment

    friend bool operator==(const RecordingChapter &, const RecordingChapter &) = default;
};

namespace RecordingChapters {

// One chapter per section that cites a moment, ordered by start (sections keep their order
// among equal starts).
[[nodiscard]] std::vector<RecordingChapter> chapters(const RecordingInsightResult &result);
// The chapter playing at `atMs`: the last one starting at or before it; none before the
// first, and none at all when no chapter starts after 0.
[[nodiscard]] std::optional<qsizetype> currentIndex(std::span<const RecordingChapter> chapters, qint64 atMs);

} // namespace RecordingChapters

// "Play from 01:23" when the recording can play, else "Jump to 01:23".
[[nodiscard]] QString chapterJumpLabel(qint64 ms, bool canPlay);

// What a jump to a chapter or to another cited moment of a finished recording does.
// Loaded: play from `positionMs` when it can play and is paused, else seek there (a click
// while playing moves on playing). Not loaded but playable: play from there. Otherwise
// scroll the captions as targetPairID does, to the row of `segmentID` when one has it.
[[nodiscard]] std::optional<RecordingLinkAction> followTargetID(qint64 positionMs,
                                                                const std::optional<QString> &segmentID,
                                                                std::span<const CaptionTimelinePair> pairs,
                                                                bool isLoaded, bool isPlaying, bool canPlay);
