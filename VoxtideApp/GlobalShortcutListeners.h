#pragma once

#include "DisplayPlatform.h"
#include "settings/GlobalKeyListener.h"

#include <memory>

// Which listener hears the global shortcuts follows the session: an X11 session grabs
// them from the X server; a Wayland one (the app's windows go through XWayland there)
// binds them through the desktop portal where it offers global shortcuts, and otherwise
// hears them only in X windows, its own.
namespace GlobalShortcutListeners {

[[nodiscard]] std::unique_ptr<GlobalKeyListener> make(const DisplayPlatform::Environment &environment);
// Where the shortcuts would work, without installing anything.
[[nodiscard]] ShortcutScope expectedScope(const DisplayPlatform::Environment &environment);

} // namespace GlobalShortcutListeners
