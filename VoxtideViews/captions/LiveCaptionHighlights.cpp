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
    rowsChangedFrom(0);
    if (!rows)
        return;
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
    m_changedFrom = std::min(m_changedFrom.value_or(row), row);
}

bool LiveCaptionHighlights::update(const std::optional<LiveOutline> &outline)
{
    const std::span<const CaptionTimelinePair> pairs =
        m_rows ? std::span<const CaptionTimelinePair>(m_rows->rows()) : std::span<const CaptionTimelinePair>();
    const qsizetype rowCount = qsizetype(pairs.size());
    const bool sameOutline = m_outline == outline;
    if (sameOutline && !m_changedFrom)
        return false;
    const qsizetype from = sameOutline ? std::min(*m_changedFrom, rowCount) : 0;
    m_changedFrom.reset();

    if (!sameOutline)
        m_outline = outline;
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
