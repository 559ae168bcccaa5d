/*
 * Gives assistive technologies an object for the sidebar's list and one for each of its rows. Once
 * installed, the factory answers for the class name SidebarListView with a SidebarListAccessible,
 * whose callback makes a SidebarEntryAccessible for a row number. An entry stores that number
 * rather than any text or state, and reads the model's roles afresh on each query. Presses and
 * toggles go back to the view's activateEntry and toggleEntry, the methods a click uses.
 */
#include "sidebar/SidebarListAccessible.h"

#include "kit/AccessibleActionItem.h"
#include "sidebar/SidebarListView.h"
#include "workbench/SidebarListModel.h"

#include <QPointer>

namespace {

using SidebarEntryKind = SidebarListModel::EntryKind;

class SidebarEntryAccessible final : public AccessibleActionItem
{
public:
    SidebarEntryAccessible(SidebarListView *list, int row)
        : AccessibleActionItem(list, row)
        , m_list(list)
    {
    }

    // An entry can outlast its view or its row. The QPointer turns null when the view is
    // destroyed, and entry 5 of a list that shrank to 5 rows fails the count test.
    [[nodiscard]] bool isValid() const override { return m_list && row() < m_list->sidebarModel().rowCount(); }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = this->index();
        switch (t) {
        case QAccessible::Name: {
            QString name = index.data(Qt::AccessibleTextRole).toString();
            // Validity decides, not the number, so a count of 0 is read out too: "Drafts" with a
            // badge of 0 gives "Drafts, 0".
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
        // entryRect answers in viewport coordinates, so the mapping must start from the viewport;
        // starting from the view would miss its margins.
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
        // followHighlight keeps the view's current index on the highlighted row, which is what
        // makes this comparison follow the highlight.
        state.focused = m_list->hasFocus() && m_list->currentIndex() == index;
        state.selectable = true;
        // Read from the model because the view runs with NoSelection and its selection model holds
        // no highlight.
        state.selected = index.data(SidebarListModel::IsSelectedRole).toBool();
        addDisclosureState(state);
        state.offscreen = state.invisible || !m_list->viewport()->rect().intersects(m_list->entryRect(row()));
        return state;
    }
    // A section header is a heading, not a control.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // isValid() must come first, since kind() goes through m_list, which may be null.
        return isValid() && kind() == SidebarEntryKind::sectionHeader ? nullptr
                                                                     : AccessibleActionItem::interface_cast(type);
    }

protected:
    [[nodiscard]] bool canPress() const override { return kind() != SidebarEntryKind::sectionHeader; }
    void press() override { m_list->activateEntry(row()); }
    [[nodiscard]] std::optional<bool> disclosure() const override
    {
        // No value means there is nothing to expand, while false means a group that is collapsed.
        if (!isGroupHeader())
            return std::nullopt;
        return index().data(SidebarListModel::IsExpandedRole).toBool();
    }
    void toggle() override { m_list->toggleEntry(row()); }

private:
    [[nodiscard]] QModelIndex index() const { return m_list->sidebarModel().index(row()); }
    [[nodiscard]] SidebarEntryKind kind() const { return SidebarEntryKind(index().data(SidebarListModel::KindRole).toInt()); }
    [[nodiscard]] bool isGroupHeader() const { return index().data(SidebarListModel::IsGroupHeaderRole).toBool(); }

    QPointer<SidebarListView> m_list;
};

QAccessibleInterface *listFactory(const QString &className, QObject *object)
{
    // The class is matched by its name as text, so renaming the view needs the same change here.
    // Null lets Qt try its other factories.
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
    // A local static is initialized once, so later calls install no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(listFactory);
        return true;
    }();
    (void)installed;
}
