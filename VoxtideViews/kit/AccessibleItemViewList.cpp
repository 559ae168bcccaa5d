/*
 * Answers a reader's walk through a painted view by row number: child(), focusChild() and
 * childAt() check the row against the model's present count, then take its interface from the row
 * cache, which makes it on first request. Changes go the other way: dataChanged reaches the
 * interfaces already made, which compare their texts and announce a difference.
 */
#include "kit/AccessibleItemViewList.h"

#include "kit/AccessibleListItem.h"

#include <QAbstractItemView>

AccessibleItemViewList::AccessibleItemViewList(QAbstractItemView *view, MakeItem make)
    : QAccessibleWidget(view, QAccessible::List)
    , m_rows(*view->model(), *view,
             [make = std::move(make)](int row) -> QAccessibleInterface * {
                 AccessibleListItem *item = make(row);
                 // Notes the texts the row starts with, so that a later dataChanged has something
                 // to compare against. The item is not registered yet, which does no harm because
                 // this first call sends no event.
                 item->followTexts();
                 return item;
             })
{
    // Only rows a reader was handed can have been read; the others are read fresh.
    m_changed = QObject::connect(view->model(), &QAbstractItemModel::dataChanged, view,
                                 [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                     for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                                         if (QAccessibleInterface *item = m_rows.existing(row))
                                             static_cast<AccessibleListItem *>(item)->followTexts();
                                     }
                                 });
}

AccessibleItemViewList::~AccessibleItemViewList()
{
    // The connection lives as long as the view, and its lambda holds `this`; left connected, it
    // would run on a destroyed list.
    QObject::disconnect(m_changed);
}

QAbstractItemView *AccessibleItemViewList::itemView() const
{
    return static_cast<QAbstractItemView *>(widget());
}

int AccessibleItemViewList::childCount() const
{
    return itemView()->model()->rowCount();
}

QAccessibleInterface *AccessibleItemViewList::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_rows.row(index);
}

int AccessibleItemViewList::indexOfChild(const QAccessibleInterface *child) const
{
    const std::optional<int> found = m_rows.rowOf(child);
    // The cache drops its rows on the model's signal, so until that arrives a remembered row can
    // lie past the new count.
    return found && *found < childCount() ? *found : -1;
}

QAccessibleInterface *AccessibleItemViewList::focusChild() const
{
    const QModelIndex current = itemView()->currentIndex();
    if (!itemView()->hasFocus() || !current.isValid() || current.row() >= childCount())
        return nullptr;
    return m_rows.row(current.row());
}

QAccessibleInterface *AccessibleItemViewList::childAt(int x, int y) const
{
    const QPoint at = itemView()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = itemView()->indexAt(at);
    return index.isValid() && index.row() < childCount() ? m_rows.row(index.row()) : nullptr;
}
