#include "GlobalShortcutListeners.h"

#include "settings/PortalGlobalKeyListener.h"
#include "settings/X11GlobalKeyListener.h"

namespace GlobalShortcutListeners {

namespace {

// The user's own platform choice of a native Wayland client, or a Wayland session.
bool isWaylandSession(const DisplayPlatform::Environment &environment)
{
    return environment.hasWaylandDisplay || environment.chosenPlatform.startsWith("wayland");
}

// Asked once per run, when first needed.
bool portalOffersShortcuts()
{
    static const bool offered = PortalGlobalKeyListener::isOffered();
    return offered;
}

} // namespace

std::unique_ptr<GlobalKeyListener> make(const DisplayPlatform::Environment &environment)
{
    if (!isWaylandSession(environment))
        return std::make_unique<X11GlobalKeyListener>(ShortcutScope::everywhere);
    auto ownWindows = std::make_unique<X11GlobalKeyListener>(ShortcutScope::frontmostOnly);
    if (portalOffersShortcuts())
        return std::make_unique<PortalGlobalKeyListener>(std::move(ownWindows));
    return ownWindows;
}

ShortcutScope expectedScope(const DisplayPlatform::Environment &environment)
{
    if (!isWaylandSession(environment) || portalOffersShortcuts())
        return ShortcutScope::everywhere;
    return ShortcutScope::frontmostOnly;
}

} // namespace GlobalShortcutListeners
