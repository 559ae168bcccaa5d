#pragma once

#include "kit/AccessibleRowCache.h"

#include <QAccessibleWidget>
#include <QMetaObject>

#include <functional>

class AccessibleListItem;
class QAbstractItemView;

// What assistive technologies see of an item view whose delegate paints its rows: one
// list whose items are the model's rows in order, each one element made by `make`, found
// under the pointer and, while the view has the focus, at the view's current row. When the
// model says a row's data changed, a row handed out tells of its new name or description
// (only of one that differs). Main thread only.
class AccessibleItemViewList : public QAccessibleWidget
{
public:
    using MakeItem = std::function<AccessibleListItem *(int row)>;

    AccessibleItemViewList(QAbstractItemView *view, MakeItem make);
    ~AccessibleItemViewList() override;
    AccessibleItemViewList(const AccessibleItemViewList &) = delete;
    AccessibleItemViewList &operator=(const AccessibleItemViewList &) = delete;

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;
    // The keyboard's row, while the view has the focus.
    [[nodiscard]] QAccessibleInterface *focusChild() const override;

protected:
    [[nodiscard]] QAbstractItemView *itemView() const;

private:
    mutable AccessibleRowCache m_rows;
    QMetaObject::Connection m_changed;
};
