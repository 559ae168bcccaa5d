#pragma once

#include <QLatin1StringView>
#include <QStringList>

class AppPreferences;
class LoginItemService;

// The start-up side of the login item: recognising a launch by the autostart entry, and
// keeping the launch-at-login preference on what the desktop reports.
namespace LoginLaunch {

// The argument the autostart entry starts the application with; a launch by hand never
// carries it.
inline constexpr QLatin1StringView argument{"--login-item"};

// `arguments` as the process got them, the program first.
[[nodiscard]] bool isLaunchedAsLoginItem(const QStringList &arguments);

// The preference takes the desktop's state when they differ; a login-item launch keeps
// the tray icon shown for this run, since no window opens.
void syncPreference(AppPreferences &preferences, const LoginItemService &service, bool launchedAsLoginItem);

void logLaunch(bool asLoginItem, qsizetype closedWindows);

} // namespace LoginLaunch
