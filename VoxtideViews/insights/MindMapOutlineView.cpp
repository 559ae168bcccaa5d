/*
 * Shows a mind map as an indented outline, one painted row per visible node. The model supplies
 * the rows, rowGeometry lays each one out, and the delegate paints it from that layout. Clicks,
 * keys and screen reader actions meet in toggleRow and jumpFrom. Toggling leaves the model alone:
 * it emits the wanted collapse set, and the rows change once that set comes back through
 * setCollapsed or setMap. These two compare the rows before and after and start the transition,
 * whose progress the delegate then reads through rowOpacity and chevronAngle.
 */
#include "insights/MindMapOutlineView.h"

#include "insights/InsightLook.h"
#include "insights/MindMapCollapseTransition.h"
#include "insights/MindMapOutlineModel.h"
#include "kit/AccessibleItemViewList.h"
#include "kit/AccessibleViewRow.h"
#include "kit/AccessibleActionItem.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

constexpr int indentation = MindMapOutlineModel::indentation;
constexpr qreal chevronHeight = 22;
constexpr qreal timeSpacing = 6;
constexpr qreal outlineLineSpacing = 2;
constexpr qreal topInset = 5;
// The first-level topics stand a little apart.
constexpr qreal bottomInsetAtDepthOne = 9;
constexpr qreal bottomInset = 5;
// How far down a row its branch meets it: next to its first line of text.
constexpr qreal elbowHeight = 13;

WorkbenchStyle::AdaptiveColor guideColour()
{
    return WorkbenchStyle::AdaptiveColor::shades({1, 0.24}, {0, 0.22});
}

// Measuring and painting both take their fonts from these helpers. A font changed in only one of
// the two would wrap the text differently from the height reserved for it.
QFont labelFont(int depth)
{
    if (depth == 0)
        return textStyleFont(TextStyle::headline);
    return textStyleFont(depth == 1 ? TextStyle::subheadline : TextStyle::caption, QFont::DemiBold);
}

QFont detailFont(int depth)
{
    return textStyleFont(depth == 1 ? TextStyle::caption : TextStyle::caption2);
}

QFont semiboldCaption2()
{
    return textStyleFont(TextStyle::caption2, QFont::DemiBold);
}

// Digits of equal width keep times of the same form equally wide, so they line up from row to row.
QFont timeFont()
{
    return monospacedDigitsFont(TextStyle::caption2, QFont::DemiBold);
}

// Where the parts of one row lie, from its top-left corner.
struct RowGeometry
{
    QRectF chevron;
    QRectF label;
    QRectF detail;
    QRectF hidden;
    QRectF time;
    qreal height = 0;
};

// Measures the text in a box so tall that only the width limits it. The result keeps the full
// width asked for, not the narrower width of the text, so that drawing into it breaks the lines at
// the same places. The height is rounded up, 31.2 to 32, to leave the last line whole.
QRectF wrapped(const QFont &font, const QString &text, qreal left, qreal top, qreal width)
{
    const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6),
                                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return QRectF(left, top, width, std::ceil(bounds.height()));
}

