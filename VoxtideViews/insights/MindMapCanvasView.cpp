/*
 * Draws a recording's mind map as cards joined by curves on a canvas that scrolls and zooms,
 * inside a sheet with a title and controls. The sheet holds the collapse set and the zoom. The
 * canvas reports clicks, wheel zooms and pinches as signals; zooms are applied at once, while a
 * collapse shows only after setMap() or setCollapsed() is called with the new set. Each change of
 * map or set lays the tree out in natural points, and painting and hit testing reach the view
 * through origin() and the zoom. Texts and connector images for the neighbouring zooms are
 * prepared between paints, the images on a thread pool.
 */
#include "insights/MindMapCanvasView.h"

#include "insights/InsightLook.h"
#include "insights/MindMapCollapseTransition.h"
#include "insights/MindMapOutlineModel.h"
#include "insights/MindMapZoom.h"
#include "kit/AccessibleActionItem.h"
#include "kit/AccessibleRowCache.h"
#include "kit/CopyButton.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "captions/RecordingChapters.h"
#include "foundation/MomentText.h"
#include "foundation/RunOnPool.h"

#include <QAbstractListModel>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTask>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qreal cardTextWidth = 240;
// Includes the insets: cardFace() compares it with the text width plus both sides, so a short
// label gets more room than it needs.
constexpr qreal cardMinimumWidth = 72;
constexpr qreal cardRadius = 10;
constexpr qreal cardLineSpacing = 4;
// A longer detail is cut at this many lines by the clip in paintCard(), with no ellipsis.
constexpr int detailLines = 4;

using Shade = WorkbenchStyle::Shade;
using AdaptiveColor = WorkbenchStyle::AdaptiveColor;

AdaptiveColor canvasBackground()
{
    return AdaptiveColor::shades(Shade{0, 1}, Shade{1, 1});
}

AdaptiveColor canvasBorder()
{
    return AdaptiveColor::shades(Shade{1, 0.24}, Shade{0, 0.22});
}

AdaptiveColor canvasDivider()
{
    return AdaptiveColor::shades(Shade{1, 0.14}, Shade{0, 0.12});
}

// The width is the room left and right of the texts, the height the room above and below them.
QSizeF cardInsets(int depth)
{
    return depth == 0 ? QSizeF(14, 11) : QSizeF(11, 8);
}

// Measuring in cardTexts() and drawing in paintCard() both take their font from here; with
// different fonts the texts would wrap elsewhere than measured.
QFont cardLabelFont(int depth)
{
    if (depth == 0)
        return textStyleFont(TextStyle::headline);
    return textStyleFont(depth == 1 ? TextStyle::subheadline : TextStyle::caption, QFont::DemiBold);
}

QFont cardDetailFont(int depth)
{
    return textStyleFont(depth <= 1 ? TextStyle::caption : TextStyle::caption2);
}

QFont cardTimeFont()
{
    return monospacedDigitsFont(TextStyle::caption2, QFont::DemiBold);
}

QFont capsuleFont(bool collapsed)
{
    if (collapsed) {
        return monospacedDigitsFont(TextStyle::caption2, QFont::Bold);
    }
    return systemFont(9, QFont::Bold);
}

QString capsuleText(const MindMapCanvasLayout::Card &card)
{
    return QStringLiteral("+") + QString::number(card.descendantCount);
}

// For a card "Budget" with 3 descendants this gives "Expand Budget, 3 hidden" while collapsed and
// "Collapse Budget" while open.
QString capsuleAccessibleText(const MindMapCanvasLayout::Card &card)
{
    if (card.isCollapsed)
        return QStringLiteral("Expand ") + card.node.label + QStringLiteral(", ") + QString::number(card.descendantCount)
               + QStringLiteral(" hidden");
    return QStringLiteral("Collapse ") + card.node.label;
}

// Used for measuring only; the static texts that are drawn get their wrapping from setTextWidth()
// in textsAt().
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// How far a layer of connectors reaches beyond the view on each side, in views: room for a
// pan, and for the view a step of the zoom shows when the middle cannot stay put.
constexpr double layerMargin = 0.25;

using ConnectorPieces = std::vector<std::array<QPointF, 4>>;

// The parts of the connectors that cross `area`, in natural points.
ConnectorPieces connectorPieces(const MindMapCanvasLayout &layout, const QRectF &area)
{
    ConnectorPieces pieces;
    for (const int index : layout.connectorsIn(area))
        // A little beyond the area, so that the piece's round cap stays outside it.
        pieces.push_back(layout.connectors()[size_t(index)].within(area.top() - 4, area.bottom() + 4));
    return pieces;
}

void strokeConnectors(QPainter &painter, const ConnectorPieces &pieces, const QColor &colour)
{
    // Both callers scale the painter first, so the width is in natural points: at a zoom of 2 the
    // line is 3 points thick on the view.
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // All the pieces in one stroke: the rasteriser hands each stroke of many lines to its
    // threads, and waking them once per curve cost more than drawing the curves.
    QPainterPath curves;
    for (const std::array<QPointF, 4> &piece : pieces) {
        // Each piece starts a subpath of its own, so no line joins the end of one connector to the
        // start of the next.
        curves.moveTo(piece[0]);
        curves.cubicTo(piece[1], piece[2], piece[3]);
    }
    painter.drawPath(curves);
}

