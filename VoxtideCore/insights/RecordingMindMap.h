#pragma once

#include "model/RecordingInsightResult.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The mind map of a recording as a tree that can always be drawn, built from the service's
// flat list of nodes whatever it holds: identifiers are made unique, exactly one root is
// chosen, a node whose parent is missing, unknown or itself hangs under the root, parent
// cycles are broken and no node lies deeper than `maxDepth`. A plain value, rebuilt from the
// insight result whenever it is drawn or exported.
class RecordingMindMap final
{
public:
    static constexpr int maxDepth = 8;

    // One line of the outline.
    struct Row
    {
        RecordingMindMapNode node;
        int depth = 0;             // 0 for the root
        bool hasChildren = false;  // whether or not they are shown
        bool isCollapsed = false;  // its descendants have no rows
        int hiddenCount = 0;       // when collapsed, all its descendants; else 0
        bool isLastSibling = true; // true for the root
        // For a row at depth d >= 2, d - 1 entries: entry k is true when the ancestor at
        // depth k + 1 has a later sibling, so a guide line passes this row at that level.
        QList<bool> continuingGuides;

        [[nodiscard]] const QString &id() const { return node.id; }

        friend bool operator==(const Row &, const Row &) = default;
    };

    RecordingMindMap() = default;
    // Never fails; nodes in the service's order.
    explicit RecordingMindMap(const QList<RecordingMindMapNode> &nodes);

    // Absent only when there were no nodes.
    [[nodiscard]] const std::optional<RecordingMindMapNode> &root() const { return m_root; }
    // Every node, the root included, by its identifier after de-duplication.
    [[nodiscard]] const QHash<QString, RecordingMindMapNode> &byID() const { return m_byID; }
    // The children of each node that has any, in display order (the service's).
    [[nodiscard]] const QHash<QString, QList<QString>> &childIDs() const { return m_childIDs; }

    // Empty for a leaf or an identifier no node has.
    [[nodiscard]] QList<RecordingMindMapNode> children(const QString &id) const;
    // The nodes below `id` at any depth; 0 for a leaf or an identifier no node has.
    [[nodiscard]] int descendantCount(const QString &id) const;
    // Every node with children except the root: what "Collapse all" closes.
    [[nodiscard]] QSet<QString> collapsibleIDs() const;
    // The root's grandchildren that have children, so that a fresh map opens three levels.
    [[nodiscard]] QSet<QString> defaultCollapsedIDs() const;
    // The outline in display order. Identifiers of the root, of leaves or of no node in
    // `collapsed` change nothing.
    [[nodiscard]] std::vector<Row> rows(const QSet<QString> &collapsed) const;

    // The reference with the smallest start, the first of equal ones; none without references.
    [[nodiscard]] static std::optional<RecordingInsightReference> earliestReference(const RecordingMindMapNode &node);

    friend bool operator==(const RecordingMindMap &, const RecordingMindMap &) = default;

private:
    void appendRows(std::vector<Row> &rows, const RecordingMindMapNode &node, int depth, bool isLastSibling,
                    const QList<bool> &guides, const QSet<QString> &collapsed) const;

    std::optional<RecordingMindMapNode> m_root;
    QHash<QString, RecordingMindMapNode> m_byID;
    QHash<QString, QList<QString>> m_childIDs;
};
