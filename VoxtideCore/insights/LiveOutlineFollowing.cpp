/*
 * Turns changes of the last point and movements of the scroll view into one following flag, and
 * answers each with the scroll to make. Both paths meet in setFollowingNewest, which scrolls only
 * when following starts and then also clears the unseen mark.
 */
#include "insights/LiveOutlineFollowing.h"

#include <algorithm>

LiveOutlineFollowing::Scroll LiveOutlineFollowing::lastPointChanged(const std::optional<LiveOutlinePoint> &before,
                                                                    const std::optional<LiveOutlinePoint> &now)
{
    if (!now || before == now)
        return Scroll::none;
    // Whole points were compared above, so while following, a revision of the newest point scrolls
    // too.
    if (m_following)
        return Scroll::animated;
    if (before && before->id == now->id)
        return Scroll::none;
    m_unseenPoints = true;
    return Scroll::none;
}

LiveOutlineFollowing::Scroll LiveOutlineFollowing::setFollowingNewest(bool following)
{
    if (following == m_following)
        return Scroll::none;
    m_following = following;
    if (!following)
        return Scroll::none;
    m_unseenPoints = false;
    return Scroll::animated;
}

LiveOutlineFollowing::Scroll LiveOutlineFollowing::geometryChanged(const CaptionScrollPosition &previous,
                                                                   const CaptionScrollPosition &position)
{
    // The scroll to the newest point moves the view itself.
    if (m_phase == CaptionScrollPhase::animating)
        return Scroll::none;
    if (!m_newestBottom)
        return setFollowingNewest(position.reconcile(previous, m_following));

    const double bottom = *m_newestBottom;
    const double top = std::clamp(position.offset, 0.0, position.maximumOffset());
    if (top >= bottom)
        return setFollowingNewest(false); // the newest point lies wholly above the view
    // With the points' bottom at 800 and a viewport of 300, offsets from 500 (less the jitter) up
    // to just under 800 follow.
    if (top >= bottom - position.viewportHeight - CaptionScrollPosition::jitter)
        return setFollowingNewest(true); // its bottom edge shows
    // Both positions are cut to the points' bottom, so that reconcile measures them against the
    // same end.
    CaptionScrollPosition judged = position;
    CaptionScrollPosition judgedPrevious = previous;
    judged.contentHeight = std::min(judged.contentHeight, bottom);
    judgedPrevious.contentHeight = std::min(judgedPrevious.contentHeight, bottom);
    return setFollowingNewest(judged.reconcile(judgedPrevious, m_following));
}

double LiveOutlineFollowing::newestOffset(const CaptionScrollPosition &position, bool hasTerms,
                                          std::optional<double> pointsBottom)
{
    const double end = position.maximumOffset();
    if (!hasTerms || !pointsBottom)
        return end;
    // Points shorter than the viewport would give a negative offset, which becomes 0.
    return std::clamp(*pointsBottom - position.viewportHeight, 0.0, end);
}
