/*
 * Shows the sidebar's entries and turns clicks, keys and accessibility actions into calls on
 * WorkbenchSidebar. The view does not choose the highlight itself: input goes to the sidebar,
 * whose highlightChanged signal comes back to followHighlight, which moves the current index and
 * scrolls to it. The delegate paints the highlight from the model's IsSelectedRole, not from the
 * view's selection. Model changes, scrolls and layouts are passed on as entriesMoved, and data
 * changes also become accessibility state events.
 */
#include "sidebar/SidebarListView.h"

#include "sidebar/SidebarLook.h"
#include "workbench/SidebarListModel.h"
#include "workbench/WorkbenchSidebar.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

using SidebarEntryKind = SidebarListModel::EntryKind;

SidebarEntryKind sidebarKindOf(const QModelIndex &index)
{
    return SidebarEntryKind(index.data(SidebarListModel::KindRole).toInt());
}

// Each entry is its row (or header) and the 2 that separate it from the next.
class SidebarRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The gap is part of the item: a header takes 12 + 24 + 2 = 38 and any other entry 30 + 2 =
    // 32. A click in the gap therefore belongs to the entry above it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int height = sidebarKindOf(index) == SidebarEntryKind::sectionHeader
                               ? SidebarLook::sectionHeaderTopPadding + SidebarLook::sectionHeaderMinimumHeight
                               : SidebarLook::rowHeight;
        return QSize(option.rect.width(), height + SidebarLook::rowSpacing);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Takes off the spacing that sizeHint added, as entryRect does, so the painted row and the
        // rectangle given to accessibility agree.
        const QRectF area(option.rect.adjusted(0, 0, 0, -SidebarLook::rowSpacing));
        if (sidebarKindOf(index) == SidebarEntryKind::sectionHeader) {
            SidebarLook::paintSectionHeader(*painter, area, index.data(SidebarListModel::TitleRole).toString(),
                                            option.widget);
            return;
        }
        SidebarLook::Row row;
        row.title = index.data(SidebarListModel::TitleRole).toString();
        row.systemImage = index.data(SidebarListModel::SystemImageRole).toString();
        if (const QVariant trailing = index.data(SidebarListModel::TrailingTextRole); trailing.isValid())
            row.trailing = trailing.toString();
        // A badge of 0 is a valid value and gets painted; an invalid variant leaves the field
        // unset.
        if (const QVariant badge = index.data(SidebarListModel::BadgeRole); badge.isValid())
            row.badge = badge.toLongLong();
        row.depth = index.data(SidebarListModel::DepthRole).toInt();
        row.isSelected = index.data(SidebarListModel::IsSelectedRole).toBool();
        row.isHovered = option.state.testFlag(QStyle::State_MouseOver);
        row.isShowAll = sidebarKindOf(index) == SidebarEntryKind::showAll;
        // Left unset, the field draws no chevron at all; false would draw one for a collapsed
        // group.
        if (index.data(SidebarListModel::IsGroupHeaderRole).toBool())
            row.disclosureExpanded = index.data(SidebarListModel::IsExpandedRole).toBool();
        SidebarLook::paintRow(*painter, area, row, option.widget);
    }
};

} // namespace

