#include "insights/RecordingMindMap.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

RecordingMindMapNode mindNode(const char *id, std::optional<QString> parentId = std::nullopt)
{
    RecordingMindMapNode node;
    node.id = QString::fromUtf8(id);
    node.parentId = std::move(parentId);
    node.label = QStringLiteral("label ") + node.id;
    return node;
}

// "r(a(c),b)": the tree as the child lists give it, depth first from the root.
QString mindTreeText(const RecordingMindMap &map, const QString &id)
{
    const QList<QString> children = map.childIDs().value(id);
    if (children.isEmpty())
        return id;
    QStringList parts;
    for (const QString &child : children)
        parts.append(mindTreeText(map, child));
    return id + u'(' + parts.join(u',') + u')';
}

int mindTreeDepth(const RecordingMindMap &map, const QString &id)
{
    int depth = 0;
    for (const QString &child : map.childIDs().value(id))
        depth = std::max(depth, 1 + mindTreeDepth(map, child));
    return depth;
}

// A chain n0 <- n1 <- … <- n<last>.
QList<RecordingMindMapNode> mindChain(int last)
{
    QList<RecordingMindMapNode> nodes;
    for (int i = 0; i <= last; ++i) {
        RecordingMindMapNode node;
        node.id = QStringLiteral("n%1").arg(i);
        if (i > 0)
            node.parentId = QStringLiteral("n%1").arg(i - 1);
        nodes.append(node);
    }
    return nodes;
}

struct MindMapShapeCase
{
    const char *name;
    QList<RecordingMindMapNode> nodes;
    QString tree; // "" for a map without root
};

class RecordingMindMapShape : public testing::TestWithParam<MindMapShapeCase>
{
};

