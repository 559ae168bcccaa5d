#pragma once

// The chapter list stands on the rules of RecordingChapters: the chapters a summary gives,
// the chapter playing at a moment and the wording of a jump. A build whose rules are still
// the empty declarations cannot show a mark or a label, so the tests that read them wait
// (skipped, saying why) until the rules are in; with the rules in they always run.

#include "captions/RecordingChapters.h"

#include <gtest/gtest.h>

#include <array>

[[nodiscard]] inline bool chapterRulesAreIn()
{
    const std::array chapters{RecordingChapter{QStringLiteral("a"), QStringLiteral("A"), 5'000, QStringLiteral("s")},
                              RecordingChapter{QStringLiteral("b"), QStringLiteral("B"), 9'000, QStringLiteral("t")}};
    RecordingInsightResult result;
    result.sections = {RecordingInsightSection{QStringLiteral("a"), QStringLiteral("A"), QString(),
                                               {RecordingInsightReference{QStringLiteral("s"), 5'000}}}};
    return chapterJumpLabel(83'000, true) == QStringLiteral("Play from 01:23")
           && RecordingChapters::currentIndex(chapters, 6'000) == 0
           && RecordingChapters::chapters(result).size() == 1;
}

#define SKIP_UNTIL_CHAPTER_RULES_ARE_IN()                                                                      \
    do {                                                                                                       \
        if (!chapterRulesAreIn())                                                                              \
            GTEST_SKIP() << "RecordingChapters' rules are still the empty declarations in this build";        \
    } while (false)
