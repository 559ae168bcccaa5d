// What the mind map's outline and canvas compute without a screen: the zoom's steps, texts
// and fit, where the canvas places its cards and finds those in view, the outline's rows as a
// collapse set changes, and what the insights panel's tabs remember.

#include "insights/MindMapCanvasLayout.h"
#include "insights/MindMapOutlineModel.h"
#include "insights/MindMapZoom.h"
#include "insights/RecordingInsightTabs.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A null parent leaves parentId unset, which makes the node a root. Moments are stored in the
// order given, not sorted.
RecordingMindMapNode node(const char *id, const char *parent, std::vector<qint64> moments = {})
{
    RecordingMindMapNode made;
    made.id = s(id);
    if (parent)
        made.parentId = s(parent);
    made.label = s("Topic ") + made.id;
    for (const qint64 ms : moments)
        made.references.append({s("seg"), ms});
    return made;
}

// r ─ a ─ a1 ─ a1x
//   │   └ a2
//   └ b
RecordingMindMap sampleMap()
{
    // Node a lists 9'000 before 4'000 so that a time taken from the first reference differs from
    // the earliest one. The moment of a2 lies past an hour.
    return RecordingMindMap({node("r", nullptr), node("a", "r", {9'000, 4'000}), node("a1", "a"), node("a1x", "a1"),
                             node("a2", "a", {3'725'000}), node("b", "r")});
}

// Holds the visible rows only, from top to bottom, so a collapsed branch shows up as missing ids.
QStringList rowIDs(const MindMapOutlineModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.row(row).id();
    return ids;
}

TEST(MindMapZoomTest, StepsReadAsTheirPercentagesAndStopAtTheLimits)
{
    QStringList up;
    // Each turn notes the step about to be taken. From 1 the factor 1.25 gives 1.25, 1.5625 and
    // 1.953, and the next, 2.44, is cut to 2, where canZoomIn ends the loop.
    for (double zoom = 1; MindMapZoom::canZoomIn(zoom); zoom = MindMapZoom::zoomedIn(zoom))
        up << MindMapZoom::percentText(MindMapZoom::zoomedIn(zoom));
    EXPECT_EQ(up, (QStringList{s("125 %"), s("156 %"), s("195 %"), s("200 %")}));
    QStringList down;
    // Dividing by 1.25 gives 0.8, 0.64, 0.512 and so on to 0.262; the next would be 0.21 and is
    // held at 0.25.
    for (double zoom = 1; MindMapZoom::canZoomOut(zoom); zoom = MindMapZoom::zoomedOut(zoom))
        down << MindMapZoom::percentText(MindMapZoom::zoomedOut(zoom));
    EXPECT_EQ(down, (QStringList{s("80 %"), s("64 %"), s("51 %"), s("41 %"), s("33 %"), s("26 %"), s("25 %")}));
    // A step at the limit returns the limit exactly, so pressing on changes nothing.
    EXPECT_EQ(MindMapZoom::zoomedIn(2), 2);
    EXPECT_EQ(MindMapZoom::zoomedOut(0.25), 0.25);
    EXPECT_EQ(MindMapZoom::actualSizeAccessibleName(1.25), s("Zoom 125 %, actual size"));
}

