#pragma once

#include "kit/AccessibleListItem.h"

#include <QAccessibleActionInterface>

#include <optional>

// A painted row that a screen reader can act on: Press where the row does something when
// pressed, and Expand or Collapse where it opens and closes a branch or a group. Subclasses
// say which of them the row offers now and what they do; this answers the actions'
// interface from that, so that every painted list names and runs its actions alike.
//
// Main thread only.
class AccessibleActionItem : public AccessibleListItem, public QAccessibleActionInterface
{
public:
    using AccessibleListItem::AccessibleListItem;

    [[nodiscard]] static const QString &expandAction();
    [[nodiscard]] static const QString &collapseAction();

    void *interface_cast(QAccessible::InterfaceType type) override;
    [[nodiscard]] QStringList actionNames() const override;
    [[nodiscard]] QString localizedActionName(const QString &name) const override { return name; }
    [[nodiscard]] QString localizedActionDescription(const QString &name) const override;
    void doAction(const QString &name) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    // Whether the row does something when pressed, and that.
    [[nodiscard]] virtual bool canPress() const = 0;
    virtual void press() = 0;
    // Whether the row opens and closes: none for a row that does not, else whether it is
    // open now (it offers Collapse) or closed (Expand).
    [[nodiscard]] virtual std::optional<bool> disclosure() const { return std::nullopt; }
    virtual void toggle() {}
    // What an action does, in words; by default its name.
    [[nodiscard]] virtual QString describeAction(const QString &name) const { return name; }

    // Marks `state` expandable, and expanded or collapsed, for a row that opens and closes.
    void addDisclosureState(QAccessible::State &state) const;
};
