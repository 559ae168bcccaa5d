/*
 * Words each scope for the settings; frontmostOnly breaks out to the last return, the plain
 * sentence without the hint about allowing input monitoring.
 */
#include "settings/ShortcutScope.h"

QString text(ShortcutScope scope)
{
    switch (scope) {
    case ShortcutScope::everywhere:
        return QStringLiteral("Works everywhere");
    case ShortcutScope::frontmostUntilAllowed:
        return QStringLiteral("Works while Voxtide is frontmost. Allow input monitoring to use it in other apps.");
    case ShortcutScope::frontmostOnly:
        break;
    }
    return QStringLiteral("Works while Voxtide is frontmost.");
}
