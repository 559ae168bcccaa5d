#pragma once

#include "insights/RecordingMindMap.h"

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <array>
#include <functional>
#include <vector>

// Where the cards of a mind map's canvas lie, in the canvas's natural (unzoomed) points: the
// tree grows from the root on the left, each branch its card followed 44 pt to the right by
// the column of its child branches, 12 pt apart, leading-aligned, the card and the column
// centred on each other; a collapsed branch (never the root's) keeps its card alone. The
// connectors run from the middle of a card's right edge to the middle of each shown child's
// left edge. The view measures the cards; this places them, and finds those in an area, so
// that a pan or a zoom paints the cards it shows and no others.
//
// A plain value, made again whenever the map, the collapse set or the measures change.
class MindMapCanvasLayout final
{
public:
    static constexpr double branchSpacing = 44;
    static constexpr double siblingSpacing = 12;
    // The collapse capsule lies over the card's trailing edge, this far to the right of it.
    static constexpr double capsuleOffset = 26;
    static constexpr double capsuleSide = 22;

    struct Card
    {
        RecordingMindMapNode node;
        int depth = 0;
        QRectF frame;
        // Nodes below the root that have children carry a capsule; its side is the smallest
        // it may be, and its right edge stays where it is when its text needs more.
        bool hasCapsule = false;
        QRectF capsule;
        bool isCollapsed = false;
        int descendantCount = 0;
    };

    struct Connector
    {
        QPointF start;
        QPointF end;

        // The control points of the curve, half the horizontal distance in from each end at
        // the end's own height, so that the curve leaves and enters horizontally.
        [[nodiscard]] QPointF startControl() const { return {start.x() + (end.x() - start.x()) / 2, start.y()}; }
        [[nodiscard]] QPointF endControl() const { return {end.x() - (end.x() - start.x()) / 2, end.y()}; }
        [[nodiscard]] QRectF bounds() const { return QRectF(start, end).normalized(); }
        // The part of the curve between the heights `top` and `bottom`, as the four points of a
        // curve of its own: a curve to a far sibling crosses a view in a short piece, and
        // stroking only that piece keeps a pan of a tall map as cheap as of a small one. The
        // curve's height only ever grows or only ever falls along it, so the piece is one.
        [[nodiscard]] std::array<QPointF, 4> within(double top, double bottom) const;
    };

    // The natural size of a node's card at its depth.
    using Measure = std::function<QSizeF(const RecordingMindMapNode &node, int depth)>;

    MindMapCanvasLayout() = default;
    MindMapCanvasLayout(const RecordingMindMap &map, const QSet<QString> &collapsed, const Measure &measure);

    // Zero without a root.
    [[nodiscard]] QSizeF size() const { return m_size; }
    // Depth first from the root, each card before its children.
    [[nodiscard]] const std::vector<Card> &cards() const { return m_cards; }
    [[nodiscard]] const std::vector<Connector> &connectors() const { return m_connectors; }

    // The positions in cards() of the cards (capsules included) that meet `area`, in order.
    [[nodiscard]] std::vector<int> cardsIn(const QRectF &area) const;
    // The positions in connectors() of the curves whose bounds meet `area`.
    [[nodiscard]] std::vector<int> connectorsIn(const QRectF &area) const;
    // The position in cards() of the node's card; -1 when it is not shown.
    [[nodiscard]] int indexOf(const QString &nodeID) const;

private:
    std::vector<Card> m_cards;
    std::vector<Connector> m_connectors;
    QSizeF m_size;
    // cards() positions ordered by the top of their card, and the tallest card, for cardsIn.
    std::vector<int> m_byTop;
    double m_tallest = 0;
};