// The pieces at `zoom` on a clear image of `size` whose top-left pixel lies at `scaledTopLeft`
// of the scaled tree. Touches no widget, so it runs on the pool.
QImage drawnConnectors(const ConnectorPieces &pieces, double zoom, QPointF scaledTopLeft, QSize size, qreal pixelRatio,
                       const QColor &colour)
{
    // Rounded up so that a fractional pixel ratio loses no edge: 801 points at 1.25 need 1001.25
    // pixels and get 1002.
    QImage image(QSize(int(std::ceil(size.width() * pixelRatio)), int(std::ceil(size.height() * pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is made, so that the painter works in points and the image is later
    // drawn at its size in points.
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage holds undefined pixels, and the canvas background must show between the curves.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Translated first and scaled second, so the offset counts in scaled points: natural x 100 at
    // zoom 2 with a left edge of 150 lands at 200 - 150 = 50.
    painter.translate(-scaledTopLeft);
    painter.scale(zoom, zoom);
    strokeConnectors(painter, pieces, colour);
    return image;
}

// The texts of a card at its width, from the card's top-left corner.
struct CardTexts
{
    QRectF label;
    QRectF detail;
    QRectF time;
};

// The height of 1e6 leaves only the width to force a wrap. At a line spacing of 14.5, seven lines
// measure about 101.5 and are cut to 58.
qreal detailHeight(const QFont &font, const QString &detail, qreal width)
{
    const QFontMetricsF metrics(font);
    const qreal full = metrics.boundingRect(QRectF(0, 0, width, 1e6), textFlags, detail).height();
    return std::ceil(std::min(full, metrics.lineSpacing() * detailLines));
}

// Stacks label, detail and time downwards, with a gap only before a part that is there. A missing
// part keeps a null rectangle, which cardFace() can ignore when it looks for the lowest edge and
// paintCard() takes as nothing to draw. At depth 1 a label 17 high spans 8 to 25, and the detail
// starts at 29.
CardTexts cardTexts(const RecordingMindMapNode &node, int depth, qreal textWidth)
{
    const QSizeF inset = cardInsets(depth);
    CardTexts texts;
    qreal y = inset.height();
    const QFontMetricsF label(cardLabelFont(depth));
    texts.label = QRectF(inset.width(), y, textWidth,
                         std::ceil(label.boundingRect(QRectF(0, 0, textWidth, 1e6), textFlags, node.label).height()));
    y = texts.label.bottom();
    if (!node.detail.isEmpty()) {
        texts.detail = QRectF(inset.width(), y + cardLineSpacing, textWidth,
                              detailHeight(cardDetailFont(depth), node.detail, textWidth));
        y = texts.detail.bottom();
    }
    // A time rectangle exists only for a node with a reference; paintCard() relies on this when it
    // reads the moment unchecked.
    if (RecordingMindMap::earliestReference(node))
        texts.time = QRectF(inset.width(), y + cardLineSpacing, textWidth, std::ceil(QFontMetricsF(cardTimeFont()).height()));
    return texts;
}

// The cards of the layout as rows, for the accessibility of the canvas.
class CanvasCardRows final : public QAbstractListModel
{
public:
    explicit CanvasCardRows(const MindMapCanvasLayout &layout, QObject *parent)
        : QAbstractListModel(parent)
        , m_layout(layout)
    {
    }

    // The layout has already been replaced when this runs, so nothing happens between the two
    // calls; they only tell listeners that the rows they knew are void.
    void relaidOut()
    {
        beginResetModel();
        endResetModel();
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_layout.cards().size());
    }
    // The rows serve for their count alone; the texts come from CanvasCardAccessible::text().
    [[nodiscard]] QVariant data(const QModelIndex &, int) const override { return {}; }

private:
    // Refers to the canvas's own member, which relayout() assigns in place, so the count follows
    // each new layout.
    const MindMapCanvasLayout &m_layout;
};

// One card as assistive technology sees it. It keeps only its row and reads the card afresh from
// the current layout on each query, so its answers follow a relayout. Pressing and toggling go
// through the same canvas methods as a mouse click.
class CanvasCardAccessible final : public AccessibleActionItem
{
public:
    CanvasCardAccessible(MindMapCanvasViewport *canvas, int row)
        : AccessibleActionItem(canvas, row)
        , m_canvas(canvas)
    {
    }

    [[nodiscard]] bool isValid() const override
    {
        // The pointer turns null when the canvas is destroyed, and a collapse can leave the row
        // past the end. The cast makes a negative row huge, so it fails the test too.
        return m_canvas && size_t(row()) < m_canvas->layout().cards().size();
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const MindMapCanvasLayout::Card &card = this->card();
        const std::optional<RecordingInsightReference> moment = RecordingMindMap::earliestReference(card.node);
        switch (t) {
        case QAccessible::Name:
            return MindMapOutlineModel::accessibleName(card.node);
        case QAccessible::Description:
            return moment ? chapterJumpLabel(moment->startMs, m_canvas->canPlay()) : QString();
        case QAccessible::Value:
            return card.isCollapsed ? MindMapOutlineModel::hiddenTopicsText(card.descendantCount) : QString();
        default:
            return {};
        }
    }
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        // cardRect() gives fractional view coordinates; the rectangle is widened to whole points
        // before it is moved to the screen.
        const QRect area = m_canvas->cardRect(row()).toAlignedRect();
        return QRect(m_canvas->viewport()->mapToGlobal(area.topLeft()), area.size());
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::TreeItem; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_canvas->isVisible();
        state.offscreen = state.invisible;
        // Returns before card() is reached, which would index past the layout for a stale row.
        if (!isValid())
            return state;
        // Replaces the first guess: a card of a visible canvas may still be scrolled out of the
        // view.
        state.offscreen = !m_canvas->viewport()->rect().intersects(m_canvas->cardRect(row()).toAlignedRect());
        state.readOnly = true;
        const MindMapCanvasLayout::Card &card = this->card();
        // Disabled means that there is no moment to jump to; a capsule on such a card is still
        // reported through the disclosure state.
        state.disabled = !RecordingMindMap::earliestReference(card.node);
        addDisclosureState(state);
        return state;
    }

protected:
    [[nodiscard]] bool canPress() const override { return RecordingMindMap::earliestReference(card().node).has_value(); }
    void press() override { m_canvas->pressCard(row()); }
    // No value means that the card has nothing to expand; otherwise true stands for open.
    [[nodiscard]] std::optional<bool> disclosure() const override
    {
        if (!card().hasCapsule)
            return std::nullopt;
        return !card().isCollapsed;
    }
    void toggle() override { m_canvas->toggleCard(row()); }
    [[nodiscard]] QString describeAction(const QString &name) const override
    {
        // Any name other than the press action is described as the capsule's, which expands or
        // collapses.
        return name == pressAction() ? text(QAccessible::Description) : capsuleAccessibleText(card());
    }

private:
    // Precondition: the row lies within the current layout, since the index is not checked here.
    [[nodiscard]] const MindMapCanvasLayout::Card &card() const { return m_canvas->layout().cards()[size_t(row())]; }

    QPointer<MindMapCanvasViewport> m_canvas;
};

// Presents the canvas as a tree whose children are the cards, in layout order and on one level.
// The count comes from the layout and the items from a row cache over the model named
// "mindMapCanvasCards". That model is found by name and dereferenced at once, so it must exist
// before this object is made.
class CanvasAccessible final : public QAccessibleWidget
{
public:
    explicit CanvasAccessible(MindMapCanvasViewport *canvas)
        : QAccessibleWidget(canvas, QAccessible::Tree, QStringLiteral("Mind map canvas"))
        , m_rows(*canvas->findChild<QAbstractItemModel *>(QStringLiteral("mindMapCanvasCards")), *canvas,
                 [canvas](int row) -> QAccessibleInterface * {
                     auto *item = new CanvasCardAccessible(canvas, row);
                     item->followTexts();
                     return item;
                 })
    {
    }

    [[nodiscard]] int childCount() const override { return int(canvas()->layout().cards().size()); }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        return index >= 0 && index < childCount() ? m_rows.row(index) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        const std::optional<int> found = m_rows.rowOf(child);
        // An item can outlive its card when a collapse shortens the layout; it is then reported as
        // no child.
        return found && *found < childCount() ? *found : -1;
    }
    // Takes the first card whose whole frame contains the point. The capsule is not tested,
    // because it is an action of its card and not a child.
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPointF at = canvas()->viewport()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (canvas()->cardRect(i).contains(at))
                return m_rows.row(i);
        }
        return nullptr;
    }

