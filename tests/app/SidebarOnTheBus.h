#pragma once

// The sidebar as a screen reader finds it on the accessibility bus: its list, its rows, the
// highlighted one, whether it has the keyboard, and the entries of a menu opened there.

#include "app/ScreenReaderBus.h"
#include "support/TestStrings.h"

#include <QStringList>

namespace AppEndToEnd {

// The sidebar's list.
[[nodiscard]] inline const AccessibleNode *sidebarOf(const AccessibleNode &app)
{
    return app.find([](const AccessibleNode &node) { return node.role == s("list") && node.name == s("Sidebar"); });
}

// The sidebar's first row for which `matches` holds; null when it lists none.
template <typename Matches>
[[nodiscard]] const AccessibleNode *sidebarRowWhere(const AccessibleNode &app, Matches matches)
{
    const AccessibleNode *list = sidebarOf(app);
    if (!list)
        return nullptr;
    for (const AccessibleNode &row : list->children) {
        if (matches(row.name))
            return &row;
    }
    return nullptr;
}

// The sidebar's row `name`; null when it lists none.
[[nodiscard]] inline const AccessibleNode *sidebarRow(const AccessibleNode &app, const QString &name)
{
    return sidebarRowWhere(app, [&](const QString &row) { return row == name; });
}

// The sidebar's row whose name starts with `name` (a row reads its title, then its badge).
[[nodiscard]] inline const AccessibleNode *sidebarRowStartingWith(const AccessibleNode &app, const QString &name)
{
    return sidebarRowWhere(app, [&](const QString &row) { return row.startsWith(name); });
}

// The names of the sidebar's selected rows: the highlight, one row at most.
[[nodiscard]] inline QStringList highlighted(const AccessibleNode &app)
{
    QStringList names;
    if (const AccessibleNode *list = sidebarOf(app)) {
        for (const AccessibleNode &row : list->children) {
            if (row.has("selected"))
                names << row.name;
        }
    }
    return names;
}

// Whether the keyboard is in the sidebar's list.
[[nodiscard]] inline bool sidebarHasFocus(const AccessibleNode &app)
{
    const AccessibleNode *list = sidebarOf(app);
    return list && (list->has("focused") || list->focused());
}

// A popup menu's entries as a reader walks them: each entry's name, " (disabled)" after one
// that cannot be chosen, and "-" for a divider.
[[nodiscard]] inline QStringList menuEntries(const AccessibleNode &menu)
{
    QStringList entries;
    for (const AccessibleNode &entry : menu.children)
        entries << (entry.role == s("separator") ? s("-") : entry.name + (entry.has("enabled") ? QString() : s(" (disabled)")));
    return entries;
}

} // namespace AppEndToEnd
