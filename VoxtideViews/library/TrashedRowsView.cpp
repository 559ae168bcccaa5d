/*
 * Draws the deleted items as a list and turns clicks, keys, menus and screen reader presses into
 * one signal, actionChosen. Rows hold no child widgets: the delegate paints them and stamps in
 * pictures of three hidden buttons shared by all rows. TrashedRowsView::controls is the single
 * source of where a row's buttons are, and painting, hit testing and the accessible children all
 * ask it afresh, so they agree. Presses go through pressControl, which ends in choose or in a menu
 * whose entries call choose, and choose checks the row once more before it emits.
 */
#include "library/TrashedRowsView.h"

#include "kit/AccessibleItemViewList.h"
#include "kit/AccessibleListItem.h"
#include "kit/AccessibleViewRow.h"
#include "kit/BorderlessButton.h"
#include "kit/ListRowBackground.h"
#include "kit/MenuPalette.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "library/LibrarySectionRows.h"
#include "library/TrashedItemRow.h"
#include "library/TrashedListModel.h"
#include "library/TrashedRowChoices.h"
#include "style/WorkbenchStyle.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include <array>
#include <cmath>

namespace {

// The least room between the label and the trailing controls, in points.
constexpr int trashLabelGap = 12;

QFont trashDeletingFont()
{
    return textStyleFont(TextStyle::caption);
}

using EntryKind = TrashedListModel::EntryKind;
using Control = TrashedRowsView::Control;

// The trailing area of an item: "Deleting…" with a spinner's room before it.
QSize trashDeletingSize()
{
    // Room for a square one line high for the spinner, 6 of space, then the text. With a line
    // height of 14 and a text 50 wide this is 70 by 14. Fractions are rounded up so that the text
    // is not cut.
    const QFontMetricsF metrics(trashDeletingFont());
    return QSize(int(std::ceil(metrics.height() + 6 + metrics.horizontalAdvance(TrashedItemRow::deletingText.toString()))),
                 int(std::ceil(metrics.height())));
}

// Reads entries straight from the view's model by row number, so it only works for indexes of that
// model. The view is its parent and so deletes it.
class TrashedRowDelegate final : public QStyledItemDelegate
{
public:
    explicit TrashedRowDelegate(TrashedRowsView &view)
        : QStyledItemDelegate(&view)
        , m_view(view)
    {
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const TrashedListModel::Entry &entry = m_view.trashedModel().entry(index.row());
        switch (entry.kind) {
        case EntryKind::header:
            return QSize(1, librarySectionHeaderHeight());
        case EntryKind::emptyText:
            return QSize(1, librarySectionEmptyTextHeight());
        case EntryKind::item:
            break;
        }
        const TrashedItemRowLabel label{entry.content.systemImage, entry.content.title, entry.content.details};
        const int controls = std::max(m_view.restoreStamp().sizeHint().height(), trashDeletingSize().height());
        // The taller of label and controls decides, so a row keeps its height when its buttons
        // give way to the deleting text. A label 36 high beside controls 24 high gives 36 + 2 * 4
        // + 8 = 52. The width of 1 is a placeholder, as paint takes the viewport's width.
        return QSize(1, std::max(int(std::ceil(label.height())), controls) + 2 * TrashedItemRow::verticalPadding + 8);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ViewEnvironment &environment = ViewEnvironment::of(&m_view);
        const TrashedListModel::Entry &entry = m_view.trashedModel().entry(index.row());
        // Rows span the whole viewport, whatever width the option gives; only the vertical place
        // comes from the option.
        const QRectF bounds(0, option.rect.top(), m_view.viewport()->width(), option.rect.height());
        // Paired with the restore below, so that pens, fonts and render hints set for one row do
        // not leak into the next.
        painter->save();
        switch (entry.kind) {
        case EntryKind::header:
            paintLibrarySectionHeader(*painter, bounds, entry.text, environment);
            break;
        case EntryKind::emptyText:
            paintLibrarySectionEmptyText(*painter, bounds, entry.text, environment);
            break;
        case EntryKind::item:
            paintItem(*painter, bounds, index, entry, environment);
            break;
        }
        painter->restore();
    }

private:
    // Paints from the trailing edge inwards: the deleting text or the buttons first, each moving
    // `trailing` to its left edge, then the label in the width that is left. The focus ring comes
    // last so that it lies over everything else.
    void paintItem(QPainter &painter, const QRectF &bounds, const QModelIndex &index,
                   const TrashedListModel::Entry &entry, const ViewEnvironment &environment) const
    {
        // No selection of its own: the keyboard's row shows the focus ring.
        paintListRowBackground(painter, bounds, false, environment);
        const int row = index.row();
        const std::vector<Control> controls = m_view.controls(row);
        qreal trailing = bounds.right() - libraryRowTextLeft();
        if (entry.content.actions.isPurging) {
            const QSize size = trashDeletingSize();
            const QRectF area(trailing - size.width(), bounds.center().y() - size.height() / 2.0, size.width(),
                              size.height());
            const QColor secondary = environment.labelColor(ViewEnvironment::LabelLevel::secondary);
            // The spinner's still frame: a ring a line high.
            const qreal side = size.height() - 4;
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(secondary, 1.5));
            // Angles are in sixteenths of a degree and run counterclockwise from three o'clock.
            // The arc starts at the top and covers 270 degrees, which leaves the upper right
            // quarter open.
            painter.drawArc(QRectF(area.left() + 2, area.top() + 2, side, side), 90 * 16, 270 * 16);
            painter.setFont(trashDeletingFont());
            painter.drawText(area.adjusted(size.height() + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             TrashedItemRow::deletingText.toString());
            trailing = area.left();
        } else {
            for (const Control &control : controls) {
                QWidget &stamp = stampOf(control.kind);
                // One stamp serves all rows, so it is given this control's size just before its
                // picture is taken.
                stamp.resize(control.rect.size());
                // Grabbed rather than rendered onto the row's painter, whose offsets the
                // stamp, a child of the view, would add to its own.
                painter.drawPixmap(control.rect.topLeft(), stamp.grab());
                trailing = std::min<qreal>(trailing, control.rect.left());
            }
        }
        const TrashedItemRowLabel label{entry.content.systemImage, entry.content.title, entry.content.details};
        // With the text starting at 20 and the leftmost button at 288, the label gets 288 - 12 -
        // 20 = 256. In a very narrow view the difference may turn negative and is held at 0.
        const QRectF content(libraryRowTextLeft(), bounds.top() + TrashedItemRow::verticalPadding,
                             std::max<qreal>(trailing - trashLabelGap - libraryRowTextLeft(), 0),
                             bounds.height() - 2 * TrashedItemRow::verticalPadding);
        label.paint(painter, content, environment);
        // The current row alone is not enough for a ring: the view must also report that the
        // keyboard focus is to be shown.
        if (m_view.hasKeyboardFocusRing() && m_view.currentIndex() == index)
            paintKeyboardFocusRing(painter, bounds.adjusted(libraryRowChipInset, 0, -libraryRowChipInset, 0), WorkbenchStyle::cornerRadius);
    }

