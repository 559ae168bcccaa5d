#include "sidebar/SidebarListAccessible.h"

#include "kit/AccessibleListItem.h"
#include "sidebar/SidebarListView.h"
#include "workbench/SidebarListModel.h"

#include <QPointer>

namespace {

using SidebarEntryKind = SidebarListModel::EntryKind;

const QString &expandAction()
{
    static const QString name = QStringLiteral("Expand");
    return name;
}

const QString &collapseAction()
{
    static const QString name = QStringLiteral("Collapse");
    return name;
}

class SidebarEntryAccessible final : public AccessibleListItem, public QAccessibleActionInterface
{
public:
    SidebarEntryAccessible(SidebarListView *list, int row)
        : AccessibleListItem(list, row)
        , m_list(list)
    {
    }

    [[nodiscard]] bool isValid() const override { return m_list && row() < m_list->sidebarModel().rowCount(); }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = this->index();
        switch (t) {
        case QAccessible::Name: {
            QString name = index.data(Qt::AccessibleTextRole).toString();
            if (const QVariant badge = index.data(SidebarListModel::BadgeRole); badge.isValid())
                name += QStringLiteral(", ") + QString::number(badge.toLongLong());
            return name;
        }
        case QAccessible::Value:
            return index.data(SidebarListModel::AccessibilityValueRole).toString();
        default:
            return {};
        }
    }
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect area = m_list->entryRect(row());
        return QRect(m_list->viewport()->mapToGlobal(area.topLeft()), area.size());
    }
    [[nodiscard]] QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        return kind() == SidebarEntryKind::sectionHeader ? QAccessible::Heading : QAccessible::ListItem;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_list->isVisible();
        state.offscreen = state.invisible;
        if (!isValid())
            return state;
        state.readOnly = true;
        if (kind() == SidebarEntryKind::sectionHeader)
            return state;
        const QModelIndex index = this->index();
        state.focusable = true;
        state.focused = m_list->hasFocus() && m_list->currentIndex() == index;
        state.selectable = true;
        state.selected = index.data(SidebarListModel::IsSelectedRole).toBool();
        if (isGroupHeader()) {
            state.expandable = true;
            state.expanded = index.data(SidebarListModel::IsExpandedRole).toBool();
            state.collapsed = !state.expanded;
        }
        state.offscreen = state.invisible || !m_list->viewport()->rect().intersects(m_list->entryRect(row()));
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface && isValid() && kind() != SidebarEntryKind::sectionHeader
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        if (!isValid() || kind() == SidebarEntryKind::sectionHeader)
            return {};
        QStringList names{pressAction()};
        if (isGroupHeader())
            names.append(index().data(SidebarListModel::IsExpandedRole).toBool() ? collapseAction() : expandAction());
        return names;
    }
    [[nodiscard]] QString localizedActionName(const QString &name) const override { return name; }
    [[nodiscard]] QString localizedActionDescription(const QString &name) const override { return name; }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (name == pressAction())
            m_list->activateEntry(row());
        else if ((name == expandAction() || name == collapseAction()) && actionNames().contains(name))
            m_list->toggleEntry(row());
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    [[nodiscard]] QModelIndex index() const { return m_list->sidebarModel().index(row()); }
    [[nodiscard]] SidebarEntryKind kind() const { return SidebarEntryKind(index().data(SidebarListModel::KindRole).toInt()); }
    [[nodiscard]] bool isGroupHeader() const { return index().data(SidebarListModel::IsGroupHeaderRole).toBool(); }

    QPointer<SidebarListView> m_list;
};

QAccessibleInterface *listFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("SidebarListView") && object && object->isWidgetType())
        return new SidebarListAccessible(static_cast<SidebarListView *>(object));
    return nullptr;
}

} // namespace

SidebarListAccessible::SidebarListAccessible(SidebarListView *list)
    : AccessibleItemViewList(list, [list](int row) { return new SidebarEntryAccessible(list, row); })
{
}

SidebarListAccessible::~SidebarListAccessible() = default;

void SidebarListAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(listFactory);
        return true;
    }();
    (void)installed;
}
