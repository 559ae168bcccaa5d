/*
 * Turns a flat node list into a tree of bounded depth and reads outline rows and collapse sets
 * from it. The constructor's steps build on each other: unique identifiers fill m_byID, a root is
 * chosen, parents are resolved and cycles cut, and a depth-first walk then fills m_childIDs. The
 * queries follow m_childIDs, and the recursive ones end only because no cycle is left there. Nodes
 * keep the parentId they came with, so the repaired links must be read from m_childIDs.
 */
#include "insights/RecordingMindMap.h"

#include <algorithm>
#include <ranges>

namespace {

// Later nodes with an identifier already taken become "id#2", "id#3", … in list order,
// skipping any candidate the input already holds, so that no parent link of the input
// changes its meaning. Links that name a duplicated identifier keep meaning its first node.
QList<RecordingMindMapNode> uniquelyNamedMindMapNodes(const QList<RecordingMindMapNode> &nodes,
                                          QHash<QString, RecordingMindMapNode> &byID)
{
    // Gathered before any renaming, so that names further down the list are avoided too: for "a",
    // "a", "a#2" the second node becomes "a#3" and the third keeps "a#2".
    QSet<QString> inputIDs;
    for (const RecordingMindMapNode &node : nodes)
        inputIDs.insert(node.id);

    QList<RecordingMindMapNode> normalised;
    normalised.reserve(nodes.size());
    QHash<QString, int> nextSuffix;
    for (const RecordingMindMapNode &node : nodes) {
        if (!byID.contains(node.id)) {
            byID.insert(node.id, node);
            normalised.append(node);
            continue;
        }
        // Resumes after the last number given out for this identifier, so a long run of duplicates
        // does not try every suffix from 2 again.
        int suffix = nextSuffix.value(node.id, 2);
        const auto candidateFor = [&node](int number) { return node.id + u'#' + QString::number(number); };
        QString candidate = candidateFor(suffix);
        while (inputIDs.contains(candidate) || byID.contains(candidate))
            candidate = candidateFor(++suffix);
        nextSuffix.insert(node.id, suffix + 1);
        RecordingMindMapNode renamed = node;
        renamed.id = candidate;
        byID.insert(candidate, renamed);
        normalised.append(std::move(renamed));
    }
    return normalised;
}

} // namespace

RecordingMindMap::RecordingMindMap(const QList<RecordingMindMapNode> &nodes)
{
    const QList<RecordingMindMapNode> normalised = uniquelyNamedMindMapNodes(nodes, m_byID);
    if (normalised.isEmpty())
        return;

    // When every node names a parent, the first node becomes the root and its own parent link is
    // ignored, since the loops below skip the root. Further parentless nodes end up under the root
    // through effectiveParent().
    const auto parentless = std::ranges::find_if(normalised, [](const auto &node) { return !node.parentId; });
    m_root = parentless != normalised.cend() ? *parentless : normalised.front();
    const QString rootID = m_root->id;

    const auto effectiveParent = [&](const RecordingMindMapNode &node) {
        if (node.parentId && *node.parentId != node.id && m_byID.contains(*node.parentId))
            return *node.parentId;
        return rootID;
    };

    // Each node's chain of parents must end at the root. Walking up from a node's parent
    // either reaches a node already known to do so, or comes back to the node itself: then
    // the node, the first of its cycle in list order, moves under the root. A walk that
    // runs into a cycle not through the node stops; that cycle is broken when its own first
    // member comes up.
    QHash<QString, QString> parentOf;
    QSet<QString> attached{rootID};
    for (const RecordingMindMapNode &node : normalised) {
        if (node.id == rootID)
            continue;
        parentOf.insert(node.id, effectiveParent(node));
        // Both hold the path walked so far: seen stops a walk that circles without meeting this
        // node, and visited lets the whole path be marked attached at once, which shortens later
        // walks.
        QSet<QString> seen;
        QList<QString> visited;
        std::optional<QString> current = parentOf.value(node.id);
        while (current) {
            if (attached.contains(*current)) {
                attached.insert(node.id);
                attached.unite(QSet<QString>(visited.cbegin(), visited.cend()));
                break;
            }
            if (seen.contains(*current))
                break;
            if (*current == node.id) {
                // With root r, a under b and b under a, the walk from a goes to b and back to a.
                // So a moves under r, while b stays under a and is attached along with it.
                parentOf.insert(node.id, rootID);
                attached.insert(node.id);
                attached.unite(QSet<QString>(visited.cbegin(), visited.cend()));
                break;
            }
            seen.insert(*current);
            visited.append(*current);
            // Nodes up to this one in the list have a recorded parent; for later ones it is worked
            // out here by the same rule their own turn will use, so the walk can run ahead of the
            // loop.
            if (const auto recorded = parentOf.constFind(*current); recorded != parentOf.cend())
                current = *recorded;
            else if (const auto later = m_byID.constFind(*current); later != m_byID.cend())
                current = effectiveParent(*later);
            else
                current.reset();
        }
    }

    QHash<QString, QList<QString>> linked;
    // Going through the list again, rather than through the unordered parentOf, keeps siblings in
    // the service's order.
    for (const RecordingMindMapNode &node : normalised) {
        if (node.id != rootID)
            linked[parentOf.value(node.id, rootID)].append(node.id);
    }

    // Below the cap, everything deeper hangs from its ancestor at maxDepth - 1, in the
    // order the depth-first walk reaches it.
    struct Visit
    {
        QString id;
        int depth = 0;
        std::optional<QString> anchor;
    };
    std::vector<Visit> stack{Visit{rootID, 0, std::nullopt}};
    while (!stack.empty()) {
        const Visit visit = std::move(stack.back());
        stack.pop_back();
        const auto children = linked.constFind(visit.id);
        if (children == linked.cend() || children->isEmpty())
            continue;
        // With maxDepth 8, a child of a depth-8 node is appended to the depth-7 anchor and so
        // becomes a sibling of its parent. It is pushed with the same depth and anchor, so its own
        // children land there too. Nodes at the cap therefore get no entry in m_childIDs and count
        // as leaves.
        const bool capped = visit.depth >= maxDepth;
        const QString &owner = capped && visit.anchor ? *visit.anchor : visit.id;
        m_childIDs[owner].append(*children);
        // The stack gives back the last entry first, so pushing in reverse visits the first child
        // first; that also sets the order in which deep nodes reach their anchor.
        for (const QString &child : *children | std::views::reverse) {
            if (capped)
                stack.push_back(Visit{child, visit.depth, visit.anchor});
            else
                stack.push_back(Visit{child, visit.depth + 1, visit.id});
        }
    }
}

