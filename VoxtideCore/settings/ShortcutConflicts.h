#pragma once

#include "settings/ShortcutTable.h"

#include <QString>
#include <functional>
#include <optional>

// Whether a recorded combination is taken already: by the app's own menus, by the
// desktop, or by another action's shortcut. Keys the reservations name by character
// follow the keyboard layout, so Ctrl+Z stays reserved for whichever key types "z".
namespace ShortcutConflicts {

// The lower-case character a key types on the keyboard layout in force, or none.
using LayoutCharacter = std::function<std::optional<QString>(quint16 keyCode)>;

// The first reason that applies ("Used by Voxtide's menus", "Reserved by the desktop",
// "Already used by " and an action's title), or none when the combination is free.
// `action` is the action being edited, whose own shortcut is no conflict; none examines
// all three. Modifiers must match a reservation's exactly. The layout is asked afresh for
// each reservation; where it knows no character the key's own name, if it is one ASCII
// character, stands in.
[[nodiscard]] std::optional<QString> conflictMessage(quint16 keyCode, KeyCombination::ModifierFlags modifiers,
                                                     std::optional<ShortcutAction> action,
                                                     const ShortcutTable &shortcuts,
                                                     const LayoutCharacter &layoutCharacter);

} // namespace ShortcutConflicts
