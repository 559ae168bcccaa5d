#pragma once

#include <QString>

// Where the global shortcuts work, as the Shortcuts settings tell it.
enum class ShortcutScope {
    // Grabbed from the X server, or bound through the desktop's portal.
    everywhere,
    // The desktop's portal refused them: the user may allow them there.
    frontmostUntilAllowed,
    // A Wayland desktop without the portal's global shortcuts: only keys typed into an X
    // window (Voxtide's own) reach the app.
    frontmostOnly,
};

[[nodiscard]] QString text(ShortcutScope scope);