private:
    [[nodiscard]] MindMapCanvasViewport *canvas() const { return static_cast<MindMapCanvasViewport *>(widget()); }

    // Mutable because const queries such as child() can have the cache create the item for a row.
    mutable AccessibleRowCache m_rows;
};

// Returns null for other classes, which lets Qt go on to its next factory. The match is on the
// class name as text, so a renamed class needs this literal changed too, or the canvas loses its
// cards for assistive technology.
QAccessibleInterface *canvasFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MindMapCanvasViewport") && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<MindMapCanvasViewport *>(object));
    return nullptr;
}

} // namespace

MindMapCanvasViewport::MindMapCanvasViewport(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_transition(new MindMapCollapseTransition(*viewport()))
{
    // The picture is as large as the view, so it is released as soon as the fade no longer needs
    // it.
    connect(m_transition, &MindMapCollapseTransition::finished, this, [this] { m_before = QPixmap(); });
    installAccessibility();
    // Created and named before the accessible name is set below, since that can make Qt ask for
    // the canvas's interface, which looks this model up.
    auto *rows = new CanvasCardRows(m_layout, this);
    rows->setObjectName(QStringLiteral("mindMapCanvasCards"));
    connect(this, &MindMapCanvasViewport::layoutChanged, rows, &CanvasCardRows::relaidOut);
    setObjectName(QStringLiteral("mindMapCanvas"));
    setAccessibleName(QStringLiteral("Mind map canvas"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt then erases nothing before a paint, so paintEvent() must fill the whole exposed rectangle
    // itself, as it does first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->grabGesture(Qt::PinchGesture);
}

MindMapCanvasViewport::~MindMapCanvasViewport() = default;

void MindMapCanvasViewport::installAccessibility()
{
    // A local static runs its initialiser once per process, however many canvases are created.
    static const bool installed = [] {
        QAccessible::installFactory(canvasFactory);
        return true;
    }();
    (void)installed;
}

void MindMapCanvasViewport::setMap(const RecordingMindMap &map, const QSet<QString> &collapsed, bool canPlay)
{
    // Setting the same state again is free: it neither ends a fade nor throws away prepared texts
    // and layers.
    if (map == m_map && collapsed == m_collapsed && canPlay == m_canPlay)
        return;
    // Measured faces are kept by node id, and a new map may give the same id another text or
    // depth, so they go. A fade is only shown between two collapse states of one map. The picture
    // must be grabbed before the fields below change, or it would already show the new state.
    if (!(map == m_map)) {
        m_cardFaces.clear();
        m_transition->stop();
    } else if (collapsed != m_collapsed && isVisible() && !viewport()->size().isEmpty()) {
        // What the view shows now, to fade from.
        m_before = viewport()->grab();
        // If a fade is still running, the grab above painted its half-mixed state, so a second
        // collapse carries on from what was on view.
        m_transition->start();
    }
    // The three fields are set before relayout(), which builds the layout from them and tells
    // listeners at once.
    m_map = map;
    m_collapsed = collapsed;
    m_canPlay = canPlay;
    relayout();
}

void MindMapCanvasViewport::setZoom(double zoom)
{
    zoom = MindMapZoom::clamped(zoom);
    // Compared after clamping, so zooming on at a limit ends here without stopping a fade.
    if (zoom == m_zoom)
        return;
    // The picture faded from no longer lies where the map does.
    m_transition->stop();
    // The point in the middle of the view stays there.
    const QPointF middle = QPointF(viewport()->rect().center());
    // The natural point now under the middle of the view, taken with the old zoom and therefore
    // before m_zoom changes.
    const QPointF natural = (middle - origin()) / m_zoom;
    m_zoom = zoom;
    // The ranges must grow first, or the values set below would be cut to the limits of the old
    // zoom.
    updateScrollBars();
    // How far that point has strayed. With the middle at 400, an origin of -200 and a zoom of 1,
    // the natural point is 600. At 1.5 it lies at -200 + 900 = 700, so the bar moves on by 300.
    // Near an edge the bar stops at its range and the point does drift.
    const QPointF moved = origin() + natural * m_zoom - middle;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::lround(moved.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(moved.y())));
    // Pixels that the scroll bars have just moved are of the old scale, so the whole view is
    // painted again.
    viewport()->update();
}

// Rebuilds the layout from the map and the collapse set, asking cardFace() for the size of each
// card. Everything derived from the old layout is renewed here too: connector layers, accessible
// rows and scroll ranges.
void MindMapCanvasViewport::relayout()
{
    const QSizeF before = m_layout.size();
    m_layout = MindMapCanvasLayout(m_map, m_collapsed, [this](const RecordingMindMapNode &node, int depth) {
        return cardFace(node, depth).size;
    });
    dropConnectorLayers();
    Q_EMIT layoutChanged();
    updateScrollBars();
    viewport()->update();
    // Emitted last, because a listener may zoom to fit at once, and setZoom() needs the new layout
    // and ranges in place.
    if (m_layout.size() != before)
        Q_EMIT contentMeasured(m_layout.size());
}

// Gives the measured face of a node, from the cache if it is there. The reference points into the
// cache, so it should not be kept across a later call, which may insert, or across a clear.
MindMapCanvasViewport::CardFace &MindMapCanvasViewport::cardFace(const RecordingMindMapNode &node, int depth)
{
    // The id alone is the key, although the fonts depend on the depth. That holds because a node
    // changes its depth only with a new map, and setMap() then clears the cache.
    if (const auto known = m_cardFaces.find(node.id); known != m_cardFaces.end())
        return *known;
    // As wide as the widest text asks, up to 240 pt, where the texts wrap.
    qreal widest = QFontMetricsF(cardLabelFont(depth)).horizontalAdvance(node.label);
    if (!node.detail.isEmpty())
        widest = std::max(widest, QFontMetricsF(cardDetailFont(depth)).horizontalAdvance(node.detail));
    if (const std::optional<RecordingInsightReference> moment = RecordingMindMap::earliestReference(node)) {
        const QFontMetricsF time(cardTimeFont());
        // Reserves a square as high as the line, and a gap of 4, for the symbol: 20 points for a
        // line of 16. paintCard() uses only 16 of them, so the time fits.
        widest = std::max(widest, time.height() + 4 + time.horizontalAdvance(momentText(moment->startMs)));
    }
    const QSizeF inset = cardInsets(depth);
    const qreal textWidth = std::min(std::ceil(widest), cardTextWidth);
    const CardTexts texts = cardTexts(node, depth, textWidth);
    // Parts that are missing have a bottom of 0 and never win.
    const qreal bottom = std::max({texts.label.bottom(), texts.detail.bottom(), texts.time.bottom()});
    CardFace face;
    // A root label 30 wide needs 30 + 28 = 58 and is widened to 72, which leaves 44 for the texts.
    face.size = QSizeF(std::max(textWidth + 2 * inset.width(), cardMinimumWidth), bottom + inset.height());
    // The texts wrap at the card's width less its insets, as they were measured.
    const qreal wrapWidth = face.size.width() - 2 * inset.width();
    // Placed a second time because the minimum width may have widened the card. The width is never
    // smaller than the one measured, so the texts do not outgrow the height found above.
    const CardTexts placed = cardTexts(node, depth, wrapWidth);
    face.label = placed.label;
    face.detail = placed.detail;
    face.time = placed.time;
    face.wrapWidth = wrapWidth;
    return *m_cardFaces.insert(node.id, std::move(face));
}

// Returns the node's texts laid out for one zoom, from a slot of the face or by filling one. The
// reference is to that slot, and a later call for the same face can overwrite it.
const MindMapCanvasViewport::ZoomedTexts &MindMapCanvasViewport::textsAt(CardFace &face, const RecordingMindMapNode &node,
                                                                         int depth, double zoom, double shownZoom)
{
    // Exact equality finds the prepared texts because the zoom buttons make the same zoomedIn()
    // and zoomedOut() calls as prepareCardTexts(). A pinch can land between the steps and then
    // lays its texts out anew.
    for (const ZoomedTexts &texts : face.zoomed) {
        if (texts.zoom == zoom)
            return texts;
    }
    // A text of its own for each zoom: copies of a static text share the one layout.
    const auto laidOut = [&](const QString &text, const QFont &font) {
        QStaticText laid(text);
        // Without this, a label that looks like markup would be read as rich text and would not
        // match its measured size.
        laid.setTextFormat(Qt::PlainText);
        laid.setTextWidth(face.wrapWidth);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        // Prepared with the scale and font that paintCard() draws with; another font or scale
        // there would cost a new layout during the paint.
        laid.prepare(QTransform::fromScale(zoom, zoom), font);
        return laid;
    };
    // In place of the zoom farthest from the one shown, which the next steps need least.
    const auto distance = [shownZoom](const ZoomedTexts &held) {
        // Zooms are compared by ratio: 0.5 and 2 are equally far from 1. A slot with zoom 0 is
        // unused and counts as infinitely far, so free slots are filled before a held one is given
        // up.
        return held.zoom == 0 ? std::numeric_limits<double>::infinity() : std::abs(std::log(held.zoom / shownZoom));
    };
    ZoomedTexts &texts = *std::ranges::max_element(face.zoomed, {}, distance);
    texts.zoom = zoom;
    texts.label = laidOut(node.label, cardLabelFont(depth));
    // An empty detail must still be assigned, or the slot would keep the text's layout from the
    // zoom it held before.
    texts.detail = node.detail.isEmpty() ? QStaticText() : laidOut(node.detail, cardDetailFont(depth));
    return texts;
}

// The natural area the view would show at `zoom`, without regard to margins and scroll limits. A
// view of 800 by 600 at a zoom of 2 gives 400 by 300 around the present middle.
QRectF MindMapCanvasViewport::expectedArea(double zoom) const
{
    // A step of the zoom keeps the middle of the view where it is.
    const QPointF middle = (QPointF(viewport()->rect().center()) - origin()) / m_zoom;
    const QSizeF view = QSizeF(viewport()->size()) / zoom;
    return QRectF(middle - QPointF(view.width(), view.height()) / 2, view);
}

// Lays out the texts that one zoom step in or out would show, so that the step finds them ready.
// It runs on the widget's own thread and therefore in short slices.
void MindMapCanvasViewport::prepareCardTexts()
{
    if (!isVisible())
        return;
    QElapsedTimer spent;
    spent.start();
    // A slice well inside a frame, so that a key pressed meanwhile waits for none.
    constexpr qint64 sliceNs = 4'000'000;
    for (const double zoom : {MindMapZoom::zoomedIn(m_zoom), MindMapZoom::zoomedOut(m_zoom)}) {
        for (const int index : m_layout.cardsIn(expectedArea(zoom))) {
            const MindMapCanvasLayout::Card &card = m_layout.cards()[size_t(index)];
            CardFace &face = cardFace(card.node, card.depth);
            // Each slice starts again from the first card; this test skips what earlier slices
            // finished, so no position has to be remembered.
            if (std::ranges::any_of(face.zoomed, [zoom](const ZoomedTexts &texts) { return texts.zoom == zoom; }))
                continue;
            (void)textsAt(face, card.node, card.depth, zoom, m_zoom);
            // Checked only after a card is laid out, so each slice makes progress even if one card
            // takes longer than the limit.
            if (spent.nsecsElapsed() > sliceNs) {
                // A timer of zero lets waiting events run first, and with `this` as its context it
                // does not fire once the canvas is gone.
                QTimer::singleShot(0, this, &MindMapCanvasViewport::prepareCardTexts);
                return;
            }
        }
    }
}

// Where the map's top-left corner lies in the view before scrolling. A map scaled to 400 in an
// area 1000 wide starts at 300; one of 1200 would start at -100 and gets the margin instead.
QPointF MindMapCanvasViewport::originAt(double zoom) const
{
    const QSizeF scaled = m_layout.size() * zoom;
    const QSize area = viewport()->size();
    const qreal margin = MindMapZoom::margin;
    // Centred while the map and its room are smaller than the area; scrolled otherwise.
    return QPointF(std::max(margin, (area.width() - scaled.width()) / 2),
                   std::max(margin, (area.height() - scaled.height()) / 2));
}

// A natural point p shows at origin() + p * m_zoom. The same rule is used for painting, card
// rectangles and hit tests, so they must change together.
QPointF MindMapCanvasViewport::origin() const
{
    return originAt(m_zoom) - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Finds a layer that can be copied as it is: the same zoom, the same view size, on which the
// centring depends, and an area covering everything to be painted. Null makes paintEvent() stroke
// the curves itself.
const MindMapCanvasViewport::ConnectorLayer *MindMapCanvasViewport::layerFor(const QRectF &shown) const
{
    for (const ConnectorLayer &layer : m_layers) {
        if (layer.zoom == m_zoom && layer.viewportSize == viewport()->size() && layer.area.contains(shown))
            return &layer;
    }
    return nullptr;
}

void MindMapCanvasViewport::dropConnectorLayers()
{
    m_layers.clear();
    // Drawings still on the pool belong to the old layout or size; the new number makes their
    // results be dropped when they arrive.
    ++m_layerGeneration;
}

// Starts a drawing for the shown zoom and one step either way, unless a layer or a drawing under
// way covers it. Each result is stored on the widget's thread, and this method is then run again
// to see whether the view has moved on.
void MindMapCanvasViewport::prepareConnectorLayers()
{
    const QSize size = viewport()->size();
    if (m_layout.connectors().empty() || size.isEmpty() || !isVisible())
        return;
    const QList<double> wanted{m_zoom, MindMapZoom::zoomedIn(m_zoom), MindMapZoom::zoomedOut(m_zoom)};
    // A layer of a zoom neither shown nor a step away is not needed again soon.
    std::erase_if(m_layers, [&](const ConnectorLayer &layer) {
        return !wanted.contains(layer.zoom) || layer.viewportSize != size;
    });
    // Colour and pixel ratio are read here, because the drawing on the pool must not touch the
    // widget.
    const QColor colour = ViewEnvironment::of(this).color(canvasBorder());
    const qreal pixelRatio = viewport()->devicePixelRatioF();
    for (const double zoom : wanted) {
        const QRectF expected = expectedArea(zoom);
        const QSizeF view = expected.size();
        // The expected area has no margin while a layer has one, so a pan within a quarter of the
        // view keeps using the layer.
        const bool held = std::ranges::any_of(m_layers, [&](const ConnectorLayer &layer) {
            return layer.zoom == zoom && layer.area.contains(expected);
        });
        // A zoom already being drawn is not started twice; its result calls this method again,
        // which then judges afresh.
        if (held || m_layersUnderWay.contains(zoom))
            continue;
        ConnectorLayer layer;
        layer.zoom = zoom;
        layer.viewportSize = size;
        // Its pixels on the view's own: the origin's fraction of a point is carried into the
        // layer, so that a copy of it lands on whole pixels, with the cards drawn around it.
        const QPointF centring = originAt(zoom);
        const QPointF fraction(centring.x() - std::floor(centring.x()), centring.y() - std::floor(centring.y()));
        const QRectF wide = expected.adjusted(-view.width() * layerMargin, -view.height() * layerMargin,
                                              view.width() * layerMargin, view.height() * layerMargin);
        // With a centring of 100.5 the fraction is 0.5, and a left edge floored to 37 becomes
        // 36.5. Added to an origin of 100.5 that gives 137, a whole number, and scrolling changes
        // it only by whole steps.
        layer.scaledTopLeft =
            QPointF(std::floor(wide.left() * zoom), std::floor(wide.top() * zoom)) - fraction;
        // The floor and the fraction together move the left edge by less than 2, so 2 more points
        // still reach the far edge. A view of 800 at zoom 1 gives 1200 with its margins, and 1202
        // here.
        const QSize pixels(int(std::ceil(wide.width() * zoom)) + 2, int(std::ceil(wide.height() * zoom)) + 2);
        // Taken back from the rounded size, so that layerFor() tests the area the image really
        // covers.
        layer.area = QRectF(layer.scaledTopLeft / zoom, QSizeF(pixels) / zoom);
        m_layersUnderWay.append(zoom);
        // The pieces are cut out here and moved into the job, so the pool never reads m_layout,
        // which may be replaced meanwhile.
        auto draw = [pieces = connectorPieces(m_layout, layer.area), zoom, at = layer.scaledTopLeft, pixels,
                     pixelRatio, colour] { return drawnConnectors(pieces, zoom, at, pixels, pixelRatio, colour); };
        // With `this` as the context, the result is not delivered once the canvas has been
        // destroyed.
        QCoro::connect(runOnPool(std::move(draw)), this,
                       [this, layer, generation = m_layerGeneration](const QImage &image) {
                           // Cleared even for a result about to be dropped, or this zoom would
                           // count as under way for ever.
                           m_layersUnderWay.removeOne(layer.zoom);
                           if (generation == m_layerGeneration && layer.viewportSize == viewport()->size()) {
                               // At most one layer is held for each zoom; the newer one replaces
                               // an older one whose area no longer suffices.
                               std::erase_if(m_layers, [&](const ConnectorLayer &held) {
                                   return held.zoom == layer.zoom;
                               });
                               // No repaint is asked for: the curves already on the view were
                               // stroked directly, and the next paint picks the layer up.
                               m_layers.push_back(layer);
                               m_layers.back().image = image;
                           }
                           // The view may have moved on meanwhile.
                           prepareConnectorLayers();
                       });
    }
}

void MindMapCanvasViewport::updateScrollBars()
{
    const QSizeF framed = m_layout.size() * m_zoom + QSizeF(2 * MindMapZoom::margin, 2 * MindMapZoom::margin);
    const QSize area = viewport()->size();
    // The range is empty exactly when the map and its two margins fit, which is also when
    // originAt() centres the map. Shrinking a range pulls the bar's value back into it.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(framed.width())) - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(framed.height())) - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
    // The arrow keys move by this step, through triggerAction() in keyPressEvent().
    horizontalScrollBar()->setSingleStep(keyboardStep);
    verticalScrollBar()->setSingleStep(keyboardStep);
}

QRectF MindMapCanvasViewport::cardRect(int index) const
{
    const QRectF frame = m_layout.cards()[size_t(index)].frame;
    return QRectF(origin() + frame.topLeft() * m_zoom, frame.size() * m_zoom);
}

QRectF MindMapCanvasViewport::capsuleRect(int index) const
{
    const MindMapCanvasLayout::Card &card = m_layout.cards()[size_t(index)];
    QRectF capsule = card.capsule;
    if (card.isCollapsed) {
        // Wider for its count, growing leftwards over the card.
        const qreal text = QFontMetricsF(capsuleFont(true)).horizontalAdvance(capsuleText(card)) + 10;
        // The right edge stays put: a text of 20 needs 30, so a capsule from 182 to 200 grows to
        // start at 170. paintCard() repeats this sum, and both must agree for clicks to meet the
        // drawn pill.
        capsule.setLeft(std::min(capsule.left(), capsule.right() - text));
    }
    return QRectF(origin() + capsule.topLeft() * m_zoom, capsule.size() * m_zoom);
}

void MindMapCanvasViewport::pressCard(int index)
{
    // Rows from accessibility may be stale, so the index is checked. A card without a reference
    // does nothing.
    if (index < 0 || size_t(index) >= m_layout.cards().size())
        return;
    if (const std::optional<RecordingInsightReference> moment =
            RecordingMindMap::earliestReference(m_layout.cards()[size_t(index)].node))
        Q_EMIT jumpRequested(*moment);
}

// Only asks for the change; the canvas goes on showing the old state until setMap() brings the new
// set.
void MindMapCanvasViewport::toggleCard(int index)
{
    if (index >= 0 && size_t(index) < m_layout.cards().size() && m_layout.cards()[size_t(index)].hasCapsule)
        Q_EMIT toggleRequested(m_layout.cards()[size_t(index)].node.id);
}

// Returns the card under a point of the view, or -1. `onCapsule` is written only when a card is
// found, so the caller must initialise it.
int MindMapCanvasViewport::cardAt(QPointF point, bool *onCapsule) const
{
    const QPointF natural = (point - origin()) / m_zoom;
    // The lookup takes an area, so the point becomes a tiny square; the exact tests follow in view
    // coordinates.
    const std::vector<int> found = m_layout.cardsIn(QRectF(natural, QSizeF(0.01, 0.01)));
    // A capsule lies over its card's edge: it wins.
    for (const int index : found) {
        if (m_layout.cards()[size_t(index)].hasCapsule && capsuleRect(index).contains(point)) {
            *onCapsule = true;
            return index;
        }
    }
    for (const int index : found) {
        if (cardRect(index).contains(point)) {
            *onCapsule = false;
            return index;
        }
    }
    return -1;
}

void MindMapCanvasViewport::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    painter.fillRect(event->rect(), environment.color(canvasBackground()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QPointF at = origin();
    // Only the exposed part, in natural points, so a scrolled-in strip looks up just its own
    // cards. With an origin of -200 and a zoom of 2, view x 0 is natural x 100.
    const QRectF shown((QPointF(event->rect().topLeft()) - at) / m_zoom, QSizeF(event->rect().size()) / m_zoom);
    painter.translate(at);
    painter.scale(m_zoom, m_zoom);

    const ConnectorLayer *layer = layerFor(shown);
    m_paintedFromLayer = layer != nullptr;
    if (layer) {
        painter.save();
        // The layer's image is already scaled, so it is copied in view coordinates; under the zoom
        // it would be scaled twice.
        painter.resetTransform();
        const QPointF corner = at + layer->scaledTopLeft;
        // The sum is a whole number by construction; rounding removes the floating-point remainder
        // that would make the copy blur.
        painter.drawImage(QPointF(std::round(corner.x()), std::round(corner.y())), layer->image);
        painter.restore();
    } else {
        strokeConnectors(painter, connectorPieces(m_layout, shown), environment.color(canvasBorder()));
    }
    // The layers the next steps will need, drawn on the pool once this paint is out.
    if (!m_layersScheduled) {
        // Several paints before the timer fires share one preparation. Preparing asks for no paint
        // itself, so the two do not chase each other.
        m_layersScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_layersScheduled = false;
            prepareConnectorLayers();
            prepareCardTexts();
        });
    }
    const std::vector<int> cards = m_layout.cardsIn(shown);
    // Cards come after the connectors so that they cover the ends of the curves.
    for (const int index : cards) {
        const MindMapCanvasLayout::Card &card = m_layout.cards()[size_t(index)];
        CardFace &face = cardFace(card.node, card.depth);
        paintCard(painter, card, face, textsAt(face, card.node, card.depth, m_zoom, m_zoom));
    }
    m_paintedCards = int(cards.size());

    if (m_transition->isRunning() && !m_before.isNull()) {
        // The old picture is of the view itself and ignores origin and zoom. It lies over the new
        // state and thins out: at a progress of 0.25 it is still 75 percent opaque.
        painter.resetTransform();
        painter.setOpacity(1 - std::clamp(m_transition->progress(), 0.0, 1.0));
        painter.drawPixmap(QPointF(0, 0), m_before);
    }
}

// Expects a painter already moved and scaled to natural points, so frames and text corners are
// used unchanged and lines grow with the zoom.
void MindMapCanvasViewport::paintCard(QPainter &painter, const MindMapCanvasLayout::Card &card,
                                      const CardFace &face, const ZoomedTexts &texts) const
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const bool isRoot = card.depth == 0;
    const QColor background = environment.color(canvasBackground());
    const QColor border = environment.color(canvasBorder());
    const QColor ink = environment.color(WorkbenchStyle::ink());
    const QColor secondary = environment.color(insightSecondaryText());
    // The root is inverted: filled with the ink and lettered in the background colour, with its
    // quieter texts at 80 percent of that.
    QColor rootDetail = background;
    rootDetail.setAlphaF(0.8);

    QPainterPath shape;
    shape.addRoundedRect(card.frame, cardRadius, cardRadius);
    painter.fillPath(shape, isRoot ? ink : background);
    if (!isRoot) {
        QPainterPath inside;
        inside.addRoundedRect(card.frame.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inside);
    }

    const QPointF corner = card.frame.topLeft();
    painter.setPen(isRoot ? background : environment.labelColor(ViewEnvironment::LabelLevel::primary));
    painter.setFont(cardLabelFont(card.depth));
    painter.drawStaticText(face.label.topLeft() + corner, texts.label);
    const QColor quiet = isRoot ? rootDetail : secondary;
    if (!face.detail.isEmpty()) {
        painter.setPen(quiet);
        painter.setFont(cardDetailFont(card.depth));
        // Saved and restored so that the clip ends with the detail; intersecting keeps the limits
        // of the paint event in force.
        painter.save();
        // At most four lines of it.
        painter.setClipRect(face.detail.translated(corner), Qt::IntersectClip);
        painter.drawStaticText(face.detail.topLeft() + corner, texts.detail);
        painter.restore();
    }
    if (!face.time.isEmpty()) {
        const QRectF time = face.time.translated(corner);
        const qreal side = time.height() * 0.75;
        const QRectF mark(time.left(), time.center().y() - side / 2, side, side);
        SymbolIcon::paint(painter, mark, m_canPlay ? u"play.fill" : u"clock", QBrush(quiet));
        painter.setPen(quiet);
        painter.setFont(cardTimeFont());
        // Read without a check below: the time rectangle is only non-empty when cardTexts() found
        // this same reference.
        const std::optional<RecordingInsightReference> moment = RecordingMindMap::earliestReference(card.node);
        // The text starts 4 after the symbol: for a line of 16 the side is 12, and 16 + 4 - 4 =
        // 16.
        painter.drawText(time.adjusted(time.height() + 4 - (time.height() - side), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         momentText(moment->startMs));
    }

    if (card.hasCapsule) {
        QRectF capsule = card.capsule;
        if (card.isCollapsed)
            capsule.setLeft(std::min(capsule.left(),
                                     capsule.right() - (QFontMetricsF(capsuleFont(true)).horizontalAdvance(capsuleText(card)) + 10)));
        QPainterPath pill;
        pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        // Filled before its edge is drawn, so the card's border does not show through the capsule.
        painter.fillPath(pill, background);
        QPainterPath pillEdge;
        pillEdge.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), capsule.height() / 2 - 0.5,
                                capsule.height() / 2 - 0.5);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(pillEdge);
        const QColor primary = environment.labelColor(ViewEnvironment::LabelLevel::primary);
        if (card.isCollapsed) {
            painter.setPen(primary);
            painter.setFont(capsuleFont(true));
            painter.drawText(capsule, Qt::AlignCenter, capsuleText(card));
        } else {
            const qreal side = 9;
            SymbolIcon::paint(painter, QRectF(capsule.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                              u"minus", QBrush(primary));
        }
    }
}

void MindMapCanvasViewport::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Layers are tied to the size of the view, both by their extent and by the centring carried
    // into them.
    dropConnectorLayers();
    updateScrollBars();
    // Emitted after the ranges are renewed, since the sheet may answer with a zoom to fit.
    Q_EMIT resized();
}