QList<RecordingMindMapNode> RecordingMindMap::children(const QString &id) const
{
    QList<RecordingMindMapNode> nodes;
    for (const QString &childID : m_childIDs.value(id)) {
        if (const auto node = m_byID.constFind(childID); node != m_byID.cend())
            nodes.append(*node);
    }
    return nodes;
}

int RecordingMindMap::descendantCount(const QString &id) const
{
    int count = 0;
    // Each child counts as itself plus all below it: two children, one of them with three leaves,
    // give 5.
    for (const QString &childID : m_childIDs.value(id))
        count += 1 + descendantCount(childID);
    return count;
}

QSet<QString> RecordingMindMap::collapsibleIDs() const
{
    QSet<QString> ids;
    for (auto it = m_childIDs.cbegin(); it != m_childIDs.cend(); ++it) {
        if (!it->isEmpty() && (!m_root || it.key() != m_root->id))
            ids.insert(it.key());
    }
    return ids;
}

QSet<QString> RecordingMindMap::defaultCollapsedIDs() const
{
    QSet<QString> ids;
    if (!m_root)
        return ids;
    for (const QString &childID : m_childIDs.value(m_root->id)) {
        for (const QString &grandchildID : m_childIDs.value(childID)) {
            // Having a key is enough to mean having children, because the constructor adds entries
            // only for non-empty child lists.
            if (m_childIDs.contains(grandchildID))
                ids.insert(grandchildID);
        }
    }
    return ids;
}

std::vector<RecordingMindMap::Row> RecordingMindMap::rows(const QSet<QString> &collapsed) const
{
    std::vector<Row> rows;
    if (m_root)
        appendRows(rows, *m_root, 0, true, {}, collapsed);
    return rows;
}

void RecordingMindMap::appendRows(std::vector<Row> &rows, const RecordingMindMapNode &node, int depth,
                                  bool isLastSibling, const QList<bool> &guides, const QSet<QString> &collapsed) const
{
    const QList<RecordingMindMapNode> children = this->children(node.id);
    const bool hasChildren = !children.isEmpty();
    const bool isCollapsed = depth > 0 && hasChildren && collapsed.contains(node.id);
    rows.push_back(Row{
        .node = node,
        .depth = depth,
        .hasChildren = hasChildren,
        .isCollapsed = isCollapsed,
        .hiddenCount = isCollapsed ? descendantCount(node.id) : 0,
        .isLastSibling = isLastSibling,
        .continuingGuides = guides,
    });
    if (isCollapsed)
        return;
    QList<bool> childGuides;
    // The root passes on no guides, so rows at depth 1 have none. A depth-1 node with a later
    // sibling hands {true} to its children, the last one hands {false}, and each further level
    // adds one entry.
    if (depth > 0)
        childGuides = guides + QList<bool>{!isLastSibling};
    for (qsizetype i = 0; i < children.size(); ++i)
        appendRows(rows, children[i], depth + 1, i == children.size() - 1, childGuides, collapsed);
}

std::optional<RecordingInsightReference> RecordingMindMap::earliestReference(const RecordingMindMapNode &node)
{
    // Without the leading ::, lookup would stop at this member function, which takes a node and
    // not its references.
    return ::earliestReference(node.references);
}
