/*
 * Decides whether a list goes on following by comparing two scroll offsets, each first clamped to
 * a range both geometries allow, so that a change of content height alone is not read as
 * scrolling.
 */
#include "captions/CaptionScrollPosition.h"

#include <algorithm>
#include <cmath>

double CaptionScrollPosition::maximumOffset() const
{
    return std::max(0.0, contentHeight - viewportHeight);
}

CaptionScrollPosition::Offsets CaptionScrollPosition::clampedOffsets(const CaptionScrollPosition &previous) const
{
    const double max = maximumOffset();
    // Content shrinking from 1400 to 1000 in a viewport of 400 lowers the maximum to 600, so a
    // previous offset of 900 counts as 600.
    return Offsets{std::clamp(offset, 0.0, max),
                   std::clamp(previous.offset, 0.0, std::min(previous.maximumOffset(), max))};
}

bool CaptionScrollPosition::reconcile(const std::optional<CaptionScrollPosition> &previous, bool isFollowing) const
{
    if (!previous)
        return isFollowing;
    const Offsets offsets = clampedOffsets(*previous);
    if (offsets.current < offsets.previous - jitter)
        return false;
    if (offsets.current > offsets.previous + jitter && maximumOffset() - offsets.current <= nearEnd)
        return true;
    return isFollowing;
}

bool CaptionScrollPosition::keepsFollowing(const CaptionScrollPosition &previous, bool isFollowing) const
{
    const Offsets offsets = clampedOffsets(previous);
    return isFollowing && std::abs(offsets.current - offsets.previous) <= jitter;
}
