/*
 * Goes from command to table entry to key sequence to text; the command overloads add only the
 * lookup.
 */
#include "shell/ShortcutText.h"

QKeySequence commandShortcut(WorkbenchCommand command)
{
    const WorkbenchCommandEntry &entry = WorkbenchCommandTable::of(command);
    return entry.hasKeys() ? QKeySequence(entry.keys) : QKeySequence();
}

QString shortcutText(const QKeySequence &keys)
{
    // NativeText is the display form and can differ by platform, so it does not suit storage.
    return keys.toString(QKeySequence::NativeText);
}

QString shortcutText(WorkbenchCommand command)
{
    return shortcutText(commandShortcut(command));
}

QString helpWithShortcut(const QString &help, const QKeySequence &keys)
{
    return help + QStringLiteral(" (") + shortcutText(keys) + QLatin1Char(')');
}

QString helpWithShortcut(const QString &help, WorkbenchCommand command)
{
    return helpWithShortcut(help, commandShortcut(command));
}