// Lays out one row from its model data alone, with no state kept between calls. The delegate's
// sizeHint and paint and the view's chevronRect all use it, so the height reserved, the picture
// and the clickable area agree as long as they pass the same width.
RowGeometry rowGeometry(const QModelIndex &index, qreal width)
{
    RowGeometry geometry;
    const int depth = index.data(MindMapOutlineModel::depthRole).toInt();
    qreal left = depth * indentation;
    // The chevron's column is set aside below the root even where a node has no children, so that
    // siblings' labels start at the same place. At depth 2 the chevron lies two indentations in
    // and the text three; at depth 0 there is no chevron and the text starts at 0.
    if (depth >= 1) {
        if (index.data(MindMapOutlineModel::hasChildrenRole).toBool())
            geometry.chevron = QRectF(left, 0, indentation, chevronHeight);
        left += indentation;
    }
    const QString time = index.data(MindMapOutlineModel::timeRole).toString();
    qreal textRight = width;
    if (!time.isEmpty()) {
        const QFontMetricsF metrics(timeFont());
        const qreal timeWidth = std::ceil(metrics.horizontalAdvance(time));
        // The time narrows every line of the row's text, not only the first. In a row 300 wide, a
        // time measuring 29.3 takes 30, and the text ends at 264.
        textRight = width - timeWidth - timeSpacing;
        // On the first line's baseline.
        const qreal baseline = topInset + QFontMetricsF(labelFont(depth)).ascent();
        // With a label ascent of 12 and a time ascent of 10, the baseline is at 17 and the time's
        // top at 7. Aligning the two tops instead would leave the smaller digits sitting too high.
        geometry.time = QRectF(width - timeWidth, baseline - metrics.ascent(), timeWidth, metrics.height());
    }
    // Deep nesting in a narrow view can use up the whole width; the text still gets a positive
    // width to wrap in.
    const qreal textWidth = std::max<qreal>(textRight - left, 1);
    qreal y = topInset;
    geometry.label = wrapped(labelFont(depth), index.data(MindMapOutlineModel::labelRole).toString(), left, y, textWidth);
    y = geometry.label.bottom();
    if (const QString detail = index.data(MindMapOutlineModel::detailRole).toString(); !detail.isEmpty()) {
        geometry.detail = wrapped(detailFont(depth), detail, left, y + outlineLineSpacing, textWidth);
        y = geometry.detail.bottom();
    }
    if (const QString hidden = index.data(MindMapOutlineModel::hiddenTopicsRole).toString(); !hidden.isEmpty()) {
        geometry.hidden = wrapped(semiboldCaption2(), hidden, left, y + outlineLineSpacing, textWidth);
        y = geometry.hidden.bottom();
    }
    // A short row with a chevron is kept tall enough for it. At depth 2, a label 11 high gives 5 +
    // 11 + 5 = 21, raised to 22; at depth 1 the larger bottom inset already gives 25.
    geometry.height = std::max(y + (depth == 1 ? bottomInsetAtDepthOne : bottomInset),
                               geometry.chevron.isEmpty() ? 0 : chevronHeight);
    return geometry;
}

// Draws one column's part of the branch lines. Lines that go on below run to the row's bottom
// edge, where the next row's line takes over, so the rows must touch for the line to look
// unbroken. The last child's line stops at the elbow, as nothing follows it in that column.
void strokeGuide(QPainter &painter, MindMapOutlineModel::Guide kind, const QRectF &column)
{
    using Guide = MindMapOutlineModel::Guide;
    const qreal x = column.center().x();
    const qreal y = std::min(column.bottom(), column.top() + elbowHeight);
    switch (kind) {
    case Guide::none:
        return;
    case Guide::through:
        painter.drawLine(QPointF(x, column.top()), QPointF(x, column.bottom()));
        return;
    case Guide::elbow:
        painter.drawLine(QPointF(x, column.top()), QPointF(x, column.bottom()));
        painter.drawLine(QPointF(x, y), QPointF(column.right() - 2, y));
        return;
    case Guide::lastElbow:
        painter.drawLine(QPointF(x, column.top()), QPointF(x, y));
        painter.drawLine(QPointF(x, y), QPointF(column.right() - 2, y));
        return;
    }
}

