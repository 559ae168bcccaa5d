/*
 * Answers a screen reader's action requests from what the subclass says the row offers at that
 * moment. actionNames asks canPress and disclosure anew on each call, and doAction goes through
 * that list before it calls press or toggle.
 */
#include "kit/AccessibleActionItem.h"

const QString &AccessibleActionItem::expandAction()
{
    static const QString name = QStringLiteral("Expand");
    return name;
}

const QString &AccessibleActionItem::collapseAction()
{
    static const QString name = QStringLiteral("Collapse");
    return name;
}

void *AccessibleActionItem::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters: the action interface is a second base class, so its address differs from
    // the object's, and a void pointer would not adjust it.
    return type == QAccessible::ActionInterface && isValid() ? static_cast<QAccessibleActionInterface *>(this)
                                                             : nullptr;
}

QStringList AccessibleActionItem::actionNames() const
{
    if (!isValid())
        return {};
    QStringList names;
    if (canPress())
        names.append(pressAction());
    if (const std::optional<bool> open = disclosure())
        names.append(*open ? collapseAction() : expandAction());
    return names;
}

QString AccessibleActionItem::localizedActionDescription(const QString &name) const
{
    return isValid() ? describeAction(name) : QString();
}

void AccessibleActionItem::doAction(const QString &name)
{
    // Only what the row offers now: a stale Expand on an open row does nothing.
    if (!actionNames().contains(name))
        return;
    // Past the check above, any other name is the one of Expand and Collapse that fits the row's
    // state, so toggle serves both.
    if (name == pressAction())
        press();
    else
        toggle();
}

void AccessibleActionItem::addDisclosureState(QAccessible::State &state) const
{
    // A row that does not open or close leaves the three flags as they were.
    if (const std::optional<bool> open = disclosure()) {
        state.expandable = true;
        state.expanded = *open;
        state.collapsed = !*open;
    }
}
