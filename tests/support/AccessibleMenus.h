#pragma once

#include <QAccessible>
#include <QWidget>

// The open menu that `host` holds, as a screen reader's bridge finds it: the host's child of
// the popup menu role; null when there is none.
[[nodiscard]] inline QAccessibleInterface *openMenuUnder(QWidget *host)
{
    QAccessibleInterface *holder = QAccessible::queryAccessibleInterface(host);
    if (!holder)
        return nullptr;
    for (int i = 0; i < holder->childCount(); ++i) {
        if (QAccessibleInterface *child = holder->child(i); child && child->role() == QAccessible::PopupMenu)
            return child;
    }
    return nullptr;
}
