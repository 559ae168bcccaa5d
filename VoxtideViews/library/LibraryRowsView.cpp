/*
 * Shows the library as a list view and turns Return, double clicks and menu requests into signals
 * that carry a row number. Its delegate paints a row by the kind the model reports and takes row
 * heights from values measured once. Rows are laid out in batches, so a row may have no rectangle
 * yet; code that depends on rows further down completes the layout first. Activation and menu
 * requests go out only for rows the model marks as selectable.
 */
#include "library/LibraryRowsView.h"

#include "kit/ListRowBackground.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "library/LibraryListAccessible.h"
#include "library/LibraryListModel.h"
#include "library/LibraryRowLabels.h"
#include "library/LibrarySectionRows.h"
#include "style/WorkbenchStyle.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cmath>

namespace {

// Row metrics, in points.
constexpr qreal rowVerticalPadding = 7;
// Enough rows for a screen many times taller than any, quick to lay out.
constexpr int rowsLaidOutFirst = 1000;

using EntryKind = LibraryListModel::EntryKind;

// Heights are measured in the constructor because the layout asks for one per row, and a row's
// height depends on its kind alone. Colours and selection are read anew at each paint, so a change
// of either needs only a repaint.
class LibraryRowDelegate final : public QStyledItemDelegate
{
public:
    explicit LibraryRowDelegate(LibraryRowsView &view)
        : QStyledItemDelegate(&view)
        , m_view(view)
        , m_recordingHeight(int(std::ceil(LibraryRecordingRowLabel::height() + 2 * rowVerticalPadding)))
        , m_noteHeight(int(std::ceil(LibraryNoteRowLabel::height() + 2 * rowVerticalPadding)))
        , m_headerHeight(librarySectionHeaderHeight())
        , m_emptyTextHeight(librarySectionEmptyTextHeight())
    {
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Only the height counts: paint() takes its width from the viewport.
        return QSize(1, heightOf(m_view.libraryModel().kind(index.row())));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ViewEnvironment &environment = ViewEnvironment::of(&m_view);
        const LibraryListModel &model = m_view.libraryModel();
        const int row = index.row();
        // The row spans the viewport whatever width the layout gave it.
        const QRectF bounds(0, option.rect.top(), m_view.viewport()->width(), option.rect.height());
        const qreal textLeft = libraryRowTextLeft();
        painter->save();
        switch (model.kind(row)) {
        case EntryKind::header:
            paintLibrarySectionHeader(*painter, bounds, model.sectionText(row), environment);
            break;
        case EntryKind::emptyText:
            paintLibrarySectionEmptyText(*painter, bounds, model.sectionText(row), environment);
            break;
        case EntryKind::recording:
        case EntryKind::note: {
            const bool isSelected = m_view.selectionModel()->isSelected(index);
            paintListRowBackground(*painter, bounds, isSelected, environment);
            // Takes off the padding the constructor added to the label's height: a label 37 high
            // gets a row of 37 + 2 * 7 = 51, and the content is 37 high again.
            const QRectF content = bounds.adjusted(textLeft, rowVerticalPadding, -textLeft, -rowVerticalPadding);
            const LibraryListModel::RowTexts &texts = model.texts(row);
            // The model must hold a library row for both of these kinds, as the pointer is
            // dereferenced at once.
            const LibraryRow &libraryRow = *model.libraryRow(row);
            if (const Recording *recording = libraryRow.recordingPayload())
                LibraryRecordingRowLabel{*recording, texts, isSelected}.paint(*painter, content, environment);
            else if (const Note *note = libraryRow.notePayload())
                LibraryNoteRowLabel{*note, texts, isSelected}.paint(*painter, content, environment);
            // Painted last so that it lies over the chip and the texts, and only on the current
            // row.
            if (m_view.hasKeyboardFocusRing() && m_view.currentIndex() == index)
                paintKeyboardFocusRing(*painter, bounds.adjusted(libraryRowChipInset, 0, -libraryRowChipInset, 0),
                                       WorkbenchStyle::cornerRadius);
            break;
        }
        }
        painter->restore();
    }

private:
    [[nodiscard]] int heightOf(EntryKind kind) const
    {
        switch (kind) {
        case EntryKind::header:
            return m_headerHeight;
        case EntryKind::emptyText:
            return m_emptyTextHeight;
        case EntryKind::recording:
            return m_recordingHeight;
        case EntryKind::note:
            return m_noteHeight;
        }
        // Reached only for a value outside the enumeration; the function still needs a result
        // there.
        return m_noteHeight;
    }

    LibraryRowsView &m_view;
    int m_recordingHeight;
    int m_noteHeight;
    int m_headerHeight;
    int m_emptyTextHeight;
};

} // namespace