void MindMapCanvasViewport::scrollContentsBy(int dx, int dy)
{
    // What is painted moves along; only the strip it uncovers is painted. A fade under way
    // ends: the picture it fades from stays where it was.
    if (m_transition->isRunning()) {
        m_transition->stop();
        return;
    }
    // The scroll bars already hold their new values here, so the uncovered strip is painted from
    // the new origin().
    viewport()->scroll(dx, dy);
}

void MindMapCanvasViewport::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A press decides nothing yet; the release tells a click from a drag. A set start also marks
    // that the left button is down.
    m_dragStart = event->position().toPoint();
    m_dragScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_dragged = false;
    event->accept();
}

void MindMapCanvasViewport::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragStart) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->position().toPoint() - *m_dragStart;
    // Small slips still count as a click: 2 across and 1 down is 3, while 2 and 2 starts a drag.
    // Once begun, a drag stays one even if the pointer returns.
    if (!m_dragged && moved.manhattanLength() < 4)
        return;
    m_dragged = true;
    viewport()->setCursor(Qt::ClosedHandCursor);
    // Reckoned from the scroll position at the press and not step by step, so the map meets the
    // pointer again after pushing against an edge.
    horizontalScrollBar()->setValue(m_dragScroll.x() - moved.x());
    verticalScrollBar()->setValue(m_dragScroll.y() - moved.y());
    event->accept();
}