TEST(MindMapZoomTest, FitNeverEnlargesNorShrinksBelowAQuarter)
{
    // The fit leaves 64 free in each direction, so a viewport of 1040 by 640 has room for 976 by
    // 576. Content 1952 wide gives 976 / 1952 = 0.5, and content 2304 high gives 576 / 2304 =
    // 0.25. The 200 by 100 map could grow but stays at 1. Where the content or the room has no
    // size there is nothing to divide, and the answer is 1.
    const struct
    {
        const char *name;
        QSizeF content;
        QSizeF viewport;
        double zoom;
    } cases[] = {
        {"a small map", {200, 100}, {1040, 640}, 1},
        {"twice as wide as the room", {(1040 - 64) * 2, 100}, {1040, 640}, 0.5},
        {"taller than wide", {100, (640 - 64) * 4}, {1040, 640}, 0.25},
        {"a very large map", {100'000, 80'000}, {1040, 640}, 0.25},
        {"not measured", {0, 0}, {1040, 640}, 1},
        {"no viewport yet", {2000, 2000}, {0, 0}, 1},
        {"a viewport within the margins", {2000, 2000}, {64, 500}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(MindMapZoom::fitZoom(c.content, c.viewport), c.zoom);
    }
}

TEST(MindMapCanvasLayoutTest, BranchesGrowRightwardsWithTheirColumnsCentredOnTheirCards)
{
    const RecordingMindMap map = sampleMap();
    // Fixed sizes stand in for measured text, with a wider root so that a mix-up of the two widths
    // would shift every column.
    const auto measure = [](const RecordingMindMapNode &, int depth) { return QSizeF(depth == 0 ? 120 : 100, 40); };
    const MindMapCanvasLayout open(map, {}, measure);
    ASSERT_EQ(open.cards().size(), 6u);
    const auto frame = [&](const MindMapCanvasLayout &layout, const char *id) {
        // Only for ids that are shown: a hidden one has index -1, which is no valid position in
        // the list.
        return layout.cards()[size_t(layout.indexOf(s(id)))].frame;
    };
    // Columns: r at 0, a and b at 164, a1 and a2 at 308, a1x at 452.
    EXPECT_EQ(frame(open, "a").left(), 164);
    // A column begins 44 past the right edge of the one before: 120 + 44 = 164, 264 + 44 = 308,
    // 408 + 44 = 452.
    EXPECT_EQ(frame(open, "a1x").left(), 452);
    // a's column (a1 over a2) is 92 high; the root's column (a's 92, then b's 40) is 144.
    EXPECT_EQ(open.size(), QSizeF(552, 144));
    // Cards in a column are 12 apart, so a's branch is 40 + 12 + 40 = 92 and the whole 92 + 12 +
    // 40 = 144. The root sits at half of 144, a at half of 92, and b starts at 92 + 12.
    EXPECT_EQ(frame(open, "r").center().y(), 72);
    EXPECT_EQ(frame(open, "a").center().y(), 46);
    EXPECT_EQ(frame(open, "b").top(), 104);
    // A curve per shown child, from the parent's right middle to the child's left middle.
    ASSERT_EQ(open.connectors().size(), 5u);
    EXPECT_EQ(open.connectors()[0].start, QPointF(120, 72));
    EXPECT_EQ(open.connectors()[0].end, QPointF(164, 46));
    // The control point keeps the start's height and lies halfway across the gap, between 120 and
    // 164, so the curve leaves the card level.
    EXPECT_EQ(open.connectors()[0].startControl(), QPointF(142, 72));
    // The root has no capsule; a node with children has one 26 pt past its right edge.
    EXPECT_FALSE(open.cards()[0].hasCapsule);
    const MindMapCanvasLayout::Card &a = open.cards()[size_t(open.indexOf(s("a")))];
    EXPECT_TRUE(a.hasCapsule);
    EXPECT_EQ(a.capsule.right(), a.frame.right() + 26);
    // All levels count, not just the children: a1, a1x and a2.
    EXPECT_EQ(a.descendantCount, 3);

    // Collapsed: a keeps its card alone and draws no curve onwards; the root never closes.
    const MindMapCanvasLayout closed(map, {s("a"), s("r")}, measure);
    // Only r, a and b are left. The root's id is in the set as well and has no effect, or there
    // would be a single card.
    EXPECT_EQ(closed.cards().size(), 3u);
    EXPECT_EQ(closed.indexOf(s("a1")), -1);
    EXPECT_TRUE(closed.cards()[size_t(closed.indexOf(s("a")))].isCollapsed);
    EXPECT_EQ(closed.connectors().size(), 2u);

    // An empty map gives the default QSizeF, which Qt treats as invalid, and not a size of 0 by 0.
    EXPECT_EQ(MindMapCanvasLayout(RecordingMindMap(), {}, measure).size(), QSizeF());
}

TEST(MindMapCanvasLayoutTest, AnAreaFindsTheCardsThatMeetItAndNoOthers)
{
    // A root with 2000 leaves in one column, a card every 52 pt.
    QList<RecordingMindMapNode> nodes{node("r", nullptr)};
    // The bytes from qPrintable last until the end of the statement; node copies them into strings
    // before that.
    for (int n = 0; n < 2000; ++n)
        nodes.append(node(qPrintable(s("n%1").arg(n)), "r"));
    const MindMapCanvasLayout layout(RecordingMindMap(nodes), {}, [](const RecordingMindMapNode &, int) {
        return QSizeF(100, 40);
    });
    // The area spans heights 52010 to 52090. Leaf 1000 covers 52000 to 52040 and leaf 1001 covers
    // 52052 to 52092, so both meet it though neither lies fully inside; leaf 999 ends at 51988 and
    // leaf 1002 starts at 52104.
    const QRectF view(150, 52 * 1000 + 10, 200, 80);
    QStringList shown;
    for (const int i : layout.cardsIn(view))
        shown << layout.cards()[size_t(i)].node.id;
    EXPECT_EQ(shown, (QStringList{s("n1000"), s("n1001")}));
    EXPECT_EQ(layout.cardsIn(QRectF(-500, -500, 10, 10)).size(), 0u);
    // Every curve runs from the root's middle, so each one that reaches the area is found.
    for (const int i : layout.connectorsIn(view))
        EXPECT_TRUE(layout.connectors()[size_t(i)].bounds().adjusted(0, -1, 0, 1).intersects(view));
    EXPECT_LT(layout.connectorsIn(view).size(), 1100u);

    // The piece of a long curve in the view starts and ends at the view's heights and follows
    // the curve there.
    const MindMapCanvasLayout::Connector &far = layout.connectors().back();
    // The root's middle is at 51994, half of the 103988 the column is high, and the last leaf's at
    // 103968. The curve therefore passes all of the view's heights, close to its start.
    const std::array<QPointF, 4> piece = far.within(view.top(), view.bottom());
    EXPECT_NEAR(piece[0].y(), view.top(), 0.01);
    EXPECT_NEAR(piece[3].y(), view.bottom(), 0.01);
    // Both ends of the piece lie strictly inside the curve, so it was really cut and not just
    // moved to the view's heights.
    EXPECT_GT(piece[0].x(), far.start.x());
    EXPECT_LT(piece[3].x(), far.end.x());
    // Heights beyond both ends cut nothing, and the ends come back exactly, without the tolerance
    // used above.
    const std::array<QPointF, 4> whole = far.within(-1e9, 1e9);
    EXPECT_EQ(whole[0], far.start);
    EXPECT_EQ(whole[3], far.end);
}

TEST(MindMapOutlineModelTest, ACollapseChangeMovesOnlyTheRowsOfItsBranch)
{
    MindMapOutlineModel model;
    // Attached before the first setMap so that Qt's tester follows each change; row signals that
    // do not match the rows then abort the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The default set closes a1, whose child a1x is the one row missing from the list.
    model.setMap(sampleMap(), sampleMap().defaultCollapsedIDs());
    EXPECT_EQ(rowIDs(model), (QStringList{s("r"), s("a"), s("a1"), s("a2"), s("b")}));
    const int a1 = model.rowOf(s("a1"));
    EXPECT_EQ(model.index(a1).data(MindMapOutlineModel::hiddenTopicsRole).toString(), s("1 more topic"));

    // The spies come after setMap, so they count only what the collapse changes emit.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // toggled just works out the new set; nothing moves until setCollapsed takes it.
    model.setCollapsed(model.toggled(model.rowOf(s("a"))));
    EXPECT_EQ(rowIDs(model), (QStringList{s("r"), s("a"), s("b")}));
    // Rows 2 and 3, a1 and a2, leave in one removal. The signal's arguments are the parent, the
    // first row and the last.
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(removed[0][2].toInt(), 3);
    ASSERT_EQ(changed.size(), 1) << "only a's own row says something new";
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    // The count is of the whole branch, so a1x is in it although a1 had hidden it before.
    EXPECT_EQ(model.index(1).data(MindMapOutlineModel::hiddenTopicsRole).toString(), s("3 more topics"));

    model.setCollapsed({});
    EXPECT_EQ(rowIDs(model), (QStringList{s("r"), s("a"), s("a1"), s("a1x"), s("a2"), s("b")}));
    // Clearing the set opens both a and a1, and still a1, a1x and a2 arrive as one insertion. A
    // reset would invalidate the indexes a view holds, so none is allowed.
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(reset.size(), 0);

    // The root and leaves do not close.
    EXPECT_EQ(model.toggled(0), model.collapsed());
    EXPECT_EQ(model.toggled(model.rowOf(s("b"))), model.collapsed());
}

TEST(MindMapOutlineModelTest, RowsSayTheirGuidesTimesAndNames)
{
    MindMapOutlineModel model;
    model.setMap(sampleMap(), {});
    using Guide = MindMapOutlineModel::Guide;
    // A row has one guide for each level below the root: lines of its ancestors first, its own
    // elbow last.
    const auto guidesOf = [&](const char *id) { return MindMapOutlineModel::guides(model.row(model.rowOf(s(id)))); };
    EXPECT_TRUE(guidesOf("r").empty());
    EXPECT_EQ(guidesOf("a"), (std::vector<Guide>{Guide::elbow}));
    EXPECT_EQ(guidesOf("b"), (std::vector<Guide>{Guide::lastElbow}));
    // a and a1 have later siblings, so their lines pass a1x.
    EXPECT_EQ(guidesOf("a1x"), (std::vector<Guide>{Guide::through, Guide::through, Guide::lastElbow}));
    // The line of a runs on to b and so passes a2; a2 is a's last child and closes its own line.
    EXPECT_EQ(guidesOf("a2"), (std::vector<Guide>{Guide::through, Guide::lastElbow}));

    const QModelIndex a = model.index(model.rowOf(s("a")));
    // The earliest of the two moments is shown, not the first in the list.
    EXPECT_EQ(a.data(MindMapOutlineModel::timeRole).toString(), s("00:04"));
    EXPECT_EQ(a.data(MindMapOutlineModel::jumpTextRole).toString(), s("Jump to 00:04"));
    model.setCanPlay(true);
    // The index taken earlier is used again: being able to play changes the wording but moves no
    // row.
    EXPECT_EQ(a.data(MindMapOutlineModel::jumpTextRole).toString(), s("Play from 00:04"));
    // 3'725'000 ms are 3725 s, or 62 minutes and 5 seconds; minutes run on past 60 instead of
    // turning into hours.
    EXPECT_EQ(model.index(model.rowOf(s("a2"))).data(MindMapOutlineModel::timeRole).toString(), s("62:05"));
    EXPECT_TRUE(model.index(model.rowOf(s("b"))).data(MindMapOutlineModel::timeRole).toString().isEmpty());
    EXPECT_FALSE(model.reference(model.rowOf(s("b"))).has_value());

    RecordingMindMapNode detailed = node("x", nullptr);
    detailed.detail = s("Why it rises");
    EXPECT_EQ(MindMapOutlineModel::accessibleName(detailed), s("Topic x. Why it rises"));
    EXPECT_EQ(MindMapOutlineModel::disclosureText(s("Heat"), true), s("Expand Heat"));
    EXPECT_EQ(MindMapOutlineModel::disclosureText(s("Heat"), false), s("Collapse Heat"));
    EXPECT_EQ(MindMapOutlineModel::hiddenTopicsText(7), s("7 more topics"));
}

TEST(RecordingInsightViewStateTest, TabsCollapseSetsAndTheQuestion)
{
    RecordingInsightViewState state;
    EXPECT_EQ(offeredInsightTabs(false), (QList<RecordingInsightTab>{RecordingInsightTab::summary,
                                                                     RecordingInsightTab::mindMap}));
    state.chosenTab = RecordingInsightTab::notes;
    EXPECT_EQ(state.effectiveTab(false), RecordingInsightTab::summary) << "Notes is not offered";
    EXPECT_EQ(state.effectiveTab(true), RecordingInsightTab::notes) << "the choice is kept";

    const RecordingMindMap map = sampleMap();
    // Until a set is stored for a recording the map's own default answers. An empty set counts as
    // stored, so opening everything in r1 lasts, and r2 keeps the default.
    EXPECT_EQ(state.collapsedNodes(s("r1"), map), QSet<QString>{s("a1")});
    state.setCollapsedNodes(s("r1"), {});
    EXPECT_TRUE(state.collapsedNodes(s("r1"), map).isEmpty());
    EXPECT_EQ(state.collapsedNodes(s("r2"), map), QSet<QString>{s("a1")});

    state.question = s(" \n ");
    // A blank question must not start an asking either, or the next take would be refused.
    EXPECT_FALSE(state.takeQuestionForSending()) << "blank";
    state.question = s("  Why does entropy rise?\n");
    // Taking a question trims it, empties the field and marks an asking as under way, which is why
    // the next take gets nothing and leaves its text in place.
    const std::optional<QString> sent = state.takeQuestionForSending();
    EXPECT_EQ(sent, s("Why does entropy rise?"));
    EXPECT_TRUE(state.question.isEmpty());
    state.question = s("And then?");
    EXPECT_FALSE(state.takeQuestionForSending()) << "one at a time";
    EXPECT_EQ(state.question, s("And then?"));

    // A failure gives the question back unless something new was typed meanwhile.
    state.finishAsking(*sent, false);
    EXPECT_EQ(state.question, s("And then?"));
    state.question.clear();
    // Set by hand to put a second asking under way without taking a new question.
    state.isAsking = true;
    state.finishAsking(*sent, false);
    EXPECT_EQ(state.question, *sent);
    EXPECT_FALSE(state.isAsking);
    state.question.clear();
    // After a success the field stays empty; the text goes back only on a failure.
    state.finishAsking(*sent, true);
    EXPECT_TRUE(state.question.isEmpty());
}

} // namespace
