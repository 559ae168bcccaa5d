/*
 * Keeps the list exactly as tall as its contents and passes focus changes to the focus ring,
 * repainting the viewport each time so that the delegate can follow.
 */
#include "kit/PaintedRowListView.h"

#include "kit/OutlineLevelColor.h"

PaintedRowListView::PaintedRowListView(QWidget *parent)
    : QListView(parent)
{
    setUpPaintedRowList(*this);
    setFocusPolicy(Qt::StrongFocus);
}

PaintedRowListView::~PaintedRowListView() = default;

void PaintedRowListView::updateGeometries()
{
    QListView::updateGeometries();
    // As tall as the rows: the host scrolls.
    const int height = std::max(contentsSize().height(), 0) + 2 * frameWidth();
    // Setting the height can lead back here through the resize; leaving a matching height alone
    // ends that loop.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

void PaintedRowListView::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    // NoUpdate makes the first row current without selecting it.
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
    viewport()->update();
}

void PaintedRowListView::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QListView::focusOutEvent(event);
    viewport()->update();
}