void MindMapCanvasViewport::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragStart || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragStart.reset();
    viewport()->unsetCursor();
    if (!m_dragged) {
        bool onCapsule = false;
        const int index = cardAt(event->position(), &onCapsule);
        if (index >= 0 && onCapsule)
            toggleCard(index);
        else if (index >= 0)
            pressCard(index);
    }
    event->accept();
}

void MindMapCanvasViewport::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch of a usual wheel is 120. The division drops remainders, so 240 gives two steps
        // and 60 none; the event is accepted either way and does not scroll.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            Q_EMIT zoomRequested(std::pow(MindMapZoom::step, steps));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void MindMapCanvasViewport::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *horizontal = horizontalScrollBar();
    QScrollBar *vertical = verticalScrollBar();
    // Keypad and Shift are ignored; with Control, Alt or the like the key goes on to the base
    // class.
    const bool plain = !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
    if (plain) {
        switch (event->key()) {
        case Qt::Key_Left:
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case Qt::Key_Right:
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        case Qt::Key_Up:
            vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case Qt::Key_Down:
            vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        case Qt::Key_PageUp:
            vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
            return;
        case Qt::Key_PageDown:
            vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return;
        case Qt::Key_Home:
            horizontal->setValue(horizontal->minimum());
            vertical->setValue(vertical->minimum());
            return;
        case Qt::Key_End:
            horizontal->setValue(horizontal->maximum());
            vertical->setValue(vertical->maximum());
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool MindMapCanvasViewport::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture carries a change of scale, so 0.05 becomes a factor of 1.05 on the
            // present zoom.
            Q_EMIT zoomRequested(1 + gesture->value());
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool MindMapCanvasViewport::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType()) {
        // Fonts may have changed with the environment, so the cards are measured again; relayout()
        // also drops the layers drawn in the old colour.
        m_cardFaces.clear();
        relayout();
    }
    return QAbstractScrollArea::event(event);
}

