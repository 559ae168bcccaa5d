#pragma once

// Keys and modifiers of the shortcut tests, by the stored tables' virtual key codes.

#include "settings/KeyCombination.h"

namespace ShortcutTestKeys {

using Flags = KeyCombination::ModifierFlags;

inline constexpr Flags none{};
inline constexpr Flags shift = Flags::shift;
inline constexpr Flags ctrl = Flags::command; // Command is Ctrl on this desktop
inline constexpr Flags meta = Flags::control;
inline constexpr Flags alt = Flags::option;
inline constexpr Flags capsLock{0x10000};
inline constexpr Flags function{0x800000};

inline constexpr quint16 keyA = 0, keyQ = 12, keyR = 15, key1 = 18, keyK = 40, keyComma = 43, keyC = 8;
inline constexpr quint16 escape = 53, backspace = 51, forwardDelete = 117, tab = 48, space = 49;
inline constexpr quint16 f5 = 96, f20 = 90, down = 125;

} // namespace ShortcutTestKeys
