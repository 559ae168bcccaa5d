#pragma once

#include "workbench/WorkbenchCommandTable.h"

#include <QKeySequence>
#include <QString>

// The keys of a command of the table as the menus and shortcuts take them; empty for a
// command without keys.
[[nodiscard]] QKeySequence commandShortcut(WorkbenchCommand command);

// How a shortcut reads in the app's help texts and hints: the desktop's own names, so
// Command-R is "Ctrl+R", Option "Alt" and Shift "Shift" ("Ctrl+Alt+I").
[[nodiscard]] QString shortcutText(const QKeySequence &keys);
[[nodiscard]] QString shortcutText(WorkbenchCommand command);

// A help text followed by its shortcut in parentheses: "Start recording (Ctrl+R)".
[[nodiscard]] QString helpWithShortcut(const QString &help, const QKeySequence &keys);
[[nodiscard]] QString helpWithShortcut(const QString &help, WorkbenchCommand command);
