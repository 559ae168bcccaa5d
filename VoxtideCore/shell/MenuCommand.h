#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

// One entry of a menu as plain data: a command with its title, key, enabled state and what
// choosing it does, or a separator line. The menu bar of the main window and the tray's
// menu are drawn from lists of these, so the rules live here and the views only draw.
struct MenuCommand
{
    using Action = std::function<void()>;

    QString title; // empty for a separator
    QKeySequence shortcut;
    bool isEnabled = false;
    // Runs when the entry is chosen while enabled; it reads the state it acts on afresh.
    Action perform;
    // Runs instead of `perform` when the entry's key was pressed, if set.
    Action performByKey;
    // A stable name for tests and the accessibility tree ("start-stop-recording").
    QString id;

    [[nodiscard]] bool isSeparator() const { return title.isEmpty(); }
    [[nodiscard]] static MenuCommand separator() { return {}; }
};

// A menu of the menu bar: its title and entries in order.
struct MenuCommandMenu
{
    QString title;
    QList<MenuCommand> items;
};
