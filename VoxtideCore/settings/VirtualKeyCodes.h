#pragma once

#include "settings/KeyCombination.h"

#include <QtGlobal>
#include <optional>

// The one table between the stored tables' virtual key codes (key positions) and the X
// server's key codes, which are the kernel's key positions plus 8 on every X server Qt
// runs on. Both name positions, not characters, so the table holds on every layout.
namespace VirtualKeyCodes {

// None for a virtual code without an X key (a key the PC keyboard lacks).
[[nodiscard]] std::optional<quint8> xKeyCode(quint16 virtualKeyCode);
// None for an X key that no stored table can name.
[[nodiscard]] std::optional<quint16> virtualKeyCode(quint8 xKeyCode);

// X's core modifier masks and ours: Command is Control here, Control is the logo key
// (Mod4), Option is Alt (Mod1). The lock masks (Caps Lock, Num Lock) name no modifier.
[[nodiscard]] quint16 xModifiers(KeyCombination::ModifierFlags flags);
[[nodiscard]] KeyCombination::ModifierFlags flagsOfXState(quint16 state);

// The four modifiers of a shortcut; other bits of a key event (Caps Lock, Fn, the
// numeric pad) never take part in a match.
inline constexpr KeyCombination::ModifierFlags shortcutMask{0x1E0000};

} // namespace VirtualKeyCodes
