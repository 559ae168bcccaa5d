/*
 * Presents a mind map as a flat list of its visible rows and keeps that list in step with the set
 * of collapsed nodes. A new map resets the model, while a change of the collapsed set alone is
 * turned into a removal, an insertion and single row updates. Toggling a row only computes the
 * next set; nothing changes until a caller hands it back through a setter. Times and jump texts
 * come from a node's earliest reference and stay empty without one.
 */
#include "insights/MindMapOutlineModel.h"

#include "captions/RecordingChapters.h"
#include "foundation/MomentText.h"

#include <algorithm>

MindMapOutlineModel::MindMapOutlineModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

MindMapOutlineModel::~MindMapOutlineModel() = default;

void MindMapOutlineModel::setMap(RecordingMindMap map, QSet<QString> collapsed)
{
    // An equal map takes the finer path, so a view is not reset, which would cost it its selection
    // and scroll position.
    if (map == m_map) {
        setCollapsed(std::move(collapsed));
        return;
    }
    beginResetModel();
    m_map = std::move(map);
    m_collapsed = std::move(collapsed);
    m_rows = m_map.rows(m_collapsed);
    endResetModel();
}

void MindMapOutlineModel::setCollapsed(QSet<QString> collapsed)
{
    if (collapsed == m_collapsed)
        return;
    // Must be stored before the rows are worked out from it.
    m_collapsed = std::move(collapsed);
    std::vector<RecordingMindMap::Row> rows = m_map.rows(m_collapsed);

    // Rows keep the map's order, so what opened or closed lies between the rows both lists
    // begin and end with.
    const size_t shorter = std::min(rows.size(), m_rows.size());
    // Rows are matched by id alone, because the row being toggled keeps its id while its collapsed
    // state changes; such differences are sent in the last loop.
    size_t head = 0;
    while (head < shorter && rows[head].id() == m_rows[head].id())
        ++head;
    size_t tail = 0;
    // The limit keeps the tail from overlapping the head. Old ids A B C D and new A B D give head
    // 2 and tail 1, so just row 2 is removed.
    while (tail < shorter - head && rows[rows.size() - 1 - tail].id() == m_rows[m_rows.size() - 1 - tail].id())
        ++tail;

    const int first = int(head);
    // Qt expects the last row inclusive, hence the - 1, and the list must change between the begin
    // and end calls. Afterwards m_rows holds just the head and the tail.
    if (m_rows.size() - tail > head) {
        beginRemoveRows({}, first, int(m_rows.size() - tail) - 1);
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(head), m_rows.end() - std::ptrdiff_t(tail));
        endRemoveRows();
    }
    if (rows.size() - tail > head) {
        beginInsertRows({}, first, int(rows.size() - tail) - 1);
        // Copied, not moved, because the loop below still compares these entries with m_rows.
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(head), rows.begin() + std::ptrdiff_t(head),
                      rows.end() - std::ptrdiff_t(tail));
        endInsertRows();
    }
    // Both lists now have the same length and order of ids, so rows can be compared by position.
    // Inserted rows are already equal and send nothing.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

void MindMapOutlineModel::setCanPlay(bool canPlay)
{
    if (canPlay == m_canPlay)
        return;
    m_canPlay = canPlay;
    // An empty list has no last row to name in the signal.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {jumpTextRole});
}

int MindMapOutlineModel::rowOf(const QString &nodeID) const
{
    const auto found = std::ranges::find_if(m_rows, [&](const RecordingMindMap::Row &r) { return r.id() == nodeID; });
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

std::optional<RecordingInsightReference> MindMapOutlineModel::reference(int row) const
{
    // The sign is checked before the cast, which would turn -1 into a huge index.
    if (row < 0 || size_t(row) >= m_rows.size())
        return std::nullopt;
    return RecordingMindMap::earliestReference(m_rows[size_t(row)].node);
}

// Works on a copy and leaves the model as it is. A row out of range, the root or a childless row
// gives the current set back unchanged.
QSet<QString> MindMapOutlineModel::toggled(int row) const
{
    QSet<QString> collapsed = m_collapsed;
    if (row < 0 || size_t(row) >= m_rows.size())
        return collapsed;
    const RecordingMindMap::Row &r = m_rows[size_t(row)];
    if (r.depth == 0 || !r.hasChildren)
        return collapsed;
    // remove() tells whether the id was in the set, so one call both tests for and undoes a
    // collapse.
    if (!collapsed.remove(r.id()))
        collapsed.insert(r.id());
    return collapsed;
}

// One column per entry of continuingGuides, then the row's own elbow unless it is the root.
// Entries true and false on a last sibling give through, none, lastElbow.
std::vector<MindMapOutlineModel::Guide> MindMapOutlineModel::guides(const RecordingMindMap::Row &row)
{
    std::vector<Guide> columns;
    columns.reserve(size_t(row.continuingGuides.size()) + 1);
    for (const bool continues : row.continuingGuides)
        columns.push_back(continues ? Guide::through : Guide::none);
    if (row.depth >= 1)
        columns.push_back(row.isLastSibling ? Guide::lastElbow : Guide::elbow);
    return columns;
}

QString MindMapOutlineModel::hiddenTopicsText(int count)
{
    return count == 1 ? QStringLiteral("1 more topic") : QString::number(count) + QStringLiteral(" more topics");
}

QString MindMapOutlineModel::accessibleName(const RecordingMindMapNode &node)
{
    return node.detail.isEmpty() ? node.label : node.label + QStringLiteral(". ") + node.detail;
}

QString MindMapOutlineModel::disclosureText(const QString &label, bool isCollapsed)
{
    return (isCollapsed ? QStringLiteral("Expand ") : QStringLiteral("Collapse ")) + label;
}

int MindMapOutlineModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MindMapOutlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RecordingMindMap::Row &r = m_rows[size_t(index.row())];
    const std::optional<RecordingInsightReference> moment = RecordingMindMap::earliestReference(r.node);
    switch (role) {
    case Qt::DisplayRole:
    case labelRole:
        return r.node.label;
    case Qt::AccessibleTextRole:
        return accessibleName(r.node);
    case detailRole:
        return r.node.detail;
    case depthRole:
        return r.depth;
    case hasChildrenRole:
        return r.hasChildren;
    case isCollapsedRole:
        return r.isCollapsed;
    case hiddenTopicsRole:
        // Empty for an open row, so a delegate can show the text without checking the state
        // itself.
        return r.isCollapsed ? hiddenTopicsText(r.hiddenCount) : QString();
    case timeRole:
        return moment ? momentText(moment->startMs) : QString();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
    case jumpTextRole:
        return moment ? chapterJumpLabel(moment->startMs, m_canPlay) : QString();
    case nodeIDRole:
        return r.id();
    default:
        return {};
    }
}

QHash<int, QByteArray> MindMapOutlineModel::roleNames() const
{
    // This replaces the base class's names, so QML sees only the roles listed here; a new role
    // needs an entry as well as a case in data().
    return {{labelRole, "label"},           {detailRole, "detail"},     {depthRole, "depth"},
            {hasChildrenRole, "hasChildren"}, {isCollapsedRole, "isCollapsed"}, {hiddenTopicsRole, "hiddenTopics"},
            {timeRole, "time"},             {jumpTextRole, "jumpText"}, {nodeIDRole, "nodeID"}};
}
