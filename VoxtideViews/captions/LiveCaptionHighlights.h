#pragma once

#include "captions/CaptionTimelinePair.h"
#include "model/LiveOutline.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class CaptionRowModel;

// The live page's caption highlights (LiveOutline::captionHighlights of the live outline
// and the rows of a caption row model), kept up to date by the rows' change signals rather
// than recomputed over a whole lecture for every caption: a caption arriving looks at the
// changed rows only, and a new outline at the rows whose segments it marks differently (an
// index of the rows by segment finds them). Only other rows or a reset read every row again.
//
// Rows are told apart by their ids, which are unique within one list (each segment is in
// one row). Owned by the page; main thread only.
class LiveCaptionHighlights final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveCaptionHighlights)

public:
    explicit LiveCaptionHighlights(QObject *parent = nullptr);
    ~LiveCaptionHighlights() override;

    // The rows to highlight from now on; none stands for no rows.
    void setRows(const CaptionRowModel *rows);
    // Brings the highlights in line with `outline` and the rows as they are now. Returns
    // whether the highlights changed.
    bool update(const std::optional<LiveOutline> &outline);

    [[nodiscard]] const CaptionHighlights &highlights() const { return m_highlights; }
    // What the highlights mean: the outline's tag meaning, importance without an outline.
    [[nodiscard]] LiveOutlineTagMeaning meaning() const;

private:
    // What the index knows of one row: its id and the keys of its segments.
    struct IndexedRow
    {
        QString id;
        QString ownKey;
        std::optional<QString> translationKey;
    };

    void rowsChangedFrom(qsizetype row);
    // Drops the rows from `row` on from the index and the highlights.
    void forgetRowsFrom(qsizetype row);
    void indexRow(qsizetype row, const CaptionTimelinePair &pair);
    // Marks the row as the segment levels say now.
    void markRow(qsizetype row);

    QPointer<const CaptionRowModel> m_rows;
    QList<QMetaObject::Connection> m_rowsConnections;
    // The first row changed since the last update; none when nothing changed.
    std::optional<qsizetype> m_changedFrom = 0;
    std::optional<LiveOutline> m_outline;
    // The outline's segment levels (LiveOutline::highlightedSegmentLevels).
    QHash<QString, LiveOutlineLevel> m_segmentLevels;
    std::vector<IndexedRow> m_indexed; // in row order
    QHash<QString, QList<qsizetype>> m_rowsBySegment;
    CaptionHighlights m_highlights;
};
