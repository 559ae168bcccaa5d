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
// changed rows only, and only a new outline, other rows or a reset reads every row again.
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
    struct MarkedRow
    {
        qsizetype row = 0;
        QString id;
        LiveOutlineLevel level = LiveOutlineLevel::note;
    };

    void rowsChangedFrom(qsizetype row);

    QPointer<const CaptionRowModel> m_rows;
    QList<QMetaObject::Connection> m_rowsConnections;
    // The first row changed since the last update; none when nothing changed.
    std::optional<qsizetype> m_changedFrom = 0;
    std::optional<LiveOutline> m_outline;
    std::vector<MarkedRow> m_marked; // in row order
    CaptionHighlights m_highlights;
};