// --- the sheet's content ------------------------------------------------------------------

namespace {

WorkbenchButton *stripButton(const QString &text, const QString &name)
{
    auto *button = new WorkbenchButton(WorkbenchButton::Style::secondary, text);
    button->setControlSize(ControlSize::small);
    button->setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    button->setObjectName(name);
    return button;
}

class CanvasDivider final : public QWidget
{
public:
    explicit CanvasDivider(Qt::Orientation orientation)
        : m_orientation(orientation)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedSize(1, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ViewEnvironment::of(this).color(canvasDivider()));
    }

private:
    Qt::Orientation m_orientation;
};

} // namespace

MindMapCanvasView::MindMapCanvasView(const QString &title, MarkdownSource markdown, DelayedCalls *delayedCalls,
                                     QWidget *parent)
    : QWidget(parent)
    , m_viewport(new MindMapCanvasViewport)
    , m_title(new QLabel(title))
    , m_copy(new CopyButton(QStringLiteral("Copy the mind map as Markdown"), std::move(markdown), delayedCalls))
    , m_done(new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("Done")))
    , m_expandAll(stripButton(QStringLiteral("Expand all"), QStringLiteral("mindMapExpandAll")))
    , m_collapseAll(stripButton(QStringLiteral("Collapse all"), QStringLiteral("mindMapCollapseAll")))
    , m_zoomOut(stripButton(QString(), QStringLiteral("mindMapZoomOut")))
    , m_actualSize(stripButton(QString(), QStringLiteral("mindMapActualSize")))
    , m_zoomIn(stripButton(QString(), QStringLiteral("mindMapZoomIn")))
    , m_fit(stripButton(QStringLiteral("Fit"), QStringLiteral("mindMapFit")))
{
    setObjectName(QStringLiteral("mindMapCanvasView"));
    setWindowTitle(QStringLiteral("Mind map"));
    setMinimumSize(720, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget;
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 10, 16, 10);
    headerLayout->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto *heading = new InsightHeading(TextStyle::headline);
    heading->setText(QStringLiteral("Mind map"));
    heading->setWordWrap(false);
    titles->addWidget(heading);
    m_title->setObjectName(QStringLiteral("mindMapCanvasTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(textStyleFont(TextStyle::caption));
    setTextColor(m_title, ViewEnvironment::color(WorkbenchStyle::adaptiveShadeColor(
                              ViewEnvironment::of(this).appearance(), false, {1, 0.62}, {0, 0.62})));
    titles->addWidget(m_title);
    titleRow->addLayout(titles, 1);
    titleRow->addSpacing(8);
    m_copy->setObjectName(QStringLiteral("mindMapCanvasCopy"));
    titleRow->addWidget(m_copy, 0, Qt::AlignVCenter);
    m_done->setObjectName(QStringLiteral("mindMapCanvasDone"));
    m_done->setControlSize(ControlSize::small);
    // Escape acts as a click on Done, which only emits closeRequested; closing is left to the
    // receiver.
    m_done->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_done, &QAbstractButton::clicked, this, &MindMapCanvasView::closeRequested);
    titleRow->addWidget(m_done, 0, Qt::AlignVCenter);
    headerLayout->addLayout(titleRow);

    auto *strip = new QHBoxLayout;
    strip->setSpacing(8);
    strip->addWidget(m_expandAll);
    strip->addWidget(m_collapseAll);
    strip->addWidget(new CanvasDivider(Qt::Vertical), 0, Qt::AlignVCenter);
    m_zoomOut->setSymbol(QStringLiteral("minus.magnifyingglass"));
    m_zoomOut->setAccessibleName(QStringLiteral("Zoom out"));
    m_zoomOut->setToolTip(QStringLiteral("Zoom out"));
    strip->addWidget(m_zoomOut);
    m_actualSize->setFont(monospacedDigitsFont(TextStyle::caption));
    m_actualSize->setToolTip(QStringLiteral("Actual size"));
    strip->addWidget(m_actualSize);
    m_zoomIn->setSymbol(QStringLiteral("plus.magnifyingglass"));
    m_zoomIn->setAccessibleName(QStringLiteral("Zoom in"));
    m_zoomIn->setToolTip(QStringLiteral("Zoom in"));
    strip->addWidget(m_zoomIn);
    m_fit->setToolTip(QStringLiteral("Fit the whole map in the window"));
    strip->addWidget(m_fit);
    strip->addStretch(1);
    headerLayout->addLayout(strip);
    layout->addWidget(header);
    layout->addWidget(new CanvasDivider(Qt::Horizontal));
    layout->addWidget(m_viewport, 1);

    // An empty set means that everything is open. Like the button below, this only asks;
    // m_collapsed changes in setMap().
    connect(m_expandAll, &QAbstractButton::clicked, this, [this] { Q_EMIT collapseChanged({}); });
    connect(m_collapseAll, &QAbstractButton::clicked, this, [this] { Q_EMIT collapseChanged(m_map.collapsibleIDs()); });
    connect(m_zoomOut, &QAbstractButton::clicked, this, &MindMapCanvasView::zoomOut);
    connect(m_actualSize, &QAbstractButton::clicked, this, &MindMapCanvasView::actualSize);
    connect(m_zoomIn, &QAbstractButton::clicked, this, &MindMapCanvasView::zoomIn);
    connect(m_fit, &QAbstractButton::clicked, this, &MindMapCanvasView::fit);
    const auto shortcut = [this](const QKeySequence &keys, void (MindMapCanvasView::*action)()) {
        auto *made = new QShortcut(keys, this);
        // Works while the focus is anywhere inside the sheet, and not elsewhere in the window.
        made->setContext(Qt::WidgetWithChildrenShortcut);
        connect(made, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), &MindMapCanvasView::zoomOut);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), &MindMapCanvasView::actualSize);
    // Bound beside Ctrl and plus because on many keyboards plus is the shifted equals key.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &MindMapCanvasView::zoomIn);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), &MindMapCanvasView::zoomIn);

    connect(m_viewport, &MindMapCanvasViewport::jumpRequested, this, &MindMapCanvasView::jumpRequested);
    connect(m_viewport, &MindMapCanvasViewport::toggleRequested, this, [this](const QString &nodeID) {
        QSet<QString> next = m_collapsed;
        // remove() returns false when the id was not there, so a collapsed node opens and an open
        // one collapses, on a copy.
        if (!next.remove(nodeID))
            next.insert(nodeID);
        Q_EMIT collapseChanged(next);
    });
    connect(m_viewport, &MindMapCanvasViewport::zoomRequested, this,
            [this](double factor) { setZoom(m_zoom * factor); });
    connect(m_viewport, &MindMapCanvasViewport::contentMeasured, this, &MindMapCanvasView::contentMeasured);
    // The map may be measured before the sheet has a size; whichever comes last triggers the first
    // fit.
    connect(m_viewport, &MindMapCanvasViewport::resized, this, &MindMapCanvasView::fitOnce);
    refreshControls();
}

