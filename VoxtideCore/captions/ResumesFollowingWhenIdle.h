#pragma once

#include "captions/CaptionScrollPhase.h"

#include <chrono>
#include <optional>

// Turns a caption list's following back on once the reader has left the list alone for
// idleTime: counted from the reader's last scroll activity (a move by hand, a change of
// scroll phase), and never while a gesture or its coasting is under way.
//
// The decision only; the view that carries it reports what happens to the list, arms a
// timer for resumeAt(), and sets its follow flag when the timer fires (reporting that back
// through setFollowing). Every report that changes what the wait depends on starts the
// wait again, as a fresh wait would. Main thread only.
class ResumesFollowingWhenIdle final
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration idleTime = std::chrono::seconds(5);

    // `shownAt`: when the list first appeared.
    ResumesFollowingWhenIdle(bool isFollowing, bool isEnabled, Clock::time_point shownAt);

    // The host's follow flag changed.
    void setFollowing(bool isFollowing, Clock::time_point now);
    // Whether idle resume may act at all (the host decides).
    void setEnabled(bool isEnabled, Clock::time_point now);
    // The list's vertical offset changed. While following, new captions move the list, so
    // only a move while not following counts as the reader's.
    void offsetChanged(double oldOffset, double newOffset, Clock::time_point now);
    void phaseChanged(CaptionScrollPhase phase, Clock::time_point now);

    // When following is to come back on; none while no wait runs (not enabled, already
    // following, or the reader is scrolling).
    [[nodiscard]] std::optional<Clock::time_point> resumeAt() const;

    [[nodiscard]] Clock::time_point lastMove() const { return m_lastMove; }
    [[nodiscard]] bool isReaderScrolling() const { return m_isReaderScrolling; }

private:
    void restartWait(Clock::time_point now) { m_waitStartedAt = now; }

    bool m_isFollowing = false;
    bool m_isEnabled = false;
    bool m_isReaderScrolling = false;
    Clock::time_point m_lastMove;
    Clock::time_point m_waitStartedAt;
};
