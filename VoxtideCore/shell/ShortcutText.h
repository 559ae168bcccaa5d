#pragma once

#include <QKeySequence>
#include <QString>

// How a shortcut reads in the app's help texts and hints: the desktop's own names, so
// Command-R is "Ctrl+R", Option "Alt" and Shift "Shift" ("Ctrl+Alt+I").
[[nodiscard]] QString shortcutText(const QKeySequence &keys);

// A help text followed by its shortcut in parentheses: "Start recording (Ctrl+R)".
[[nodiscard]] QString helpWithShortcut(const QString &help, const QKeySequence &keys);
