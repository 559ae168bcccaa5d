#pragma once

#include <QAccessible>
#include <QPointer>
#include <QWidget>

#include <optional>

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

    // Tells assistive technology of the row's name or description when it differs from the
    // last one it could have read; the first call only takes note. Call it on creation and
    // whenever the row's data changed, with the interface registered.
    void followTexts()
    {
        const QString name = text(QAccessible::Name);
        const QString description = text(QAccessible::Description);
        if (m_toldName && *m_toldName != name) {
            QAccessibleEvent changed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
        if (m_toldDescription && *m_toldDescription != description) {
            QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        }
        m_toldName = name;
        m_toldDescription = description;
    }

protected:
    [[nodiscard]] int row() const { return m_row; }

private:
    QPointer<QWidget> m_list;
    int m_row;
    std::optional<QString> m_toldName;
    std::optional<QString> m_toldDescription;
};
