/*
 * Keeps the flags and times from which resumeAt() works out when following should come back.
 * Nothing here runs a timer, so the host has to ask resumeAt() again after each report.
 */
#include "captions/ResumesFollowingWhenIdle.h"

#include "captions/CaptionScrollPosition.h"

#include <cmath>

ResumesFollowingWhenIdle::ResumesFollowingWhenIdle(bool isFollowing, bool isEnabled, Clock::time_point shownAt)
    : m_isFollowing(isFollowing)
    , m_isEnabled(isEnabled)
    , m_lastMove(shownAt)
    , m_waitStartedAt(shownAt)
{
}

void ResumesFollowingWhenIdle::setFollowing(bool isFollowing, Clock::time_point now)
{
    if (isFollowing == m_isFollowing)
        return;
    m_isFollowing = isFollowing;
    restartWait(now);
}

void ResumesFollowingWhenIdle::setEnabled(bool isEnabled, Clock::time_point now)
{
    if (isEnabled == m_isEnabled)
        return;
    m_isEnabled = isEnabled;
    restartWait(now);
}

void ResumesFollowingWhenIdle::offsetChanged(double oldOffset, double newOffset, Clock::time_point now)
{
    // The negated comparison also drops a NaN distance, along with moves no larger than the
    // jitter.
    if (m_isFollowing || !(std::abs(newOffset - oldOffset) > CaptionScrollPosition::jitter))
        return;
    if (now != m_lastMove) {
        m_lastMove = now;
        restartWait(now);
    }
}

void ResumesFollowingWhenIdle::phaseChanged(CaptionScrollPhase phase, Clock::time_point now)
{
    const bool scrolling = ::isReaderScrolling(phase);
    // Going from one scrolling phase to another at a later time still counts as activity and
    // restarts the wait.
    if (scrolling == m_isReaderScrolling && now == m_lastMove)
        return;
    m_isReaderScrolling = scrolling;
    m_lastMove = now;
    restartWait(now);
}

std::optional<ResumesFollowingWhenIdle::Clock::time_point> ResumesFollowingWhenIdle::resumeAt() const
{
    if (!m_isEnabled || m_isFollowing || m_isReaderScrolling)
        return std::nullopt;
    return m_waitStartedAt + idleTime;
}
