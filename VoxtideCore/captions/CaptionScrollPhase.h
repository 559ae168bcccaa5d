#pragma once

// The phases a scroll view reports while it scrolls.
enum class CaptionScrollPhase {
    idle,
    tracking,     // a finger on the trackpad or a held scroll bar, moving or not
    interacting,  // the reader scrolls by hand
    decelerating, // the list coasts on after the reader let go
    animating,    // the list scrolls by itself
};

// The reader's own scrolling, the coasting that follows it included.
[[nodiscard]] constexpr bool isReaderScrolling(CaptionScrollPhase phase)
{
    return phase == CaptionScrollPhase::tracking || phase == CaptionScrollPhase::interacting
           || phase == CaptionScrollPhase::decelerating;
}
