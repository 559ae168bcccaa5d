#pragma once

#include "captions/CaptionScrollPhase.h"
#include "captions/CaptionScrollPosition.h"
#include "model/LiveOutlinePoint.h"

#include <optional>

// Whether the live outline keeps its newest point in view, as its scroll view reports what
// the reader and the outline do. The reader scrolling up away from the newest point stops
// following; scrolling back down until that point's bottom edge shows, or asking for the new
// points, starts it again. Points arriving while not following raise "New points".
//
// The geometry rule is the caption list's (CaptionScrollPosition::reconcile), judged against
// the bottom of the outline's points rather than the end of the content, so the terms and the
// update label under the points do not count as "the end".
//
// Each event answers with the scroll the view should make. Plain value; main thread only.
class LiveOutlineFollowing final
{
public:
    enum class Scroll {
        none,
        animated,  // to the newest point, with the view's spring (none under reduce motion)
        immediate, // to the newest point, at once
    };

    [[nodiscard]] bool isFollowingNewest() const { return m_following; }
    [[nodiscard]] bool hasUnseenPoints() const { return m_unseenPoints; }
    [[nodiscard]] const std::optional<double> &newestBottom() const { return m_newestBottom; }
    [[nodiscard]] CaptionScrollPhase scrollPhase() const { return m_phase; }
    // The "New points" button shows.
    [[nodiscard]] bool showsNewPoints() const { return !m_following && m_unseenPoints; }

    // The outline came on screen.
    [[nodiscard]] Scroll appeared() const { return Scroll::immediate; }
    // The outline's last point is now `now`, was `before`. A point revised in place (same id)
    // is nothing new.
    [[nodiscard]] Scroll lastPointChanged(const std::optional<LiveOutlinePoint> &before,
                                          const std::optional<LiveOutlinePoint> &now);
    // The reader asked for the newest point ("New points"), or a rule started or stopped
    // following.
    [[nodiscard]] Scroll setFollowingNewest(bool following);
    // The session began or ended its stop: the finishing line came or went.
    [[nodiscard]] Scroll finishingChanged() const { return m_following ? Scroll::animated : Scroll::none; }
    void setScrollPhase(CaptionScrollPhase phase) { m_phase = phase; }
    // The bottom edge of the points, in the scroll content.
    void setNewestBottom(double bottom) { m_newestBottom = bottom; }
    // The scroll view moved or was resized from `previous` to `position`.
    [[nodiscard]] Scroll geometryChanged(const CaptionScrollPosition &previous, const CaptionScrollPosition &position);

    // Where the view scrolls to show the newest point: the end of the content, or, when
    // terms stand below the points, the points' bottom at the bottom of the viewport.
    [[nodiscard]] static double newestOffset(const CaptionScrollPosition &position, bool hasTerms,
                                             std::optional<double> pointsBottom);

private:
    bool m_following = true;
    bool m_unseenPoints = false;
    std::optional<double> m_newestBottom;
    CaptionScrollPhase m_phase = CaptionScrollPhase::idle;
};
