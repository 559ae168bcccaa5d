#pragma once

#include <QAccessible>
#include <QPointer>
#include <QWidget>

// An item of a painted list as assistive technology sees it: one element without children
// of its own, standing for row `row` of `list`, which is its parent. Subclasses say what the
// row reads, where it lies and what state it is in.
//
// Main thread only.
class AccessibleListItem : public QAccessibleInterface
{
public:
    AccessibleListItem(QWidget *list, int row)
        : m_list(list)
        , m_row(row)
    {
    }

    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    [[nodiscard]] QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    [[nodiscard]] QAccessibleInterface *focusChild() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

protected:
    [[nodiscard]] int row() const { return m_row; }

private:
    QPointer<QWidget> m_list;
    int m_row;
};
