#pragma once

#include <limits>

// How a caption list spaces its rows: the main window's roomy stage, or the floating
// window's tight column that must show several captions in a window 180 high.
struct CaptionStageMetrics final
{
    // Above the first row, between rows (and before the bottom anchor), and the anchor.
    int topInset = 32;
    int rowSpacing = 16;
    int bottomAnchorHeight = 32;
    // The column: at most this wide, inset from the list's edges, centred.
    int horizontalInset = 24;
    int maximumColumnWidth = 760;
    // Inside a row: its padding and the spacing of its lines.
    int rowHorizontalPadding = 10;
    int rowVerticalPadding = 6;
    int rowLineSpacing = 4;
    // Whether the list shows a scroll bar; hidden, it still scrolls by wheel and keys.
    bool showsScrollIndicator = true;
    // The jump button's distance from the bottom edge.
    int jumpButtonBottomMargin = 16;

    // The live page's and the recording page's stage.
    [[nodiscard]] static constexpr CaptionStageMetrics stage() { return {}; }
    // The floating captions window: rows 8 apart, the column padded 16 at the sides and 8
    // at the top over an 8-high anchor, rows without padding and with lines 2 apart, no
    // scroll bar, the jump button 4 above the bottom.
    [[nodiscard]] static constexpr CaptionStageMetrics panel()
    {
        CaptionStageMetrics metrics;
        metrics.topInset = 8;
        metrics.rowSpacing = 8;
        metrics.bottomAnchorHeight = 8;
        metrics.horizontalInset = 16;
        metrics.maximumColumnWidth = std::numeric_limits<int>::max();
        metrics.rowHorizontalPadding = 0;
        metrics.rowVerticalPadding = 0;
        metrics.rowLineSpacing = 2;
        metrics.showsScrollIndicator = false;
        metrics.jumpButtonBottomMargin = 4;
        return metrics;
    }
};
