#pragma once

#include "captions/CaptionPairsCache.h"
#include "captions/CaptionTimelinePair.h"
#include "model/LiveOutline.h"

#include <optional>
#include <span>
#include <vector>

// The live page's caption highlights (LiveOutline::captionHighlights of the live outline
// and the page's rows), kept up to date by the rows' change rather than recomputed over a
// whole lecture for every caption: a caption arriving looks at the changed rows only, and
// only a new outline or an unknown change reads every row again.
//
// Rows are told apart by their ids, which are unique within one list (each segment is in
// one row). A value owned by the page; main thread only.
class LiveCaptionHighlights final
{
public:
    // `change` says how `pairs` differ from the rows of the previous call (none: unknown).
    // Returns whether the highlights changed.
    bool update(const std::optional<LiveOutline> &outline, std::span<const CaptionTimelinePair> pairs,
                const std::optional<CaptionPairsChange> &change);

    [[nodiscard]] const CaptionHighlights &highlights() const { return m_highlights; }
    // What the highlights mean: the outline's tag meaning, importance without an outline.
    [[nodiscard]] LiveOutlineTagMeaning meaning() const;

private:
    struct MarkedRow
    {
        qsizetype row = 0;
        QString id;
        LiveOutlineLevel level = LiveOutlineLevel::note;
    };

    std::optional<LiveOutline> m_outline;
    qsizetype m_rowCount = 0;
    std::vector<MarkedRow> m_marked; // in row order
    CaptionHighlights m_highlights;
};
