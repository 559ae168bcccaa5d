/*
 * Places a tree of cards in two passes and then answers which of them meet an area. The first pass
 * runs from the leaves up and works out how much room each branch takes; the second runs from the
 * root down and turns those sizes into frames and connectors. The constructor then builds an index
 * sorted by top edge, which the card lookup relies on, so cards must not move afterwards.
 * Connectors are looked up by their bounds, and a long one can be cut to the piece between two
 * heights.
 */
#include "insights/MindMapCanvasLayout.h"

#include <algorithm>

namespace {

// The result of measuring, used up by placing. `card` is the node's own card, while `size` also
// covers its shown descendants; they are equal for a leaf or a collapsed branch.
struct Branch
{
    RecordingMindMapNode node;
    int depth = 0;
    QSizeF card;
    QSizeF size;
    bool isCollapsed = false;
    int descendantCount = 0;
    std::vector<Branch> children;
};

using Card = MindMapCanvasLayout::Card;
using Connector = MindMapCanvasLayout::Connector;

// Children are measured before their parent's size is set, since the column's width is that of the
// widest child branch and its height the sum of theirs.
Branch measureBranch(const RecordingMindMap &map, const RecordingMindMapNode &node, int depth,
                     const QSet<QString> &collapsed, const MindMapCanvasLayout::Measure &measure)
{
    Branch branch;
    branch.node = node;
    branch.depth = depth;
    branch.card = measure(node, depth);
    const QList<RecordingMindMapNode> children = map.children(node.id);
    const bool hasChildren = !children.isEmpty();
    // The root has depth 0, so it stays open even when its id is in the set, and a childless node
    // listed there does not count as collapsed.
    branch.isCollapsed = depth > 0 && hasChildren && collapsed.contains(node.id);
    // Taken from the map, not from the measured children, so a collapsed branch still knows how
    // many nodes it hides.
    if (hasChildren)
        branch.descendantCount = map.descendantCount(node.id);
    branch.size = branch.card;
    if (!hasChildren || branch.isCollapsed)
        return branch;
    double columnWidth = 0;
    double columnHeight = 0;
    branch.children.reserve(size_t(children.size()));
    for (const RecordingMindMapNode &child : children) {
        branch.children.push_back(measureBranch(map, child, depth + 1, collapsed, measure));
        const QSizeF childSize = branch.children.back().size;
        columnWidth = std::max(columnWidth, childSize.width());
        columnHeight += childSize.height();
    }
    // There is at least one child here, so the unsigned subtraction cannot wrap. Three children 30
    // high give 90 + 2 * 12 = 114.
    columnHeight += MindMapCanvasLayout::siblingSpacing * double(branch.children.size() - 1);
    branch.size = QSizeF(branch.card.width() + MindMapCanvasLayout::branchSpacing + columnWidth,
                         std::max(branch.card.height(), columnHeight));
    return branch;
}

// `topLeft` is the corner of the whole branch's area, not of its card. A card is added before its
// children, which gives the depth-first order of cards().
void placeBranch(const Branch &branch, QPointF topLeft, std::vector<Card> &cards, std::vector<Connector> &connectors)
{
    Card card;
    card.node = branch.node;
    card.depth = branch.depth;
    // Centres the card in the branch's height: a card 40 high in a branch 114 high starts 37 below
    // the top.
    card.frame = QRectF(QPointF(topLeft.x(), topLeft.y() + (branch.size.height() - branch.card.height()) / 2),
                        branch.card);
    card.isCollapsed = branch.isCollapsed;
    card.descendantCount = branch.descendantCount;
    card.hasCapsule = branch.depth > 0 && branch.descendantCount > 0;
    if (card.hasCapsule) {
        const double side = MindMapCanvasLayout::capsuleSide;
        // With the card's right edge at 100, the capsule runs from 104 to 126: its right edge is
        // 26 out and its side is 22.
        card.capsule = QRectF(card.frame.right() + MindMapCanvasLayout::capsuleOffset - side,
                              card.frame.center().y() - side / 2, side, side);
    }
    // Must be read before the next line moves `card` away.
    const QPointF start(card.frame.right(), card.frame.center().y());
    cards.push_back(std::move(card));
    if (branch.children.empty())
        return;

    double columnHeight = MindMapCanvasLayout::siblingSpacing * double(branch.children.size() - 1);
    for (const Branch &child : branch.children)
        columnHeight += child.size.height();
    const double x = topLeft.x() + branch.card.width() + MindMapCanvasLayout::branchSpacing;
    // A card taller than its column leaves room above and below it, so the column is centred too:
    // 60 high in a branch of 100, it starts 20 down.
    double y = topLeft.y() + (branch.size.height() - columnHeight) / 2;
    for (const Branch &child : branch.children) {
        const double childCardTop = y + (child.size.height() - child.card.height()) / 2;
        connectors.push_back(Connector{start, QPointF(x, childCardTop + child.card.height() / 2)});
        placeBranch(child, QPointF(x, y), cards, connectors);
        y += child.size.height() + MindMapCanvasLayout::siblingSpacing;
    }
}

QRectF cardArea(const Card &card)
{
    return card.hasCapsule ? card.frame.united(card.capsule) : card.frame;
}

} // namespace