    [[nodiscard]] QWidget &stampOf(Control::Kind kind) const
    {
        switch (kind) {
        case Control::Kind::restore:
            return m_view.restoreStamp();
        case Control::Kind::restoreMenu:
            return m_view.menuStamp();
        case Control::Kind::deletePermanently:
            break;
        }
        return m_view.trashStamp();
    }

    TrashedRowsView &m_view;
};

// One trailing control of an item, as a button of the item to a screen reader.
class TrashedControlAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // Keeps only the view, a row number and a position among the row's controls, and looks the
    // control up on every question. After a change of content it therefore speaks for whatever
    // stands at that place now, and is invalid when nothing does.
    TrashedControlAccessible(TrashedRowsView *view, QAccessibleInterface *row, int rowIndex, int index)
        : m_view(view)
        , m_row(row)
        , m_rowIndex(rowIndex)
        , m_index(index)
    {
    }

    [[nodiscard]] bool isValid() const override { return control().has_value(); }
    [[nodiscard]] QObject *object() const override { return nullptr; }
    // The handle is null as long as the top-level widget has no native window.
    [[nodiscard]] QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    [[nodiscard]] QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    [[nodiscard]] QAccessibleInterface *focusChild() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override { return m_row; }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const std::optional<Control> shown = control();
        if (!shown)
            return {};
        if (t == QAccessible::Name)
            return shown->accessibleName;
        // Only the trash button has a help text, the title of its action, beside the longer name
        // made for this item.
        if (t == QAccessible::Help && shown->kind == Control::Kind::deletePermanently)
            return TrashedRowAction::deletePermanently().title();
        return {};
    }
    [[nodiscard]] QRect rect() const override
    {
        const std::optional<Control> shown = control();
        if (!shown || !m_view)
            return {};
        // Control rects are in viewport coordinates, while accessibility wants screen coordinates.
        return QRect(m_view->viewport()->mapToGlobal(shown->rect.topLeft()), shown->rect.size());
    }
    [[nodiscard]] QAccessible::Role role() const override
    {
        const std::optional<Control> shown = control();
        return shown && shown->kind == Control::Kind::restoreMenu ? QAccessible::ButtonMenu : QAccessible::PushButton;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        const std::optional<Control> shown = control();
        state.invisible = !shown || !m_view || !m_view->isVisible();
        // The order matters: `invisible` is already true when there is no control or no view, so
        // neither is dereferenced then.
        state.offscreen = state.invisible || !m_view->viewport()->rect().intersects(shown->rect);
        state.hasPopup = shown && shown->kind == Control::Kind::restoreMenu;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the class has two bases: the caller gets an untyped pointer,
        // which must point at the action part of the object and not at its start.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    [[nodiscard]] QString localizedActionName(const QString &name) const override { return name; }
    [[nodiscard]] QString localizedActionDescription(const QString &name) const override { return name; }
    void doAction(const QString &name) override
    {
        const std::optional<Control> shown = control();
        // Takes the same path as a mouse click. The control is looked up at this moment, so a
        // press on a row that is being erased finds none and does nothing.
        if (name == pressAction() && shown && m_view)
            m_view->pressControl(m_rowIndex, shown->kind);
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Gives nullopt when the view is gone, when the list has become shorter than the row number,
    // or when the row now has fewer controls, as while it is being erased.
    [[nodiscard]] std::optional<Control> control() const
    {
        if (!m_view || m_rowIndex >= m_view->trashedModel().rowCount())
            return std::nullopt;
        const std::vector<Control> controls = m_view->controls(m_rowIndex);
        if (size_t(m_index) >= controls.size())
            return std::nullopt;
        return controls[size_t(m_index)];
    }

    // Guarded, because an assistive tool may hold on to this object longer than the view lives.
    QPointer<TrashedRowsView> m_view;
    // Not owned. The row's destructor deletes its registered children, so the pointer does not
    // outlive the row.
    QAccessibleInterface *m_row;
    int m_rowIndex;
    int m_index;
};

// One row: a list item named by its title, described by its detail lines, holding its
// controls; headers are headings and empty texts static text.
class TrashedRowAccessible final : public AccessibleViewRow<AccessibleListItem, TrashedRowsView>
{
public:
    using AccessibleViewRow::AccessibleViewRow;
    // The children were registered with Qt's accessibility cache, which owns them by id; deleting
    // them there also removes their ids. An id of 0 marks a child that was never made.
    ~TrashedRowAccessible() override
    {
        for (const QAccessible::Id id : m_children) {
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        }
    }
    TrashedRowAccessible(const TrashedRowAccessible &) = delete;
    TrashedRowAccessible &operator=(const TrashedRowAccessible &) = delete;

    [[nodiscard]] QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        switch (view()->trashedModel().entry(row()).kind) {
        case EntryKind::header:
            return QAccessible::Heading;
        case EntryKind::emptyText:
            return QAccessible::StaticText;
        case EntryKind::item:
            break;
        }
        return QAccessible::ListItem;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = shownState();
        // Headers and empty texts stop here: they cannot be selected or become the keyboard's row,
        // so they get no focus state.
        if (!isValid() || view()->trashedModel().entry(row()).kind != EntryKind::item)
            return state;
        addFocus(state);
        state.offscreen = !view()->viewport()->rect().intersects(view()->visualRect(index()));
        return state;
    }
    [[nodiscard]] int childCount() const override { return isValid() ? int(view()->controls(row()).size()) : 0; }
    // Makes a child the first time it is asked for and then returns the same one, so that its
    // identity stays stable for a screen reader. While the item is being erased childCount is 0
    // and the child cannot be reached, but it stays registered and serves again if the controls
    // return.
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount() || size_t(index) >= m_children.size())
            return nullptr;
        if (!m_children[size_t(index)]) {
            auto *made = new TrashedControlAccessible(view(), const_cast<TrashedRowAccessible *>(this), row(), index);
            m_children[size_t(index)] = QAccessible::registerAccessibleInterface(made);
        }
        return QAccessible::accessibleInterface(m_children[size_t(index)]);
    }
    // Compares with the children already made only; one that was never handed out cannot be asked
    // about.
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (size_t index = 0; index < m_children.size(); ++index) {
            if (m_children[index] && QAccessible::accessibleInterface(m_children[index]) == child)
                return int(index);
        }
        return -1;
    }

