#pragma once

#include "shell/MenuCommand.h"

#include <QList>

class QWidget;

// The standard text-editing entries of the Edit menu: Undo, Redo, Cut, Copy, Paste and
// Select All with the desktop's keys, acting on the text field that has the keyboard
// (a QLineEdit, QTextEdit or QPlainTextEdit). Each is enabled only when it can act there:
// nothing to undo, no selection, a read-only or password field or an empty clipboard
// leave it disabled. Choosing one looks up the focused field again. Main thread only.
namespace TextEditingCommands {

// The entries for the field `focused` is, or none when it is no text field.
[[nodiscard]] QList<MenuCommand> commands(QWidget *focused);

// Puts the entries, then a separator, at the top of the menu titled "Edit".
void prependToEditMenu(QList<MenuCommandMenu> &menus, QWidget *focused);

} // namespace TextEditingCommands