MindMapCanvasLayout::MindMapCanvasLayout(const RecordingMindMap &map, const QSet<QString> &collapsed,
                                         const Measure &measure)
{
    // Without a root the members keep their defaults: no cards, no connectors and a size of zero.
    if (!map.root())
        return;
    const Branch root = measureBranch(map, *map.root(), 0, collapsed, measure);
    m_cards.reserve(size_t(map.byID().size()));
    placeBranch(root, QPointF(0, 0), m_cards, m_connectors);
    m_size = root.size;
    // A capsule may stand out past the right of the tree when its card is the widest leaf's.
    for (const Card &card : m_cards)
        m_size.setWidth(std::max(m_size.width(), cardArea(card).right()));

    // Heights and tops include the capsule, which can stand out above a low card: on one 16 high,
    // a capsule of 22 begins 3 higher. cardsIn must measure the same shape, or its binary search
    // would run over an unsorted list.
    m_byTop.resize(m_cards.size());
    for (size_t i = 0; i < m_cards.size(); ++i) {
        m_byTop[i] = int(i);
        m_tallest = std::max(m_tallest, cardArea(m_cards[i]).height());
    }
    std::ranges::stable_sort(m_byTop, {}, [this](int i) { return cardArea(m_cards[size_t(i)]).top(); });
}

std::vector<int> MindMapCanvasLayout::cardsIn(const QRectF &area) const
{
    // Only cards whose top lies within a card's height above the area can reach into it.
    const double from = area.top() - m_tallest;
    // With the tallest shape 60 and the area's top at 500, the search starts at tops of 440; a
    // shape starting at 430 ends by 490.
    auto first = std::ranges::lower_bound(m_byTop, from, {},
                                          [this](int i) { return cardArea(m_cards[size_t(i)]).top(); });
    std::vector<int> found;
    for (auto it = first; it != m_byTop.end(); ++it) {
        const QRectF shape = cardArea(m_cards[size_t(*it)]);
        // Tops only grow from here on, so no later card can reach the area.
        if (shape.top() > area.bottom())
            break;
        if (shape.intersects(area))
            found.push_back(*it);
    }
    // The scan finds cards by their top; sorting the positions restores the order of cards().
    std::ranges::sort(found);
    return found;
}

std::vector<int> MindMapCanvasLayout::connectorsIn(const QRectF &area) const
{
    std::vector<int> found;
    for (size_t i = 0; i < m_connectors.size(); ++i) {
        // A horizontal connector has bounds of no height; widen them by a point to meet.
        const QRectF bounds = m_connectors[i].bounds().adjusted(0, -1, 0, 1);
        if (bounds.intersects(area))
            found.push_back(int(i));
    }
    return found;
}

namespace {

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

// The curve from t = `from` on, by de Casteljau's construction.
std::array<QPointF, 4> tailOf(const std::array<QPointF, 4> &c, double from)
{
    // Each round of interpolation shortens the polygon by one point; the last points of the
    // rounds, with the old end, control the remaining piece.
    const QPointF ab = lerp(c[0], c[1], from), bc = lerp(c[1], c[2], from), cd = lerp(c[2], c[3], from);
    const QPointF abc = lerp(ab, bc, from), bcd = lerp(bc, cd, from);
    return {lerp(abc, bcd, from), bcd, cd, c[3]};
}

// The curve up to t = `to`.
std::array<QPointF, 4> headOf(const std::array<QPointF, 4> &c, double to)
{
    const QPointF ab = lerp(c[0], c[1], to), bc = lerp(c[1], c[2], to), cd = lerp(c[2], c[3], to);
    const QPointF abc = lerp(ab, bc, to), bcd = lerp(bc, cd, to);
    return {c[0], ab, abc, lerp(abc, bcd, to)};
}

// The cubic Bézier polynomial for y alone, with the same parameter that the splitting functions
// take.
double heightAt(const std::array<QPointF, 4> &c, double t)
{
    const double u = 1 - t;
    return u * u * u * c[0].y() + 3 * u * u * t * c[1].y() + 3 * u * t * t * c[2].y() + t * t * t * c[3].y();
}

// Where along the curve its height reaches `y`, for a curve whose height moves one way.
double parameterAt(const std::array<QPointF, 4> &c, double y)
{
    const bool rising = c[3].y() >= c[0].y();
    double low = 0, high = 1;
    // Forty halvings narrow the range to about 1e-12. Comparing with `rising` turns the test round
    // for a falling curve, and a height beyond an end closes in on that end.
    for (int step = 0; step < 40; ++step) {
        const double mid = (low + high) / 2;
        if ((heightAt(c, mid) < y) == rising)
            low = mid;
        else
            high = mid;
    }
    return (low + high) / 2;
}

} // namespace

std::array<QPointF, 4> MindMapCanvasLayout::Connector::within(double top, double bottom) const
{
    const std::array<QPointF, 4> whole{start, startControl(), endControl(), end};
    const double low = std::min(start.y(), end.y());
    const double high = std::max(start.y(), end.y());
    if (top <= low && bottom >= high)
        return whole;
    // The edge met first depends on the direction: a curve from height 100 to 0, cut to 20 through
    // 60, begins at 60 and ends at 20.
    double from = parameterAt(whole, start.y() <= end.y() ? std::max(top, low) : std::min(bottom, high));
    double to = parameterAt(whole, start.y() <= end.y() ? std::min(bottom, high) : std::max(top, low));
    if (from > to)
        std::swap(from, to);
    // The head has its own parameter from 0 to 1, so `from` must be rescaled: cutting 0.25 to 0.5
    // takes the head up to 0.5, then its tail from 0.25 / 0.5 = 0.5.
    const std::array<QPointF, 4> head = headOf(whole, to);
    return to > 0 ? tailOf(head, from / to) : head;
}

int MindMapCanvasLayout::indexOf(const QString &nodeID) const
{
    const auto found = std::ranges::find_if(m_cards, [&](const Card &card) { return card.node.id == nodeID; });
    return found == m_cards.end() ? -1 : int(found - m_cards.begin());
}
