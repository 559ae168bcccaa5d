#pragma once

#include "model/LanguageCode.h"

#include <QString>

class WorkbenchCaptureState;
class WorkbenchNotesState;

// The short status texts that the main window's toolbar and sidebar show. Their wording is
// fixed: other views and the tests compare against it. (The "Updated …" text is
// updatedAgoText, in UpdatedAgo.h.)

// "Return to live recording, 01:05" or "Return to paused recording, 01:05": whole minutes
// (not wrapped at an hour, so 100 minutes read "100"), then the seconds within the minute.
// A negative time reads as 00:00.
[[nodiscard]] QString returnToRecordingLabel(bool isPaused, qint64 elapsedMs);

// "1 note needs review", else the count and " notes need review" (0 too).
[[nodiscard]] QString noteReviewCountText(qint64 count);
// Of the notes' unresolved sync conflicts.
[[nodiscard]] QString noteReviewCountText(const WorkbenchNotesState &notes);

// "EN → 普通话": the source's wire code up to its first "-" in upper case ("YUE" for
// Cantonese, whose code would read "ZH" like Mandarin's), then the target's own name.
[[nodiscard]] QString languagePairLabel(LanguageCode source, LanguageCode target);
// Of the capture's source language and the output shown and followed.
[[nodiscard]] QString languagePairLabel(const WorkbenchCaptureState &capture);
