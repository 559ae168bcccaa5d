#include "captions/LiveCaptionHighlights.h"

#include <algorithm>

bool LiveCaptionHighlights::update(const std::optional<LiveOutline> &outline,
                                   std::span<const CaptionTimelinePair> pairs,
                                   const std::optional<CaptionPairsChange> &change)
{
    const qsizetype rowCount = qsizetype(pairs.size());
    const bool sameOutline = m_outline == outline;
    const bool knownChange = sameOutline && change && change->oldRowCount == m_rowCount
                             && change->newRowCount == rowCount && change->firstChangedRow <= rowCount;
    if (knownChange && change->isEmpty())
        return false;
    const qsizetype from = knownChange ? change->firstChangedRow : 0;

    if (!sameOutline)
        m_outline = outline;
    m_rowCount = rowCount;
    m_marked.erase(std::ranges::lower_bound(m_marked, from, {}, &MarkedRow::row), m_marked.end());
    if (outline) {
        const std::span<const CaptionTimelinePair> changed = pairs.subspan(size_t(from));
        const CaptionHighlights found = LiveOutline::captionHighlights(outline, changed);
        if (!found.isEmpty()) {
            for (qsizetype row = from; row < rowCount; ++row) {
                const QString &id = pairs[size_t(row)].id;
                if (const auto level = found.constFind(id); level != found.cend())
                    m_marked.push_back({row, id, *level});
            }
        }
    }

    CaptionHighlights highlights;
    highlights.reserve(qsizetype(m_marked.size()));
    for (const MarkedRow &marked : m_marked)
        highlights.insert(marked.id, marked.level);
    if (highlights == m_highlights)
        return false;
    m_highlights = std::move(highlights);
    return true;
}

LiveOutlineTagMeaning LiveCaptionHighlights::meaning() const
{
    return m_outline ? m_outline->tagMeaning() : LiveOutlineTagMeaning::importance;
}