MindMapCanvasView::~MindMapCanvasView() = default;

void MindMapCanvasView::setMap(const RecordingMindMap &map, const QSet<QString> &collapsed, bool canPlay)
{
    // Stored before the canvas is told, because its setMap() can emit contentMeasured, which may
    // fit, zoom and refresh the controls from these fields before it returns.
    m_map = map;
    m_collapsed = collapsed;
    m_viewport->setMap(map, collapsed, canPlay);
    refreshControls();
}

void MindMapCanvasView::setCollapsed(const QSet<QString> &collapsed)
{
    setMap(m_map, collapsed, m_viewport->canPlay());
}

// The buttons, shortcuts, wheel, pinch and fit meet here, so the sheet's zoom, the canvas's zoom
// and the controls stay in step.
void MindMapCanvasView::setZoom(double zoom)
{
    m_zoom = MindMapZoom::clamped(zoom);
    m_viewport->setZoom(m_zoom);
    refreshControls();
}

void MindMapCanvasView::zoomIn()
{
    setZoom(MindMapZoom::zoomedIn(m_zoom));
}

void MindMapCanvasView::zoomOut()
{
    setZoom(MindMapZoom::zoomedOut(m_zoom));
}

void MindMapCanvasView::actualSize()
{
    setZoom(1);
}

