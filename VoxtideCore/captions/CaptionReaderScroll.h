#pragma once

#include "captions/CaptionScrollPhase.h"

#include <chrono>

// What a caption list knows of the reader's own scrolling. The hosts weigh a proposed
// change of following against it: a reader who is scrolling, or who stopped a moment
// ago, moved the list; otherwise new captions did.
struct CaptionReaderScroll
{
    using Clock = std::chrono::steady_clock;
    // Long ago, yet far enough from the clock's limits that `now - distantPast` stays exact.
    static constexpr Clock::time_point distantPast{Clock::duration::min() / 2};

    bool reportsPhases = true; // the scroll view reports phases, so `scrolling` can be trusted
    bool scrolling = false;    // the reader is scrolling by hand right now
    Clock::time_point endedAt = distantPast; // when the last scrolling by hand ended

    void phaseChanged(CaptionScrollPhase phase, Clock::time_point now)
    {
        const bool wasScrolling = scrolling;
        scrolling = isReaderScrolling(phase);
        if (wasScrolling && !scrolling)
            endedAt = now;
    }
};
