#pragma once

#include "model/TranscriptSegment.h"
#include "support/TestStrings.h"

// A final caption of 0.9 s from `startMs`: a spoken line in English, or its German
// translation.
[[nodiscard]] inline TranscriptSegment finalSegment(const char *id, qint64 startMs, const char *text,
                                                    bool translation = false)
{
    TranscriptSegment segment;
    segment.id = s(id);
    segment.startMs = startMs;
    segment.endMs = startMs + 900;
    segment.text = s(text);
    segment.isFinal = true;
    if (translation) {
        segment.language = LanguageCode::german;
        segment.targetLanguage = LanguageCode::german;
    }
    return segment;
}
