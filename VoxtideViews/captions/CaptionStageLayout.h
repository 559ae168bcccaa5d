#pragma once

#include "captions/CaptionStageMetrics.h"

#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

// Where each row of the caption stage lies: a height per row and the rows' tops as running
// sums. A row is measured (its text laid out) only once it comes into view; until then it
// stands at an estimate from its text's length, so that a three-hour transcript opens, and
// a new width applies, without laying out thousands of rows. A measured height is kept
// until that row, the width or the style changes; appending a row extends the sums by one.
// Main thread only.
class CaptionStageLayout final
{
public:
    // The main window stage's space above the first row.
    static constexpr int topInset = CaptionStageMetrics::stage().topInset;

    using Height = std::function<int(qsizetype row)>;

    // `measure` lays a row out; `estimate` guesses its height cheaply; `metrics` give the
    // spacing around and between the rows.
    CaptionStageLayout(Height measure, Height estimate,
                       const CaptionStageMetrics &metrics = CaptionStageMetrics::stage());

    // Rows were inserted or removed at `first`: the rows from there on shift.
    void rowsInserted(qsizetype first, qsizetype count);
    void rowsRemoved(qsizetype first, qsizetype count);
    // The rows first…last must be measured again.
    void invalidate(qsizetype first, qsizetype last);
    void invalidateAll();

    // Measures the row unless it is measured; true when its height changed.
    bool measure(qsizetype row);
    [[nodiscard]] bool isMeasured(qsizetype row) const { return m_measuredRow[size_t(row)] != 0; }

    [[nodiscard]] qsizetype rowCount() const { return qsizetype(m_heights.size()); }
    [[nodiscard]] int top(qsizetype row) const;
    [[nodiscard]] int height(qsizetype row) const;
    // The whole content: top inset, rows with their spacing, the bottom anchor.
    [[nodiscard]] int contentHeight() const;
    // The first row whose bottom lies below `y`; none past the last row.
    [[nodiscard]] std::optional<qsizetype> rowAt(int y) const;

    // Rows laid out since construction; for tests and benchmarks.
    [[nodiscard]] qint64 measuredRows() const { return m_measured; }

private:
    // Estimates what is unknown and brings the sums up to date.
    void settle() const;

    Height m_measure;
    Height m_estimate;
    int m_topInset;
    int m_rowSpacing;
    int m_bottomAnchorHeight;
    mutable std::vector<int> m_heights; // -1: neither measured nor estimated
    std::vector<char> m_measuredRow;
    mutable std::vector<int> m_tops;
    // Rows before this one have valid heights and tops.
    mutable qsizetype m_validRows = 0;
    qint64 m_measured = 0;
};