void MindMapCanvasView::fit()
{
    // The content size is in natural points, so the result does not depend on the present zoom.
    setZoom(MindMapZoom::fitZoom(m_contentSize, QSizeF(m_viewport->viewport()->size())));
}

void MindMapCanvasView::contentMeasured(QSizeF size)
{
    m_contentSize = size;
    fitOnce();
}

void MindMapCanvasView::fitOnce()
{
    // Fitted once, when first measured in an area laid out; later expanding and collapsing
    // keep the zoom.
    const QSize area = m_viewport->viewport()->size();
    const double room = 2 * MindMapZoom::margin;
    // Nothing can be fitted into an area that its two margins use up; a later resize tries again.
    if (m_hasFitted || m_contentSize.isEmpty() || area.width() <= room || area.height() <= room)
        return;
    // Set before fitting, because the new zoom can show or hide scroll bars, which resizes the
    // canvas and calls this method again.
    m_hasFitted = true;
    fit();
}

// Must run after each change of map, collapse set or zoom, since the buttons' states and the
// percentage are not updated elsewhere.
void MindMapCanvasView::refreshControls()
{
    m_expandAll->setEnabled(!m_collapsed.isEmpty());
    const QSet<QString> collapsible = m_map.collapsibleIDs();
    // Off when nothing can collapse and when everything that can already has.
    m_collapseAll->setEnabled(!collapsible.isEmpty() && collapsible != m_collapsed);
    m_zoomOut->setEnabled(MindMapZoom::canZoomOut(m_zoom));
    m_zoomIn->setEnabled(MindMapZoom::canZoomIn(m_zoom));
    m_actualSize->setText(MindMapZoom::percentText(m_zoom));
    m_actualSize->setAccessibleName(MindMapZoom::actualSizeAccessibleName(m_zoom));
}
