#pragma once

#include "kit/AccessibleListItem.h"

#include <QAbstractItemView>
#include <QPointer>

// A row of an item view whose rows a delegate paints, as assistive technology sees it: there
// while its view lives and its model still has the row, lying where the view shows it, named
// by the row's accessible text and described by its accessible description. `Item` is what the
// row is besides (`AccessibleListItem`, or `AccessibleActionItem` for a row with actions);
// `View` is the view, which subclasses reach typed through `view()`.
//
// Main thread only.
template <class Item, class View>
class AccessibleViewRow : public Item
{
public:
    AccessibleViewRow(View *view, int row)
        : Item(view, row)
        , m_view(view)
    {
    }

    [[nodiscard]] bool isValid() const override { return m_view && this->row() < m_view->model()->rowCount(); }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return index().data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description:
            return index().data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect area = m_view->visualRect(index());
        return QRect(m_view->viewport()->mapToGlobal(area.topLeft()), area.size());
    }
    // A row the user reads and moves the focus to.
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = shownState();
        if (isValid())
            addFocus(state);
        return state;
    }

protected:
    [[nodiscard]] View *view() const { return m_view; }
    [[nodiscard]] QModelIndex index() const { return m_view->model()->index(this->row(), 0); }

    // Hidden, and off screen, while its view is hidden (the rows of a page the window does not
    // show are not on screen either) or once the row is gone; else read-only.
    [[nodiscard]] QAccessible::State shownState() const
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_view->isVisible();
        state.offscreen = state.invisible;
        if (isValid())
            state.readOnly = true;
        return state;
    }
    // Focusable, and focused while it is the current row of a view that has the focus.
    void addFocus(QAccessible::State &state) const
    {
        state.focusable = true;
        state.focused = m_view->hasFocus() && m_view->currentIndex() == index();
    }

private:
    QPointer<View> m_view;
};
