#pragma once

#include "insights/RecordingExport.h"

#include <QHash>
#include <QString>

// A three-hour lecture as an export holds it, for the tests and the benchmark of the exports:
// a caption every 2.5 seconds, each a spoken line and its translation sharing the start, and
// notes taken along the way, most at a caption's start, two at some, and every tenth at a
// moment no caption starts at (written after the transcript).
//
// Every item carries a mark of its own, so that the text of any format can be counted: a
// spoken line "S0001", its translation "T0001", a note's title "Q001" and its text "N001".
namespace LectureExport {

inline constexpr int captionCount = 4320;
inline constexpr int noteCount = 500;
inline constexpr qint64 captionSpacingMs = 2500;

[[nodiscard]] RecordingExportPayload threeHourLecture();

// How often each mark occurs in `text`, by mark.
[[nodiscard]] QHash<QString, int> countMarks(const QString &text);
// Every mark the lecture's items carry, once each: what countMarks of a whole export gives.
[[nodiscard]] QHash<QString, int> everyMarkOnce();

} // namespace LectureExport