TEST_P(RecordingMindMapShape, IsATreeWithUniqueIdentifiersNoDeeperThanTheCap)
{
    const MindMapShapeCase &c = GetParam();
    const RecordingMindMap map(c.nodes);
    EXPECT_EQ(map.root() ? mindTreeText(map, map.root()->id) : QString(), c.tree);

    // Every input node is kept once, under its own identifier, reachable from the root.
    ASSERT_EQ(map.byID().size(), c.nodes.size());
    if (!map.root())
        return;
    EXPECT_EQ(map.byID().value(map.root()->id), *map.root());
    EXPECT_EQ(1 + map.descendantCount(map.root()->id), c.nodes.size());
    EXPECT_LE(mindTreeDepth(map, map.root()->id), RecordingMindMap::maxDepth);
    for (const QList<QString> &children : map.childIDs())
        EXPECT_FALSE(children.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingMindMapShape,
    testing::Values(
        MindMapShapeCase{"Empty", {}, ""},
        MindMapShapeCase{"SingleNode", {mindNode("r")}, "r"},
        MindMapShapeCase{"SecondParentlessNodeHangsUnderTheFirst", {mindNode("a"), mindNode("b")}, "a(b)"},
        // The root keeps the parent it names, which is then ignored.
        MindMapShapeCase{"EveryNodeNamesAParent", {mindNode("a", "b"), mindNode("b", "a")}, "a(b)"},
        // Itself, no node, and an empty name (which is not a missing one) all mean the root.
        MindMapShapeCase{"UnusableParentsMeanTheRoot",
                         {mindNode("x", "x"), mindNode("r"), mindNode("y", "nobody"), mindNode("z", "")},
                         "r(x,y,z)"},
        MindMapShapeCase{"TwoNodeCycleBreaksAtItsFirstMember",
                         {mindNode("r"), mindNode("a", "b"), mindNode("b", "a")}, "r(a(b))"},
        // x meets the cycle first but is not in it; the cycle breaks at a, and x stays a's child.
        MindMapShapeCase{"NodeAboveACycle",
                         {mindNode("r"), mindNode("x", "a"), mindNode("a", "b"), mindNode("b", "a")}, "r(a(x,b))"},
        MindMapShapeCase{"ThreeNodeCycle",
                         {mindNode("r"), mindNode("c", "a"), mindNode("a", "b"), mindNode("b", "c")}, "r(c(b(a)))"},
        MindMapShapeCase{"DuplicatesNumberedInListOrder", {mindNode("a"), mindNode("a"), mindNode("a")},
                         "a(a#2,a#3)"},
        // "a#2" is taken by the input, so the second a skips it.
        MindMapShapeCase{"DuplicateSkipsAnIdentifierTheInputHolds",
                         {mindNode("r"), mindNode("a", "r"), mindNode("a", "r"), mindNode("a#2", "r")},
                         "r(a,a#3,a#2)"},
        MindMapShapeCase{"NumberingGoesOnPastASkippedNumber",
                         {mindNode("r"), mindNode("x", "r"), mindNode("x", "r"), mindNode("x#3", "r"),
                          mindNode("x", "r")},
                         "r(x,x#2,x#3,x#4)"},
        // A renamed node keeps its parent; a link to a duplicated name means its first node.
        MindMapShapeCase{"RenamedNodeKeepsItsParent",
                         {mindNode("r"), mindNode("a", "r"), mindNode("b", "a"), mindNode("a", "b")},
                         "r(a(b(a#2)))"},
        // Renamed, the second node no longer names itself: it hangs under the first.
        MindMapShapeCase{"DuplicateOfTheRootNamingIt", {mindNode("a"), mindNode("a", "a")}, "a(a#2)"},
        MindMapShapeCase{"ChainOfExactlyTheCapStays", mindChain(8),
                         "n0(n1(n2(n3(n4(n5(n6(n7(n8))))))))"},
        MindMapShapeCase{"DeeperChainFlattensUnderTheDepthSevenNode", mindChain(12),
                         "n0(n1(n2(n3(n4(n5(n6(n7(n8,n9,n10,n11,n12))))))))"},
        // Below n7: c1 with g1 with h1, and c2 with g2; the deeper ones join n7 in walk order.
        MindMapShapeCase{"DeeperBranchesJoinInWalkOrder",
                         mindChain(7)
                             + QList<RecordingMindMapNode>{mindNode("c1", "n7"), mindNode("c2", "n7"),
                                                           mindNode("g1", "c1"), mindNode("h1", "g1"),
                                                           mindNode("g2", "c2")},
                         "n0(n1(n2(n3(n4(n5(n6(n7(c1,c2,g1,h1,g2))))))))"}),
    [](const auto &info) { return std::string(info.param.name); });

// r ─ a ─ a1 ─ a1x
//   │   └ a2
//   └ b ─ b1
QList<RecordingMindMapNode> mindSample()
{
    return {mindNode("r"),      mindNode("a", "r"), mindNode("a1", "a"), mindNode("a1x", "a1"),
            mindNode("a2", "a"), mindNode("b", "r"), mindNode("b1", "b")};
}

QString mindRowText(const RecordingMindMap::Row &row)
{
    QString guides;
    for (const bool continues : row.continuingGuides)
        guides += continues ? u'|' : u' ';
    return QStringLiteral("%1 d%2%3%4%5 [%6]")
        .arg(row.id())
        .arg(row.depth)
        .arg(row.hasChildren ? QStringLiteral(" +") : QString())
        .arg(row.isCollapsed ? QStringLiteral(" collapsed/%1").arg(row.hiddenCount) : QString())
        .arg(row.isLastSibling ? QStringLiteral(" last") : QString())
        .arg(guides);
}

QStringList mindRows(const RecordingMindMap &map, const QSet<QString> &collapsed)
{
    QStringList rows;
    for (const RecordingMindMap::Row &row : map.rows(collapsed)) {
        EXPECT_EQ(row.node, map.byID().value(row.id()));
        rows.append(mindRowText(row));
    }
    return rows;
}

TEST(RecordingMindMap, RowsCarryDepthSiblingsAndGuides)
{
    const RecordingMindMap map(mindSample());
    EXPECT_EQ(mindRows(map, {}), QStringList({
                                     "r d0 + last []",
                                     "a d1 + []",
                                     "a1 d2 + [|]",
                                     "a1x d3 last [||]",
                                     "a2 d2 last [|]",
                                     "b d1 + last []",
                                     "b1 d2 last [ ]",
                                 }));
}

TEST(RecordingMindMap, CollapseHidesDescendantsButNeverTheRootOrALeaf)
{
    const RecordingMindMap map(mindSample());
    // The root, a leaf and an unknown identifier in the set change nothing.
    EXPECT_EQ(mindRows(map, {"r", "a1", "b1", "nobody"}), QStringList({
                                                               "r d0 + last []",
                                                               "a d1 + []",
                                                               "a1 d2 + collapsed/1 [|]",
                                                               "a2 d2 last [|]",
                                                               "b d1 + last []",
                                                               "b1 d2 last [ ]",
                                                           }));
    // A depth-1 node over five descendants on two levels is one row.
    const RecordingMindMap wide({mindNode("r"), mindNode("a", "r"), mindNode("b", "a"), mindNode("c", "a"),
                                 mindNode("d", "b"), mindNode("e", "b"), mindNode("f", "c"), mindNode("z", "r")});
    EXPECT_EQ(mindRows(wide, {"a"}), QStringList({"r d0 + last []", "a d1 + collapsed/5 []", "z d1 last []"}));
}

TEST(RecordingMindMap, CollapseSetsAndQueries)
{
    const RecordingMindMap map(mindSample());
    EXPECT_EQ(map.collapsibleIDs(), QSet<QString>({"a", "a1", "b"}));
    EXPECT_EQ(map.defaultCollapsedIDs(), QSet<QString>({"a1"}));
    EXPECT_EQ(mindRows(map, map.defaultCollapsedIDs()).size(), 6);
    EXPECT_EQ(map.descendantCount("r"), 6);
    EXPECT_EQ(map.descendantCount("a"), 3);
    EXPECT_EQ(map.descendantCount("a1x"), 0);
    EXPECT_EQ(map.descendantCount("nobody"), 0);
    EXPECT_EQ(map.children("a"), QList<RecordingMindMapNode>({mindNode("a1", "a"), mindNode("a2", "a")}));
    EXPECT_TRUE(map.children("nobody").isEmpty());

    const RecordingMindMap empty(QList<RecordingMindMapNode>{});
    EXPECT_FALSE(empty.root());
    EXPECT_TRUE(empty.childIDs().isEmpty());
    EXPECT_TRUE(empty.rows({}).empty());
    EXPECT_TRUE(empty.collapsibleIDs().isEmpty());
    EXPECT_TRUE(empty.defaultCollapsedIDs().isEmpty());
    EXPECT_EQ(empty, RecordingMindMap());

    const RecordingMindMap single({mindNode("r", "gone")});
    EXPECT_EQ(mindRows(single, {"r"}), QStringList({"r d0 last []"}));
}

TEST(RecordingMindMap, EarliestReferenceIsTheFirstOfTheSmallestStarts)
{
    RecordingMindMapNode node = mindNode("r");
    EXPECT_EQ(RecordingMindMap::earliestReference(node), std::nullopt);
    node.references = {{"s9", 9000}, {"s4a", 4000}, {"s4b", 4000}};
    EXPECT_EQ(RecordingMindMap::earliestReference(node), (RecordingInsightReference{"s4a", 4000}));
}

} // namespace