LibraryRowsView::LibraryRowsView(LibraryListModel &model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    LibraryListAccessible::install();
    // The model first: naming the view already asks for its accessible interface, which
    // follows the model's rows from then on.
    setModel(&model);
    setObjectName(QStringLiteral("libraryRows"));
    setAccessibleName(QStringLiteral("Library"));
    // The view does not take ownership of a delegate set this way; it is deleted as a child of the
    // view, the parent its constructor passes on.
    setItemDelegate(new LibraryRowDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    // Laying out a search's tens of thousands of rows asks each its height: the first batch,
    // many screenfuls, is laid out before the frame that shows it and the rest over the next
    // turns of the event loop, so that a keystroke's frame waits only for rows that can show.
    setLayoutMode(QListView::Batched);
    setBatchSize(rowsLaidOutFirst);
    setFocusPolicy(Qt::StrongFocus);
    // The canvas behind is the list view's owner's.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

LibraryRowsView::~LibraryRowsView() = default;

bool LibraryRowsView::isItem(const QModelIndex &index) const
{
    // Validity is checked first, so the model is not asked for the flags of an index that names no
    // row.
    return index.isValid() && (m_model.flags(index) & Qt::ItemIsSelectable);
}

void LibraryRowsView::activateRow(int row)
{
    if (isItem(m_model.index(row)))
        Q_EMIT activateRequested(row);
}

std::optional<LibraryRowsView::ScrollAnchor> LibraryRowsView::scrollAnchor() const
{
    // At the very top no anchor is taken, so a list resting there stays there and shows rows that
    // are added above.
    if (verticalScrollBar()->value() == 0)
        return std::nullopt;
    const QModelIndex first = indexAt(QPoint(1, 0));
    if (!first.isValid())
        return std::nullopt;
    // The key finds the row again after others were added or removed before it, which a row number
    // could not. The top is 0 or negative, as the first visible row may be partly scrolled out.
    return ScrollAnchor{m_model.key(first.row()), visualRect(first).top()};
}

void LibraryRowsView::restoreScrollAnchor(const std::optional<ScrollAnchor> &anchor)
{
    if (!anchor)
        return;
    // If the anchored row is gone, the scroll position is left as it is.
    const std::optional<int> row = m_model.rowOfKey(anchor->key);
    if (!row)
        return;
    // Needed before measuring: a row not laid out has no rectangle, and the scroll range does not
    // yet reach all rows.
    layOutEveryRow();
    // An anchor taken at -10 whose row now lies at 90 gives 100; scrolling 100 further puts the
    // row back at -10.
    const int moved = visualRect(m_model.index(*row)).top() - anchor->top;
    if (moved != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + moved);
}

void LibraryRowsView::layOutEveryRow()
{
    // Runs a layout that is still pending, so that the rectangle checked next is up to date.
    executeDelayedItemsLayout();
    const int rows = m_model.rowCount();
    // Batches run from the first row to the last, so once the last row has a rectangle all have
    // one. This keeps repeated calls cheap.
    if (rows == 0 || visualRect(m_model.index(rows - 1)).isValid())
        return;
    // In batched mode a list of 5000 rows would stop after its first 1000. One pass covers them
    // all, and batching is then restored for later layouts.
    setLayoutMode(QListView::SinglePass);
    doItemsLayout();
    setLayoutMode(QListView::Batched);
}

void LibraryRowsView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A row not laid out yet has no place to scroll to.
    if (index.isValid() && !visualRect(index).isValid())
        layOutEveryRow();
    QListView::scrollTo(index, hint);
}

QModelIndex LibraryRowsView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Keys such as End or Page Down may lead past the rows laid out so far, and the base class
    // works from their rectangles.
    layOutEveryRow();
    return QListView::moveCursor(action, modifiers);
}

void LibraryRowsView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // A row's height follows its kind alone, which a change never alters: the changed rows
    // are repainted without laying the list out again.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void LibraryRowsView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Acts on the selected row, not the current one. With nothing selected the key does
        // nothing, but it is still accepted and does not travel on to the parent.
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        if (selected.size() == 1)
            activateRow(selected.first().row());
        event->accept();
        return;
    }
    // Shift+F10 asks for the row's menu as the menu key does.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The positions can stay empty, since for a request that is not from the mouse
        // contextMenuEvent() takes the place from the current row.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void LibraryRowsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A double click on empty space, or on a row that is not selectable, ends here.
        if (isItem(index))
            activateRow(index.row());
    }
}

void LibraryRowsView::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index;
    QPoint global = event->globalPos();
    // The mouse asks for the row under the pointer, selected or not. The keyboard asks for the
    // current row, and the menu opens at that row's centre.
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
    } else {
        index = currentIndex();
        if (index.isValid())
            global = viewport()->mapToGlobal(visualRect(index).center());
    }
    if (!isItem(index)) {
        // Ignoring the event lets the parent widget offer a menu of its own.
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT contextMenuRequested(index.row(), global);
}

void LibraryRowsView::focusInEvent(QFocusEvent *event)
{
    // Recorded before the repaint is requested, as the delegate asks for the ring's state when it
    // paints.
    m_focusRing.focusIn(*event);
    QListView::focusInEvent(event);
    viewport()->update();
}

void LibraryRowsView::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QListView::focusOutEvent(event);
    viewport()->update();
}

bool LibraryRowsView::event(QEvent *event)
{
    // The delegate reads the environment as it paints, so a repaint is enough; the event still
    // goes on to the base class.
    if (event->type() == ViewEnvironment::changeEventType())
        viewport()->update();
    return QListView::event(event);
}
