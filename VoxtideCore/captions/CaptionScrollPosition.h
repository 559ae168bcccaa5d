#pragma once

#include <optional>

// The observed geometry of a caption scroll view, in points, and the two rules that turn
// a change of it into a follow state: live lists follow the newest caption, playback lists
// the caption being played.
struct CaptionScrollPosition
{
    double offset = 0;        // how far the content is scrolled down
    double contentHeight = 0; // the whole content
    double viewportHeight = 0;

    friend bool operator==(const CaptionScrollPosition &, const CaptionScrollPosition &) = default;

    // Moves of at most this much are jitter, not the reader's doing.
    static constexpr double jitter = 1;
    // A list brought down to within this much of its end follows again.
    static constexpr double nearEnd = 52;

    // 0 when the content fits the viewport.
    [[nodiscard]] double maximumOffset() const;

    // Live following: moving up stops it, moving down to near the end starts it, anything
    // else keeps `isFollowing`. Without a previous position, `isFollowing`.
    [[nodiscard]] bool reconcile(const std::optional<CaptionScrollPosition> &previous, bool isFollowing) const;
    // Playback following: kept only while the list stays put (within jitter); never started.
    [[nodiscard]] bool keepsFollowing(const CaptionScrollPosition &previous, bool isFollowing) const;

private:
    // This offset and the previous one, each clamped into the range it is judged by: the
    // previous one into the smaller of its own range and this one, so that content that
    // shrank is no movement.
    struct Offsets
    {
        double current = 0;
        double previous = 0;
    };
    [[nodiscard]] Offsets clampedOffsets(const CaptionScrollPosition &previous) const;
};
