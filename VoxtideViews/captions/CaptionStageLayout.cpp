/*
 * Keeps row heights and tops in vectors of equal length and brings them up to date lazily. Each
 * change only lowers m_validRows to the first row whose position is in doubt; the position queries
 * call settle(), which sums again from there. A burst of changes therefore costs one pass at the
 * next query.
 */
#include "captions/CaptionStageLayout.h"

#include <algorithm>

CaptionStageLayout::CaptionStageLayout(Height measure, Height estimate, const CaptionStageMetrics &metrics)
    : m_measure(std::move(measure))
    , m_estimate(std::move(estimate))
    , m_topInset(metrics.topInset)
    , m_rowSpacing(metrics.rowSpacing)
    , m_bottomAnchorHeight(metrics.bottomAnchorHeight)
{
}

// Shifted rows keep their heights and measured marks; only their tops are summed again. The new
// rows start at -1, so settle() estimates them.
void CaptionStageLayout::rowsInserted(qsizetype first, qsizetype count)
{
    m_heights.insert(m_heights.begin() + first, size_t(count), -1);
    m_measuredRow.insert(m_measuredRow.begin() + first, size_t(count), 0);
    m_tops.insert(m_tops.begin() + first, size_t(count), 0);
    m_validRows = std::min(m_validRows, first);
}

void CaptionStageLayout::rowsRemoved(qsizetype first, qsizetype count)
{
    m_heights.erase(m_heights.begin() + first, m_heights.begin() + first + count);
    m_measuredRow.erase(m_measuredRow.begin() + first, m_measuredRow.begin() + first + count);
    m_tops.erase(m_tops.begin() + first, m_tops.begin() + first + count);
    m_validRows = std::min(m_validRows, first);
}

void CaptionStageLayout::invalidate(qsizetype first, qsizetype last)
{
    // Clamping lets callers pass a range reaching past either end; in an empty layout last becomes
    // -1 and nothing happens.
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, rowCount() - 1);
    if (first > last)
        return;
    std::fill(m_heights.begin() + first, m_heights.begin() + last + 1, -1);
    std::fill(m_measuredRow.begin() + first, m_measuredRow.begin() + last + 1, 0);
    m_validRows = std::min(m_validRows, first);
}

void CaptionStageLayout::invalidateAll()
{
    invalidate(0, rowCount() - 1);
}

bool CaptionStageLayout::measure(qsizetype row)
{
    if (m_measuredRow[size_t(row)])
        return false;
    const int height = m_measure(row);
    ++m_measured;
    m_measuredRow[size_t(row)] = 1;
    // Compared with the estimate if there was one: a row estimated at 60 and measured at 60 moves
    // nothing, so the sums stay valid.
    if (height == m_heights[size_t(row)])
        return false;
    m_heights[size_t(row)] = height;
    // The row's own top depends only on the rows above it, so summing restarts at the next row.
    m_validRows = std::min(m_validRows, row + 1);
    return true;
}

void CaptionStageLayout::settle() const
{
    const qsizetype count = rowCount();
    for (qsizetype row = m_validRows; row < count; ++row) {
        auto &height = m_heights[size_t(row)];
        if (height < 0)
            height = m_estimate(row);
        // With a top inset of 32, spacing of 16 and heights of 40 and 60, the tops are 32 and 88,
        // and a third row would start at 164.
        m_tops[size_t(row)] = row == 0 ? m_topInset : m_tops[size_t(row - 1)] + m_heights[size_t(row - 1)] + m_rowSpacing;
    }
    m_validRows = count;
}

int CaptionStageLayout::top(qsizetype row) const
{
    settle();
    return m_tops[size_t(row)];
}

int CaptionStageLayout::height(qsizetype row) const
{
    settle();
    return m_heights[size_t(row)];
}

int CaptionStageLayout::contentHeight() const
{
    settle();
    // Without rows there is no spacing to add: insets of 32 and 32 give 64.
    if (m_heights.empty())
        return m_topInset + m_bottomAnchorHeight;
    return m_tops.back() + m_heights.back() + m_rowSpacing + m_bottomAnchorHeight;
}

std::optional<qsizetype> CaptionStageLayout::rowAt(int y) const
{
    settle();
    // The binary search relies on the tops ascending. With tops 32 and 88 and heights 40 and 60, y
    // = 10 gives row 0, y = 72 gives row 1 because a row's bottom edge is not part of it, and y =
    // 148 gives none.
    const auto found = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    // The row starting at or before y, or the first one.
    qsizetype row = found == m_tops.begin() ? 0 : qsizetype(found - m_tops.begin()) - 1;
    if (row >= rowCount())
        return std::nullopt;
    if (m_tops[size_t(row)] + m_heights[size_t(row)] <= y)
        ++row; // in the spacing below it
    if (row >= rowCount())
        return std::nullopt;
    return row;
}