SidebarListView::SidebarListView(SidebarListModel &model, WorkbenchSidebar &sidebar, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_sidebar(sidebar)
{
    // The model first: naming the view makes its accessible list once a reader listens, and
    // that list follows the rows of the model it finds then.
    setModel(&model);
    setObjectName(QStringLiteral("mac-sidebar-list"));
    setAccessibleName(QStringLiteral("Sidebar"));
    setItemDelegate(new SidebarRowDelegate(this));
    // The highlight belongs to the sidebar, so the view must not build up a selection of its own
    // beside it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Headers are 38 high and rows 32, so the view must not take one item's size for all.
    setUniformItemSizes(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setViewportMargins(SidebarLook::columnPadding, SidebarLook::columnPadding, SidebarLook::columnPadding,
                       SidebarLook::columnPadding);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    // Queued, so followHighlight runs from the event loop after the emitting code has returned. It
    // takes no argument and reads the highlight as it stands by then.
    connect(&sidebar, &WorkbenchSidebar::highlightChanged, this, &SidebarListView::followHighlight,
            Qt::QueuedConnection);
    connect(&sidebar, &WorkbenchSidebar::focusRequested, this, [this] { setFocus(Qt::OtherFocusReason); });
    // Queued here and below so that the view has handled the model's change itself before
    // listeners ask entryRect where a row now lies.
    connect(&model, &QAbstractItemModel::rowsInserted, this, &SidebarListView::entriesMoved, Qt::QueuedConnection);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &SidebarListView::entriesMoved, Qt::QueuedConnection);
    connect(&model, &QAbstractItemModel::modelReset, this, &SidebarListView::entriesMoved, Qt::QueuedConnection);
    connect(&model, &QAbstractItemModel::dataChanged, this, &SidebarListView::entriesMoved, Qt::QueuedConnection);
    // Direct, unlike the connection above: the slot uses the model indexes it is given, and those
    // are reliable only during the signal.
    connect(&model, &QAbstractItemModel::dataChanged, this, &SidebarListView::tellStateChanges);
    // The signal reports later changes, so a highlight that is already set has to be picked up
    // here.
    followHighlight();
}

SidebarListView::~SidebarListView() = default;

QRect SidebarListView::entryRect(int row) const
{
    if (row < 0 || row >= m_model.rowCount())
        return {};
    // The result follows the scroll position: a row scrolled out above has a negative top. The
    // accessible entry compares this rectangle with the viewport to tell whether it is offscreen.
    return visualRect(m_model.index(row)).adjusted(0, 0, 0, -SidebarLook::rowSpacing);
}

void SidebarListView::activateEntry(int row)
{
    const QModelIndex index = m_model.index(row);
    if (!index.isValid())
        return;
    // An entry that carries no sidebar row has nothing to open, and pressing it does nothing.
    const QVariant target = index.data(SidebarListModel::SidebarRowRole);
    if (!target.isValid())
        return;
    switch (sidebarKindOf(index)) {
    case SidebarEntryKind::sectionHeader:
        return;
    case SidebarEntryKind::showAll:
        // A "Show all" entry must carry a WorkbenchRoute as its payload; std::get throws when the
        // variant holds another type.
        m_sidebar.showAll(std::get<WorkbenchRoute>(target.value<SidebarRow>().payload));
        return;
    case SidebarEntryKind::row:
        m_sidebar.activate(target.value<SidebarRow>());
        return;
    }
}

void SidebarListView::toggleEntry(int row)
{
    const QModelIndex index = m_model.index(row);
    if (!index.isValid() || !index.data(SidebarListModel::IsGroupHeaderRole).toBool())
        return;
    const auto group = index.data(SidebarListModel::GroupRole).value<SidebarGroup>();
    // Asks the sidebar for the opposite of what the model says now and changes nothing in the
    // view. Until the model reports the new state, a second call asks for the same thing again.
    m_sidebar.setGroupExpanded(group, !index.data(SidebarListModel::IsExpandedRole).toBool());
}

void SidebarListView::keyPressEvent(QKeyEvent *event)
{
    // Combinations with these modifiers go on to the parent, where shortcuts may use them. Shift
    // is not in the mask, so Shift with an arrow moves like the arrow alone.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    // Shift+F10 opens the highlighted row's menu as the menu key does, for keyboards without one.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The empty points are not used: for any reason but Mouse, contextMenuEvent works out the
        // place from the highlighted row.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        return;
    }
    switch (event->key()) {
    // A key event arrives accepted, so an arrow key ends here whatever handleMove makes of it.
    case Qt::Key_Up:
        m_sidebar.handleMove(SidebarMoveDirection::up);
        return;
    case Qt::Key_Down:
        m_sidebar.handleMove(SidebarMoveDirection::down);
        return;
    case Qt::Key_Left:
        m_sidebar.handleMove(SidebarMoveDirection::left);
        return;
    case Qt::Key_Right:
        m_sidebar.handleMove(SidebarMoveDirection::right);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_sidebar.handleReturn())
            event->ignore();
        return;
    default:
        // The list walks only by the sidebar's rules: Home, Page Down and typing a letter
        // would move the view's own current row apart from the highlight.
        event->ignore();
        return;
    }
}

