#pragma once

#include "insights/RecordingMindMap.h"

#include <QAbstractListModel>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The rows of a recording's mind map as an indented outline: one row per node shown by the
// collapse set, in the map's order, with what its line says (label, detail, "3 more topics"
// on a collapsed node, the time of its earliest moment) and the guides of its indentation.
// A change of the collapse set removes or inserts the rows of the branch that opened or
// closed and tells only the rows whose own data changed, so that a view keeps its place.
//
// Main thread only.
class MindMapOutlineModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MindMapOutlineModel)

public:
    // One 16 pt column of a row's indentation.
    enum class Guide {
        none,
        through,   // a vertical line through the row
        elbow,     // a line through the row with a branch to the node
        lastElbow, // a line from the top that turns to the node: its parent's last child
    };

    enum Role {
        labelRole = Qt::UserRole + 1, // QString
        detailRole,                   // QString, may be empty
        depthRole,                    // int
        hasChildrenRole,              // bool
        isCollapsedRole,              // bool
        hiddenTopicsRole,             // QString: "1 more topic", "7 more topics"; empty unless collapsed
        timeRole,                     // QString: "01:35"; empty without a moment
        jumpTextRole,                 // QString: "Play from 01:35"; empty without a moment
        nodeIDRole,                   // QString
    };

    static constexpr int indentation = 16;

    explicit MindMapOutlineModel(QObject *parent = nullptr);
    ~MindMapOutlineModel() override;

    // Another map starts afresh.
    void setMap(RecordingMindMap map, QSet<QString> collapsed);
    void setCollapsed(QSet<QString> collapsed);
    // Chooses the wording of the jumps: "Play from" or "Jump to".
    void setCanPlay(bool canPlay);

    [[nodiscard]] const RecordingMindMap &map() const { return m_map; }
    [[nodiscard]] const QSet<QString> &collapsed() const { return m_collapsed; }
    [[nodiscard]] const RecordingMindMap::Row &row(int row) const { return m_rows[size_t(row)]; }
    // The position of the node's row; -1 when it has none.
    [[nodiscard]] int rowOf(const QString &nodeID) const;
    // Where a click on the row jumps; none without a moment.
    [[nodiscard]] std::optional<RecordingInsightReference> reference(int row) const;
    // The collapse set with the row's node toggled; the set unchanged for a row that cannot close.
    [[nodiscard]] QSet<QString> toggled(int row) const;

    // The indentation's columns of a row, from the left.
    [[nodiscard]] static std::vector<Guide> guides(const RecordingMindMap::Row &row);
    [[nodiscard]] static QString hiddenTopicsText(int count);
    // The label, and ". " and the detail when there is one: what a screen reader names a node.
    [[nodiscard]] static QString accessibleName(const RecordingMindMapNode &node);
    // "Expand Heat" while collapsed, "Collapse Heat" while open.
    [[nodiscard]] static QString disclosureText(const QString &label, bool isCollapsed);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    RecordingMindMap m_map;
    QSet<QString> m_collapsed;
    bool m_canPlay = false;
    std::vector<RecordingMindMap::Row> m_rows;
};