class MindMapRowDelegate final : public QStyledItemDelegate
{
public:
    explicit MindMapRowDelegate(MindMapOutlineView &view)
        : QStyledItemDelegate(&view)
        , m_view(view)
    {
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The height follows from the viewport's width through the wrapping, so sizes have to be
        // asked for again when that width changes. The lower bound covers a viewport that has no
        // width yet.
        const int width = std::max(m_view.viewport()->width(), 1);
        return QSize(width, int(std::ceil(rowGeometry(index, width).height)));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ViewEnvironment &environment = ViewEnvironment::of(&m_view);
        const QRectF row = option.rect;
        const RowGeometry geometry = rowGeometry(index, row.width());
        const int depth = index.data(MindMapOutlineModel::depthRole).toInt();
        const QColor secondary = environment.color(insightSecondaryText());
        painter->save();
        painter->translate(row.topLeft());
        painter->setRenderHint(QPainter::Antialiasing);
        // The opacity applies to everything painted below, so a revealed row fades in as a whole,
        // guides and focus ring included. The restore at the end keeps it, and the translation,
        // from carrying over to the next row.
        painter->setOpacity(m_view.rowOpacity(index.row()));

        painter->setPen(QPen(environment.color(guideColour()), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        const std::vector<MindMapOutlineModel::Guide> guides =
            MindMapOutlineModel::guides(m_view.outlineModel().row(index.row()));
        for (size_t column = 0; column < guides.size(); ++column)
            strokeGuide(*painter, guides[column], QRectF(qreal(column) * indentation, 0, indentation, row.height()));

        if (!geometry.chevron.isEmpty()) {
            const qreal side = QFontMetricsF(semiboldCaption2()).height() * 0.7;
            const QRectF mark(geometry.chevron.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            painter->save();
            // Turns the mark about its own centre; rotating without the two translations would
            // swing it around the row's corner. The symbol points right at 0 degrees, for a closed
            // branch, and down at 90, for an open one.
            painter->translate(mark.center());
            painter->rotate(m_view.chevronAngle(index.row()));
            painter->translate(-mark.center());
            SymbolIcon::paint(*painter, mark, u"chevron.right", QBrush(secondary));
            painter->restore();
        }

        const QColor primary = environment.labelColor(ViewEnvironment::LabelLevel::primary);
        const auto drawText = [&](const QFont &font, const QColor &colour, const QRectF &area, const QString &text) {
            painter->setFont(font);
            painter->setPen(colour);
            painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        };
        drawText(labelFont(depth), primary, geometry.label, index.data(MindMapOutlineModel::labelRole).toString());
        if (!geometry.detail.isEmpty())
            drawText(detailFont(depth), secondary, geometry.detail,
                     index.data(MindMapOutlineModel::detailRole).toString());
        if (!geometry.hidden.isEmpty())
            drawText(semiboldCaption2(), secondary, geometry.hidden,
                     index.data(MindMapOutlineModel::hiddenTopicsRole).toString());
        if (!geometry.time.isEmpty())
            drawText(timeFont(), secondary, geometry.time, index.data(MindMapOutlineModel::timeRole).toString());

        if (m_view.hasKeyboardFocusRing() && m_view.currentIndex() == index) {
            QPainterPath outline;
            // Repeats the text's left edge from rowGeometry, less 3, so that the ring leaves out
            // the guides and the chevron. The two have to change together.
            const qreal left = depth * indentation + (depth >= 1 ? indentation : 0) - 3;
            outline.addRoundedRect(QRectF(left, 1, row.width() - left - 1, row.height() - 2), 5, 5);
            paintKeyboardFocusRing(*painter, outline);
        }
        painter->restore();
    }

private:
    MindMapOutlineView &m_view;
};

// One node of the outline: named by its label and detail, its jump as description, its
// hidden topics as value; expandable where it has children, with Expand or Collapse beside
// Press, the jump.
class MindMapRowAccessible final : public AccessibleViewRow<AccessibleActionItem, MindMapOutlineView>
{
public:
    using AccessibleViewRow::AccessibleViewRow;

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        // A screen reader can hold on to this object after its row has gone, so the row is checked
        // before its data is read.
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Description:
            return index().data(MindMapOutlineModel::jumpTextRole).toString();
        case QAccessible::Value:
            return index().data(MindMapOutlineModel::hiddenTopicsRole).toString();
        default:
            return AccessibleViewRow::text(t);
        }
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::TreeItem; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = AccessibleViewRow::state();
        if (!isValid())
            return state;
        // Enabled here means that the row can be pressed to jump, the same test as canPress. A row
        // without a moment reads as disabled even where it can be expanded.
        state.disabled = !view()->outlineModel().reference(row());
        addDisclosureState(state);
        return state;
    }

protected:
    [[nodiscard]] bool canPress() const override { return view()->outlineModel().reference(row()).has_value(); }
    void press() override { view()->jumpFrom(row()); }
    // No value means that the row is neither expandable nor collapsible; otherwise true stands for
    // open and false for closed.
    [[nodiscard]] std::optional<bool> disclosure() const override
    {
        if (!canToggle())
            return std::nullopt;
        return !index().data(MindMapOutlineModel::isCollapsedRole).toBool();
    }
    void toggle() override { view()->toggleRow(row()); }
    [[nodiscard]] QString describeAction(const QString &name) const override
    {
        if (name == expandAction() || name == collapseAction())
            return MindMapOutlineModel::disclosureText(index().data(MindMapOutlineModel::labelRole).toString(),
                                                       name == expandAction());
        return text(QAccessible::Description);
    }

private:
    // The root is left out although it has children, in line with rowGeometry, which gives it no
    // chevron, and with the keyboard handling.
    [[nodiscard]] bool canToggle() const
    {
        const QModelIndex index = this->index();
        return index.data(MindMapOutlineModel::depthRole).toInt() > 0
               && index.data(MindMapOutlineModel::hasChildrenRole).toBool();
    }
};

class MindMapOutlineAccessible final : public AccessibleItemViewList
{
public:
    explicit MindMapOutlineAccessible(MindMapOutlineView *view)
        : AccessibleItemViewList(view, [view](int row) { return new MindMapRowAccessible(view, row); })
    {
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Tree; }
};

// Qt offers an object's class name and then those of its base classes to the installed factories.
// Returning null for the others lets the search go on. The name is compared as text, so renaming
// the view means changing it here too.
QAccessibleInterface *outlineFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MindMapOutlineView") && object && object->isWidgetType())
        return new MindMapOutlineAccessible(static_cast<MindMapOutlineView *>(object));
    return nullptr;
}

} // namespace

