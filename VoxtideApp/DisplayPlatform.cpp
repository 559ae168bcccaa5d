#include "DisplayPlatform.h"

#include <QtGlobal>

namespace DisplayPlatform {

Environment Environment::ofProcess()
{
    return {qgetenv("QT_QPA_PLATFORM"), !qEnvironmentVariableIsEmpty("DISPLAY"),
            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")};
}

Choice choose(const Environment &environment)
{
    const QByteArray &chosen = environment.chosenPlatform;
    if (!chosen.isEmpty()) {
        // Qt would print several lines and abort with a core dump; one line saying why is kinder.
        // Platforms that draw elsewhere (offscreen, for the tests) need no display server.
        if (chosen.startsWith("xcb") && !environment.hasX11Display)
            return {std::nullopt, QStringLiteral("no X display to open a window on: DISPLAY is not set")};
        if (chosen.startsWith("wayland") && !environment.hasWaylandDisplay)
            return {std::nullopt, QStringLiteral("no Wayland display to open a window on: WAYLAND_DISPLAY is not set")};
        return {};
    }
    if (environment.hasX11Display)
        return {QByteArrayLiteral("xcb"), {}};
    if (environment.hasWaylandDisplay)
        return {std::nullopt,
                QStringLiteral("this Wayland session offers no XWayland (DISPLAY is not set): Voxtide runs through "
                               "XWayland so that its floating captions can stay above other windows; start "
                               "XWayland, or set QT_QPA_PLATFORM=wayland (with Qt's Wayland plugin) to run "
                               "without that")};
    return {std::nullopt, QStringLiteral("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set")};
}

} // namespace DisplayPlatform