private:
    // An item has two controls at most.
    mutable std::array<QAccessible::Id, 2> m_children{};
};

// Qt offers each object to the installed factories by class name. The name must match before the
// cast, and null tells Qt that this factory has no interface for the object.
QAccessibleInterface *trashedRowsFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TrashedRowsView") && object && object->isWidgetType()) {
        auto *view = static_cast<TrashedRowsView *>(object);
        // The list makes its rows through this callback, given a row number.
        return new AccessibleItemViewList(view, [view](int row) { return new TrashedRowAccessible(view, row); });
    }
    return nullptr;
}

} // namespace

TrashedRowsView::TrashedRowsView(TrashedListModel &model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_restoreStamp(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Restore"), this))
    , m_menuStamp(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Restore"), this))
    , m_trashStamp(new BorderlessButton(this))
{
    // A local static runs its initializer once per process, so further views do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(trashedRowsFactory);
        return true;
    }();
    (void)installed;
    m_restoreStamp->setControlSize(ControlSize::small);
    m_menuStamp->setControlSize(ControlSize::small);
    m_menuStamp->setSymbol(QStringLiteral("chevron.down"));
    m_trashStamp->setSymbol(QStringLiteral("trash"), 0.9);
    // It erases for good: red, as the app's other destructive controls are.
    m_trashStamp->setForeground(ViewEnvironment::color(WorkbenchStyle::destructiveRed()));
    // The stamps are children of the view for their lifetime and their environment, but they are
    // never shown: only their size hints and grabbed pictures are used.
    for (QWidget *stamp : std::initializer_list<QWidget *>{m_restoreStamp, m_menuStamp, m_trashStamp}) {
        stamp->hide();
        stamp->setFocusPolicy(Qt::NoFocus);
        // Not a control of its own to a screen reader: the rows' controls stand for it.
        stamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The model first: naming the view already asks for its accessible interface.
    setModel(&model);
    setObjectName(QStringLiteral("trashedRows"));
    setAccessibleName(QStringLiteral("Recently deleted"));
    // setItemDelegate does not take ownership; the delegate is freed as a child of the view.
    setItemDelegate(new TrashedRowDelegate(*this));
    // Only the current index matters here. It is the row that the keys act on and that carries the
    // focus ring.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lays the rows out again when the view is resized.
    setResizeMode(QListView::Adjust);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

TrashedRowsView::~TrashedRowsView() = default;

bool TrashedRowsView::isItem(int row) const
{
    return row >= 0 && row < m_model.rowCount() && m_model.entry(row).kind == EntryKind::item;
}

// The buttons of a row in viewport coordinates, in reading order; the position in this vector is
// also the index of the accessible child. Empty for headers, empty texts, rows out of range and
// items being erased, so callers can pass the row of an invalid index, which is -1.
std::vector<Control> TrashedRowsView::controls(int row) const
{
    if (!isItem(row))
        return {};
    const TrashedListModel::Entry &entry = m_model.entry(row);
    if (entry.content.actions.isPurging)
        return {};
    const QRect bounds = visualRect(m_model.index(row));
    int trailing = int(viewport()->width() - libraryRowTextLeft());
    // Puts one button against the trailing edge and moves the edge past it. From 380, a trash
    // button 24 wide starts at 356 and the edge moves to 348; a Restore button 60 wide then starts
    // at 288, leaving 8 between them.
    const auto place = [&](QSize size) {
        // The + 1 makes up for QRect::center rounding down: in a row of height 40 at 0 the centre
        // is 19, and a button 20 high starts at 19 - 10 + 1 = 10, leaving 10 above and below.
        const QRect rect(trailing - size.width(), bounds.center().y() - size.height() / 2 + 1, size.width(),
                         size.height());
        trailing = rect.left() - TrashedItemRow::actionSpacing;
        return rect;
    };
    const LibraryTrashedItem &item = *entry.item;
    // A grouped item has the menu button alone; what can be done with it is listed in the menu.
    if (entry.content.actions.isGrouped)
        return {Control{Control::Kind::restoreMenu, QStringLiteral("Restore"), place(m_menuStamp->sizeHint())}};
    // Laid out from the trailing edge: the trash button last.
    const QRect trash = place(m_trashStamp->sizeHint());
    const QRect restore = place(m_restoreStamp->sizeHint());
    return {Control{Control::Kind::restore, trashedRestoreLabel(item), restore},
            Control{Control::Kind::deletePermanently, trashedDeleteLabel(item, entry.content.title), trash}};
}

// The one place that emits actionChosen. It checks the row again because the item may have begun
// to be erased since the button was drawn or the menu was opened.
void TrashedRowsView::choose(int row, const TrashedRowAction &action)
{
    if (!isItem(row) || m_model.entry(row).content.actions.isPurging)
        return;
    Q_EMIT actionChosen(action, *m_model.entry(row).item);
}

void TrashedRowsView::pressControl(int row, Control::Kind kind)
{
    switch (kind) {
    case Control::Kind::restore:
        choose(row, TrashedRowAction::restore());
        return;
    case Control::Kind::deletePermanently:
        choose(row, TrashedRowAction::deletePermanently());
        return;
    case Control::Kind::restoreMenu:
        // The button is looked up to open the menu at its lower left corner. A row that has no
        // menu button now opens nothing.
        for (const Control &control : controls(row)) {
            if (control.kind == kind)
                openMenu(row, viewport()->mapToGlobal(control.rect.bottomLeft()));
        }
        return;
    }
}

// Shows the item's actions at a screen position, closing an earlier menu first. It returns while
// the menu is still open, so the entries must not depend on the row number or on the model's entry
// staying as they are.
void TrashedRowsView::openMenu(int row, const QPoint &globalPosition)
{
    if (!isItem(row))
        return;
    if (m_menu)
        m_menu->close();
    const TrashedListModel::Entry &entry = m_model.entry(row);
    auto *menu = new QMenu(this);
    // Each opening makes a new menu, which deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    followMenuAppearance(*menu, *this);
    menu->setAccessibleName(entry.content.title);
    const QString key = entry.key;
    for (const TrashedRowAction &action : entry.content.actions.actions) {
        QAction *chosen = menu->addAction(action.title());
        chosen->setEnabled(!entry.content.actions.isPurging);
        // Key and action are captured by value, as the entry may be replaced before the choice is
        // made. If the item has left the list, rowOfKey finds nothing and the choice is dropped.
        connect(chosen, &QAction::triggered, this, [this, key, action] {
            // The row may have moved while the menu was open.
            if (const std::optional<int> current = m_model.rowOfKey(key))
                choose(*current, action);
        });
    }
    m_menu = menu;
    menu->popup(globalPosition);
}

void TrashedRowsView::keyPressEvent(QKeyEvent *event)
{
    const int row = currentIndex().row();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (isItem(row))
            openMenu(row, viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        // Accepted on a header or an empty list too, so the key does not travel on to a parent
        // widget.
        event->accept();
        return;
    case Qt::Key_Delete:
        if (isItem(row)) {
            const std::vector<TrashedRowAction> &actions = m_model.entry(row).content.actions.actions;
            // The key acts only where the item offers this action; otherwise it is swallowed
            // without effect.
            if (std::find(actions.begin(), actions.end(), TrashedRowAction::deletePermanently()) != actions.end())
                choose(row, TrashedRowAction::deletePermanently());
        }
        event->accept();
        return;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void TrashedRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first so that its own handling of the press is finished before a control
    // opens a menu or emits a signal.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    // Off the rows this is -1, for which controls returns nothing.
    const int row = indexAt(position).row();
    for (const Control &control : controls(row)) {
        if (control.rect.contains(position)) {
            pressControl(row, control.kind);
            return;
        }
    }
}

void TrashedRowsView::contextMenuEvent(QContextMenuEvent *event)
{
    // A mouse request is for the row under the pointer, which need not be the current one; a
    // request from the keyboard is for the current row and opens at its centre.
    QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!isItem(index.row())) {
        // Left unaccepted, so that a parent widget may offer its own menu there.
        event->ignore();
        return;
    }
    event->accept();
    const QPoint global = event->reason() == QContextMenuEvent::Mouse
        ? event->globalPos()
        : viewport()->mapToGlobal(visualRect(index).center());
    openMenu(index.row(), global);
}

void TrashedRowsView::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    QListView::focusInEvent(event);
    // The keyboard lands on an item, never on a header.
    if (!isItem(currentIndex().row())) {
        for (int row = 0; row < m_model.rowCount(); ++row) {
            if (isItem(row)) {
                setCurrentIndex(m_model.index(row));
                break;
            }
        }
    }
    // The delegate draws the ring, so a change of focus needs a repaint.
    viewport()->update();
}

void TrashedRowsView::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QListView::focusOutEvent(event);
    viewport()->update();
}

bool TrashedRowsView::event(QEvent *event)
{
    // The delegate reads the environment's colours while painting, so a repaint is enough to pick
    // up new ones. The event still goes on to the base class.
    if (event->type() == ViewEnvironment::changeEventType())
        viewport()->update();
    return QListView::event(event);
}
