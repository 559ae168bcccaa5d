#include "shell/ShortcutText.h"

QString shortcutText(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}

QString helpWithShortcut(const QString &help, const QKeySequence &keys)
{
    return help + QStringLiteral(" (") + shortcutText(keys) + QLatin1Char(')');
}
