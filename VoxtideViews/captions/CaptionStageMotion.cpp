/*
 * Turns the time since a row change began into the offsets and opacities a frame is drawn with.
 * glide, enter, leave and crossFade note a start time and a timing; glideOffset, row and leaving
 * work out the state at `now` and change nothing; settle drops what is over. The clock is not read
 * here, so callers must pass `now` from one and the same clock.
 */
#include "captions/CaptionStageMotion.h"

#include <algorithm>
#include <cmath>

qreal CaptionStageMotion::Timing::progress(Clock::duration elapsed) const
{
    // Tested first, so that a zero duration counts as done and never reaches the division below.
    if (duration.count() <= 0 || elapsed >= duration)
        return 1;
    if (elapsed.count() <= 0)
        return 0;
    // In floating point, as dividing whole ticks would give 0 until the end: 125 ms of 250 ms is
    // 0.5, which OutQuad eases to 0.75.
    const double linear = std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(duration);
    return QEasingCurve(easing).valueForProgress(linear);
}

CaptionStageMotion::Timing CaptionStageMotion::countChange(bool reduceMotion)
{
    using namespace std::chrono_literals;
    if (reduceMotion)
        return {200ms, QEasingCurve::InOutQuad};
    return {250ms, QEasingCurve::OutQuad};
}

CaptionStageMotion::Timing CaptionStageMotion::translationChange(bool reduceMotion)
{
    using namespace std::chrono_literals;
    return {reduceMotion ? 150ms : 350ms, QEasingCurve::InOutQuad};
}

qreal CaptionStageMotion::glide(qreal displacement, qreal limit, Clock::time_point now, bool reduceMotion)
{
    const qreal before = glideOffset(now);
    // What is left of a running glide goes into the new start, so an interrupted glide does not
    // jump. With 10 left, a displacement of 30 and a limit of 25, the start is 25 and 15 is
    // returned. `limit` must not be negative, or the clamp has no valid range.
    const qreal from = std::clamp(before + displacement, -limit, limit);
    // Less than half a pixel is not animated: the rows snap to their places, which moves them by
    // what was left.
    if (std::abs(from) < 0.5) {
        m_glide.reset();
        return -before;
    }
    m_glide = Glide{from, {now, countChange(reduceMotion), reduceMotion}};
    return from - before;
}

void CaptionStageMotion::enter(const QString &pairID, Clock::time_point now, bool reduceMotion)
{
    // One entrance for a pair at a time: entering again starts over.
    std::erase_if(m_entering, [&pairID](const Entering &row) { return row.pairID == pairID; });
    m_entering.push_back({pairID, {now, countChange(reduceMotion), reduceMotion}});
}

void CaptionStageMotion::leave(LeavingRow row, Clock::time_point now, bool reduceMotion)
{
    m_leaving.push_back({std::move(row), {now, countChange(reduceMotion), reduceMotion}});
}

void CaptionStageMotion::crossFade(const QString &pairID, QString previousTranslation, Clock::time_point now,
                                   bool reduceMotion)
{
    std::erase_if(m_fades, [&pairID](const Fade &fade) { return fade.pairID == pairID; });
    m_fades.push_back({pairID, std::move(previousTranslation), {now, translationChange(reduceMotion), reduceMotion}});
}

qreal CaptionStageMotion::glideOffset(Clock::time_point now) const
{
    if (!m_glide)
        return 0;
    return m_glide->from * (1 - m_glide->transition.progress(now));
}

CaptionStageRow::Motion CaptionStageMotion::row(const QString &pairID, Clock::time_point now) const
{
    CaptionStageRow::Motion motion;
    for (const Entering &row : m_entering) {
        if (row.pairID != pairID)
            continue;
        // Up from below while it fades in; under Reduce Motion the fade alone.
        const qreal progress = row.transition.progress(now);
        // No check for the end is needed: progress 1 gives opacity 1 and offset 0, the row at
        // rest.
        motion.opacity = progress;
        motion.offset = row.transition.reduceMotion ? 0 : enteringDistance * (1 - progress);
    }
    for (const Fade &fade : m_fades) {
        // A finished fade must be skipped, or the replaced text would still be handed over until
        // settle runs.
        if (fade.pairID != pairID || fade.transition.isOver(now))
            continue;
        motion.previousTranslation = fade.previousTranslation;
        motion.translationOpacity = fade.transition.progress(now);
    }
    return motion;
}

std::vector<std::pair<const CaptionStageMotion::LeavingRow *, CaptionStageRow::Motion>> CaptionStageMotion::leaving(
    Clock::time_point now) const
{
    // The pointers lead into m_leaving: leave, settle and clear can make them invalid, so use them
    // before the next such call.
    std::vector<std::pair<const LeavingRow *, CaptionStageRow::Motion>> rows;
    for (const Leaving &leaving : m_leaving) {
        if (leaving.transition.isOver(now))
            continue;
        // The way in, backwards: down and out.
        const qreal progress = leaving.transition.progress(now);
        CaptionStageRow::Motion motion;
        motion.opacity = 1 - progress;
        motion.offset = leaving.transition.reduceMotion ? 0 : enteringDistance * progress;
        rows.emplace_back(&leaving.row, motion);
    }
    return rows;
}

std::vector<QString> CaptionStageMotion::rowsInTransition() const
{
    std::vector<QString> ids;
    // A row that enters while its translation fades is listed twice.
    ids.reserve(m_entering.size() + m_fades.size());
    for (const Entering &row : m_entering)
        ids.push_back(row.pairID);
    for (const Fade &fade : m_fades)
        ids.push_back(fade.pairID);
    return ids;
}

bool CaptionStageMotion::settle(Clock::time_point now)
{
    if (m_glide && m_glide->transition.isOver(now))
        m_glide.reset();
    std::erase_if(m_entering, [now](const Entering &row) { return row.transition.isOver(now); });
    std::erase_if(m_leaving, [now](const Leaving &row) { return row.transition.isOver(now); });
    std::erase_if(m_fades, [now](const Fade &fade) { return fade.transition.isOver(now); });
    return !isEmpty();
}

void CaptionStageMotion::clear()
{
    m_glide.reset();
    m_entering.clear();
    m_leaving.clear();
    m_fades.clear();
}

bool CaptionStageMotion::isEmpty() const
{
    return !m_glide && !hasRowTransitions();
}
