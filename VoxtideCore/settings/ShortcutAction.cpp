/*
 * Gives each shortcut action its user-visible name; togglePause breaks out to the final return,
 * which also serves a value outside the enum.
 */
#include "settings/ShortcutAction.h"

QString title(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::toggleCaptionsPanel:
        return QStringLiteral("Show or hide floating captions");
    case ShortcutAction::toggleRecording:
        return QStringLiteral("Start or stop recording");
    case ShortcutAction::togglePause:
        break;
    }
    return QStringLiteral("Pause or resume");
}
