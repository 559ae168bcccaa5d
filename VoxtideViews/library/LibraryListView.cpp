/*
 * Shows a library content through a model and its painted rows, with an empty-state widget stacked
 * in the same place. New content goes into the model between reading and restoring the scroll
 * anchor, and the stack then picks which of the two widgets is seen. The chosen detail is kept in
 * m_selection, apart from Qt's selection model, so it lasts while its row is absent.
 * m_settingSelection is raised during changes made here, so that followUserSelection() does not
 * report them.
 */
#include "library/LibraryListView.h"

#include "kit/ViewEnvironment.h"
#include "library/LibraryEmptyStateView.h"
#include "library/LibraryListModel.h"
#include "library/LibraryRowStyle.h"
#include "library/LibraryRowsView.h"

#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStackedLayout>

LibraryListView::LibraryListView(QWidget *parent)
    : QWidget(parent)
    , m_model(new LibraryListModel(this))
    , m_rows(new LibraryRowsView(*m_model, this))
    , m_emptyState(new LibraryEmptyStateView(this))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("libraryList"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_rows);
    m_stack->addWidget(m_emptyState);
    setFocusProxy(m_rows);

    // Qt gives a view a new selection model when its model is set, so this connection holds only
    // while the rows keep the model they have now.
    connect(m_rows->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LibraryListView::followUserSelection);
    connect(m_rows, &LibraryRowsView::activateRequested, this, [this](int row) {
        if (const std::optional<WorkbenchDetail> detail = m_model->detail(row))
            Q_EMIT activated(*detail);
    });
    connect(m_rows, &LibraryRowsView::contextMenuRequested, this, [this](int row, const QPoint &global) {
        if (const std::optional<WorkbenchDetail> detail = m_model->detail(row))
            Q_EMIT contextMenuRequested(*detail, global);
    });
}

LibraryListView::~LibraryListView() = default;

void LibraryListView::setContent(const LibraryScreenContent &content,
                                 const std::vector<RemoteCourseSpace> &courseSpaces,
                                 const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    setContent(LibraryScreenContent(content), courseSpaces, notebooksByCourse);
}

void LibraryListView::setContent(LibraryScreenContent &&content, const std::vector<RemoteCourseSpace> &courseSpaces,
                                 const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    setContent(LibraryListContent(std::move(content), courseSpaces, notebooksByCourse));
}

void LibraryListView::setContent(LibraryListContent &&content)
{
    // Read before the model edits its rows and restored after applySelection(), since making a row
    // current can scroll an item view to it.
    const std::optional<LibraryRowsView::ScrollAnchor> anchor = m_rows->scrollAnchor();
    {
        // Rows that leave take their selection with them; that is no choice of the user's.
        const QScopedValueRollback guard(m_settingSelection, true);
        m_model->setContent(std::move(content));
    }
    applySelection();
    m_rows->restoreScrollAnchor(anchor);
    if (const std::optional<LibraryEmptyState> &emptyState = m_model->content().emptyState) {
        m_emptyState->setState(*emptyState, [] {});
        m_stack->setCurrentWidget(m_emptyState);
    } else {
        m_stack->setCurrentWidget(m_rows);
    }
}

// A selection without a row in the content highlights nothing but is kept: a recording set before
// its row arrives is highlighted by the setContent() that brings it.
void LibraryListView::setSelection(const std::optional<WorkbenchDetail> &selection)
{
    m_selection = selection;
    applySelection();
}

std::optional<WorkbenchDetail> LibraryListView::selection() const
{
    return m_selection;
}

const LibraryScreenContent &LibraryListView::content() const
{
    return m_model->content();
}

QAbstractItemView *LibraryListView::rows() const
{
    return m_rows;
}

bool LibraryListView::showsEmptyState() const
{
    return m_stack->currentWidget() == m_emptyState;
}

void LibraryListView::applySelection()
{
    const QScopedValueRollback guard(m_settingSelection, true);
    QItemSelectionModel &selectionModel = *m_rows->selectionModel();
    const std::optional<int> row = m_selection ? m_model->rowOf(*m_selection) : std::nullopt;
    if (!row) {
        if (selectionModel.hasSelection())
            selectionModel.clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(*row);
    // A row that is already the only one selected is left alone; with none, another or several
    // selected, ClearAndSelect leaves just this one.
    if (!selectionModel.isSelected(index) || selectionModel.selectedIndexes().size() != 1)
        selectionModel.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void LibraryListView::followUserSelection()
{
    if (m_settingSelection)
        return;
    const QModelIndexList selected = m_rows->selectionModel()->selectedIndexes();
    // No selected row, or several, counts as no selection, and so does a row without a record.
    const std::optional<WorkbenchDetail> detail =
        selected.size() == 1 ? m_model->detail(selected.first().row()) : std::nullopt;
    if (detail == m_selection)
        return;
    // Stored before the signal, so a receiver that calls setSelection() with the same detail finds
    // its row selected already and changes nothing.
    m_selection = detail;
    Q_EMIT selectionChanged(m_selection);
}

void LibraryListView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ViewEnvironment::of(this).color(libraryCanvasShade()));
}

bool LibraryListView::event(QEvent *event)
{
    // The canvas colour is looked up at each paint, so a repaint is enough here.
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
