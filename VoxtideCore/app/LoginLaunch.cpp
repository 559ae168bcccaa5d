/*
 * Detects a login launch from the command line and brings the preferences into line with the login
 * item, writing a value only where it differs.
 */
#include "app/LoginLaunch.h"

#include "app/LoginItemService.h"
#include "settings/AppPreferences.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(loginLaunchLog, "com.voxtide.launch")

} // namespace

bool LoginLaunch::isLaunchedAsLoginItem(const QStringList &arguments)
{
    // Skips the program's own path; an empty list gives false.
    return arguments.mid(1).contains(argument);
}

void LoginLaunch::syncPreference(AppPreferences &preferences, const LoginItemService &service,
                                 bool launchedAsLoginItem)
{
    const bool enabled = service.isEnabled();
    if (enabled != preferences.launchAtLogin())
        preferences.setLaunchAtLogin(enabled);
    // A launch by hand leaves the flag as it is; nothing here sets it back to false.
    if (launchedAsLoginItem && !preferences.forcesMenuBarIconForThisLaunch())
        preferences.setForcesMenuBarIconForThisLaunch(true);
}

void LoginLaunch::logLaunch(bool asLoginItem, qsizetype closedWindows)
{
    qCInfo(loginLaunchLog, "launch: login item %d, closed %lld window(s) before first display", asLoginItem ? 1 : 0,
           static_cast<long long>(closedWindows));
}
