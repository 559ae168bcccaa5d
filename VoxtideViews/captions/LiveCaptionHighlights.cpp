/*
 * Works out which caption rows to highlight, and at what level, from the levels an outline gives
 * to segments. Signals from the row model only note the lowest changed row; the work waits for
 * update(), which indexes the rows from there on again and re-marks earlier rows only where a
 * segment's level changed. The list of indexed rows, the map from segment to rows and the
 * highlights must stay in step, so rows are forgotten, indexed and marked in that order.
 */
#include "captions/LiveCaptionHighlights.h"

#include "captions/CaptionRowModel.h"

#include <algorithm>
#include <span>

LiveCaptionHighlights::LiveCaptionHighlights(QObject *parent)
    : QObject(parent)
{
}

LiveCaptionHighlights::~LiveCaptionHighlights() = default;

void LiveCaptionHighlights::setRows(const CaptionRowModel *rows)
{
    if (rows == m_rows)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_rowsConnections))
        disconnect(connection);
    m_rowsConnections.clear();
    m_rows = rows;
    // Also for null: the next update() then finds no rows and drops everything indexed from the
    // old model.
    rowsChangedFrom(0);
    if (!rows)
        return;
    // Only the first row of a change is used. An insertion or removal shifts every row after it,
    // and the index stores row numbers, so all of those entries are stale.
    m_rowsConnections = {
        connect(rows, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first) { rowsChangedFrom(first); }),
        connect(rows, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first) { rowsChangedFrom(first); }),
        connect(rows, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft) { rowsChangedFrom(topLeft.row()); }),
        connect(rows, &QAbstractItemModel::modelReset, this, [this] { rowsChangedFrom(0); }),
        connect(rows, &QObject::destroyed, this, [this] { rowsChangedFrom(0); }),
    };
}

void LiveCaptionHighlights::rowsChangedFrom(qsizetype row)
{
    // Keeps the lowest row since the last update(): changes at 7 and then at 4 leave 4.
    m_changedFrom = std::min(m_changedFrom.value_or(row), row);
}

void LiveCaptionHighlights::forgetRowsFrom(qsizetype row)
{
    for (qsizetype at = row; at < qsizetype(m_indexed.size()); ++at) {
        const IndexedRow &gone = m_indexed[size_t(at)];
        // A row may be listed under two segments, its own and its translation's. If both keys are
        // equal, the second pass finds nothing left to remove.
        for (const QString *key : {&gone.ownKey, gone.translationKey ? &*gone.translationKey : nullptr}) {
            if (!key)
                continue;
            const auto found = m_rowsBySegment.find(*key);
            if (found == m_rowsBySegment.end())
                continue;
            found->removeAll(at);
            if (found->isEmpty())
                m_rowsBySegment.erase(found);
        }
        m_highlights.remove(gone.id);
    }
    // The minimum keeps the list from growing when the row lies past its end.
    m_indexed.resize(size_t(std::min(row, qsizetype(m_indexed.size()))));
}

void LiveCaptionHighlights::indexRow(qsizetype row, const CaptionTimelinePair &pair)
{
    IndexedRow indexed{pair.id, LiveOutline::captionSegmentKey(pair.id), std::nullopt};
    if (pair.translation)
        indexed.translationKey = LiveOutline::captionSegmentKey(pair.translation->id);
    m_rowsBySegment[indexed.ownKey].append(row);
    // With equal keys the row is listed once.
    if (indexed.translationKey && *indexed.translationKey != indexed.ownKey)
        m_rowsBySegment[*indexed.translationKey].append(row);
    m_indexed.push_back(std::move(indexed));
}

// Needs the row indexed and the segment levels up to date. When both the caption and its
// translation have a level, the more severe one wins; with neither, an earlier highlight is
// removed.
void LiveCaptionHighlights::markRow(qsizetype row)
{
    const IndexedRow &indexed = m_indexed[size_t(row)];
    std::optional<LiveOutlineLevel> level;
    if (const auto own = m_segmentLevels.constFind(indexed.ownKey); own != m_segmentLevels.cend())
        level = *own;
    if (indexed.translationKey) {
        if (const auto translated = m_segmentLevels.constFind(*indexed.translationKey);
            translated != m_segmentLevels.cend())
            level = level ? moreSevere(*level, *translated) : *translated;
    }
    if (level)
        m_highlights.insert(indexed.id, *level);
    else
        m_highlights.remove(indexed.id);
}

bool LiveCaptionHighlights::update(const std::optional<LiveOutline> &outline)
{
    const std::span<const CaptionTimelinePair> pairs =
        m_rows ? std::span<const CaptionTimelinePair>(m_rows->rows()) : std::span<const CaptionTimelinePair>();
    const qsizetype rowCount = qsizetype(pairs.size());
    const bool sameOutline = m_outline == outline;
    if (sameOutline && !m_changedFrom)
        return false;
    const CaptionHighlights before = m_highlights;

    // Rows that changed are indexed again, and marked below.
    const qsizetype from = std::min(m_changedFrom.value_or(rowCount), rowCount);
    // With 10 rows and a change at 4, rows 4 to 9 are indexed again and 0 to 3 stay. If only the
    // outline changed, the start equals the row count and no row is indexed again.
    m_changedFrom.reset();
    forgetRowsFrom(from);
    for (qsizetype row = from; row < rowCount; ++row)
        indexRow(row, pairs[size_t(row)]);

    if (!sameOutline) {
        // The rows of the segments whose level the new outline changed.
        QHash<QString, LiveOutlineLevel> levels = outline ? outline->highlightedSegmentLevels()
                                                          : QHash<QString, LiveOutlineLevel>();
        QList<qsizetype> touched;
        const auto touch = [&](const QString &key) {
            if (const auto rows = m_rowsBySegment.constFind(key); rows != m_rowsBySegment.cend())
                touched.append(*rows);
        };
        // Finds segments that are new or have another level; the loop after it finds those that
        // lost theirs.
        for (auto level = levels.cbegin(); level != levels.cend(); ++level) {
            const auto old = m_segmentLevels.constFind(level.key());
            if (old == m_segmentLevels.cend() || *old != *level)
                touch(level.key());
        }
        for (auto old = m_segmentLevels.cbegin(); old != m_segmentLevels.cend(); ++old) {
            if (!levels.contains(old.key()))
                touch(old.key());
        }
        m_outline = outline;
        // Must come before the marking, which reads these levels.
        m_segmentLevels = std::move(levels);
        for (const qsizetype row : std::as_const(touched)) {
            // Later rows are marked below in any case. A row touched twice gets the same result
            // again.
            if (row < from)
                markRow(row);
        }
    }
    for (qsizetype row = from; row < rowCount; ++row)
        markRow(row);
    // Compares the outcome, so rows that were marked again with the same levels do not count as a
    // change.
    return m_highlights != before;
}

LiveOutlineTagMeaning LiveCaptionHighlights::meaning() const
{
    return m_outline ? m_outline->tagMeaning() : LiveOutlineTagMeaning::importance;
}