// The transition is given the viewport, not the view, because an item view paints its rows on the
// viewport, and that is the widget to repaint at each step.
MindMapOutlineView::MindMapOutlineView(QWidget *parent)
    : PaintedRowListView(parent)
    , m_model(new MindMapOutlineModel(this))
    , m_transition(new MindMapCollapseTransition(*viewport()))
{
    installAccessibility();
    setObjectName(QStringLiteral("mindMapOutline"));
    setModel(m_model);
    setItemDelegate(new MindMapRowDelegate(*this));
    setAccessibleName(QStringLiteral("Mind map"));
}

MindMapOutlineView::~MindMapOutlineView() = default;

void MindMapOutlineView::installAccessibility()
{
    // The static initialiser runs once per process, however many outlines are created.
    static const bool installed = [] {
        QAccessible::installFactory(outlineFactory);
        return true;
    }();
    (void)installed;
}

void MindMapOutlineView::setMap(const RecordingMindMap &map, const QSet<QString> &collapsed)
{
    // The current node, the collapse set and the rows shown are noted before the model is updated,
    // since afterwards the old state can no longer be read from it. The current row is remembered
    // by node ID because row numbers shift as branches open and close.
    const QString current = currentIndex().data(MindMapOutlineModel::nodeIDRole).toString();
    const bool sameMap = map == m_model->map();
    const QSet<QString> before = m_model->collapsed();
    const QSet<QString> shownBefore = sameMap && before != collapsed ? shownNodes() : QSet<QString>();
    m_model->setMap(map, collapsed);
    // Only a new collapse set on the same map is animated. A different map has no earlier rows to
    // fade from, so a transition under way is ended; when neither changed, it runs on undisturbed.
    if (sameMap && before != collapsed)
        animateFrom(before, shownBefore);
    else if (!sameMap)
        m_transition->stop();
    // Puts the current row back if the update lost it and its node is still shown. NoUpdate moves
    // the current index without touching the selection.
    if (!current.isEmpty() && !currentIndex().isValid()) {
        if (const int row = m_model->rowOf(current); row >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
    }
}

void MindMapOutlineView::setCollapsed(const QSet<QString> &collapsed)
{
    const QSet<QString> before = m_model->collapsed();
    // Being given the set already shown must not restart a transition under way.
    if (before == collapsed)
        return;
    const QSet<QString> shownBefore = shownNodes();
    m_model->setCollapsed(collapsed);
    animateFrom(before, shownBefore);
}

QSet<QString> MindMapOutlineView::shownNodes() const
{
    QSet<QString> shown;
    for (int row = 0; row < m_model->rowCount(); ++row)
        shown.insert(m_model->row(row).id());
    return shown;
}

// Expects the model to hold the new set already. If the set goes from {A} to {B}, A opens and B
// closes: both chevrons turn, the rows that appeared under A fade in, and those under B are simply
// gone.
void MindMapOutlineView::animateFrom(const QSet<QString> &before, const QSet<QString> &shownBefore)
{
    m_revealed = shownNodes() - shownBefore;
    m_turning = (before - m_model->collapsed()) + (m_model->collapsed() - before);
    m_collapsedBefore = before;
    m_transition->start();
}

qreal MindMapOutlineView::rowOpacity(int row) const
{
    if (!m_transition->isRunning() || row < 0 || row >= m_model->rowCount()
        || !m_revealed.contains(m_model->row(row).id()))
        return 1;
    // A spring can pass 1, and an opacity cannot, so 1.03 counts as 1.
    return std::clamp(m_transition->progress(), 0.0, 1.0);
}

qreal MindMapOutlineView::chevronAngle(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return 0;
    const QString &id = m_model->row(row).id();
    const qreal now = m_model->row(row).isCollapsed ? 0 : 90;
    if (!m_transition->isRunning() || !m_turning.contains(id))
        return now;
    const qreal from = m_collapsedBefore.contains(id) ? 0 : 90;
    // Not clamped, so an opening chevron swings slightly past its mark with the spring: a progress
    // of 1.05 gives 94.5 degrees. A closing one stands at 90 + (0 - 90) * 0.5 = 45 halfway.
    return from + (now - from) * m_transition->progress();
}

void MindMapOutlineView::setCanPlay(bool canPlay)
{
    m_model->setCanPlay(canPlay);
}

// Moves the chevron's box from the row's corner to viewport coordinates, where mouse positions are
// given, and rounds it outwards to whole pixels. Without a chevron the result is empty.
QRect MindMapOutlineView::chevronRect(int row) const
{
    const QModelIndex index = m_model->index(row);
    const QRect area = visualRect(index);
    const QRectF chevron = rowGeometry(index, area.width()).chevron;
    return chevron.isEmpty() ? QRect() : chevron.translated(area.topLeft()).toAlignedRect();
}

void MindMapOutlineView::toggleRow(int row)
{
    const QSet<QString> next = m_model->toggled(row);
    if (next != m_model->collapsed())
        Q_EMIT collapseChanged(next);
}

void MindMapOutlineView::jumpFrom(int row)
{
    // Does nothing for a row without a moment or while no jump handler is set, so the mouse and
    // keyboard handlers call it without checking.
    if (const std::optional<RecordingInsightReference> reference = m_model->reference(row); reference && m_jump)
        m_jump(*reference);
}

void MindMapOutlineView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // The keypad modifier is let through because arrow and Enter keys can carry it; any other
    // modifier leaves the key to the base class.
    if (!current.isValid() || (event->modifiers() & ~Qt::KeypadModifier)) {
        PaintedRowListView::keyPressEvent(event);
        return;
    }
    const int row = current.row();
    // Read this row only before toggling: the signal from toggleRow may bring a new set straight
    // back and change the model's rows.
    const RecordingMindMap::Row &shown = m_model->row(row);
    const bool canToggle = shown.depth > 0 && shown.hasChildren;
    const auto moveTo = [this](int target) {
        if (target >= 0 && target < m_model->rowCount())
            setCurrentIndex(m_model->index(target));
    };
    switch (event->key()) {
    // The first press opens a closed branch and the next steps into it, to the row just below. The
    // root cannot be toggled but can still be stepped into; on a leaf the key is used up without
    // effect.
    case Qt::Key_Right:
        if (canToggle && shown.isCollapsed)
            toggleRow(row);
        else if (shown.hasChildren && !shown.isCollapsed)
            moveTo(row + 1);
        event->accept();
        return;
    case Qt::Key_Left:
        if (canToggle && !shown.isCollapsed) {
            toggleRow(row);
        } else {
            // To the parent: the nearest row above that lies a level higher.
            for (int above = row - 1; above >= 0; --above) {
                // With depths 0, 1, 2, 2, going left from the last row passes over its sibling and
                // lands on the row at depth 1. From the root nothing is found and the current row
                // stays.
                if (m_model->row(above).depth < shown.depth) {
                    moveTo(above);
                    break;
                }
            }
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        jumpFrom(row);
        event->accept();
        return;
    default:
        PaintedRowListView::keyPressEvent(event);
        return;
    }
}

void MindMapOutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    PaintedRowListView::mouseReleaseEvent(event);
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    // The whole chevron box toggles, not just the small mark inside it, and the rest of the row
    // jumps. An empty box contains no point, so a click on a row without a chevron is a jump.
    if (chevronRect(index.row()).contains(event->position().toPoint()))
        toggleRow(index.row());
    else
        jumpFrom(index.row());
}