void SidebarListView::mousePressEvent(QMouseEvent *event)
{
    // The base class is not called for any button, so a press does not move the current index by
    // itself. A right-click's menu comes separately, through contextMenuEvent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (index.data(SidebarListModel::IsGroupHeaderRole).toBool()) {
        const int depth = index.data(SidebarListModel::DepthRole).toInt();
        // Measured from the row's left edge, the chevron covers 4 to 19 at depth 0 and 20 to 35 at
        // depth 1. A click elsewhere on a group header activates it like any other row.
        const int x = event->position().toPoint().x() - visualRect(index).left();
        if (x >= SidebarLook::chevronInset(depth) && x < SidebarLook::chevronInset(depth) + SidebarLook::chevronWidth) {
            toggleEntry(index.row());
            return;
        }
    }
    activateEntry(index.row());
}

void SidebarListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void SidebarListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click is two clicks: the second finds its row highlighted and does nothing.
    mousePressEvent(event);
}

void SidebarListView::mouseMoveEvent(QMouseEvent *event)
{
    // Hover only; a drag selects nothing.
    event->accept();
    // Repaints the whole viewport, which covers both the row the pointer left and the one it
    // entered.
    viewport()->update();
}

void SidebarListView::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index;
    QPoint global = event->globalPos();
    // With the mouse the menu is for the entry under the pointer, highlighted or not. Otherwise it
    // is for the highlighted row and opens at its centre; with no highlight, or one the model does
    // not list, the index stays invalid and no menu is asked for.
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
    } else if (const std::optional<SidebarRow> &highlight = m_sidebar.highlight()) {
        if (const std::optional<int> position = m_model.position(*highlight)) {
            index = m_model.index(*position);
            global = viewport()->mapToGlobal(entryRect(*position).center());
        }
    }
    // Section headers and "Show all" entries have no menu.
    if (!index.isValid() || sidebarKindOf(index) != SidebarEntryKind::row)
        return;
    Q_EMIT contextMenuRequested(index.row(), global);
}

void SidebarListView::scrollContentsBy(int dx, int dy)
{
    // The base class scrolls first, so listeners that call entryRect from the signal get the new
    // positions. The two overrides below keep the same order.
    QListView::scrollContentsBy(dx, dy);
    Q_EMIT entriesMoved();
}

void SidebarListView::updateGeometries()
{
    QListView::updateGeometries();
    Q_EMIT entriesMoved();
}

void SidebarListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    Q_EMIT entriesMoved();
}

void SidebarListView::tellStateChanges(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                       const QList<int> &roles)
{
    // The model names these roles only when the state itself changed (the highlight's old and
    // new rows, a group folded or unfolded), so each change is told once, for its row alone.
    QAccessible::State changed;
    // These bits say which states changed, not their new values; a reader gets those from the
    // entry's state().
    changed.selected = roles.contains(SidebarListModel::IsSelectedRole);
    changed.expanded = roles.contains(SidebarListModel::IsExpandedRole);
    // Folding a group swaps both bits, so they are reported together.
    changed.collapsed = changed.expanded;
    if (!changed.selected && !changed.expanded)
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        QAccessibleStateChangeEvent event(this, changed);
        // The child number is the model row, which matches the row number each accessible entry is
        // made with.
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    }
}

void SidebarListView::followHighlight()
{
    const std::optional<SidebarRow> &highlight = m_sidebar.highlight();
    // A highlight may name a row the model does not list at the moment; that is handled like no
    // highlight.
    const std::optional<int> position = highlight ? m_model.position(*highlight) : std::nullopt;
    if (!position) {
        // The screen reader's focus stays in the list, on no row.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = m_model.index(*position);
    // NoUpdate moves the current index and leaves the selection alone. The accessible entry
    // reports itself focused by this index.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // Scrolls just as far as needed, and not at all when the row is already in full view.
    scrollTo(index, QAbstractItemView::EnsureVisible);
}
