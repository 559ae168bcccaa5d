/*
 * Sorts one key press into record, clear, cancel or refuse by tests whose order matters, and keeps
 * no state between presses.
 */
#include "settings/KeyRecorderInput.h"

#include "settings/VirtualKeyCodes.h"

#include <algorithm>
#include <array>

namespace {

using Flags = KeyCombination::ModifierFlags;

constexpr quint16 escape = 53;
constexpr quint16 backspace = 51;
constexpr quint16 forwardDelete = 117;
constexpr std::array<quint16, 20> functionKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                               103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

bool isFunctionKey(quint16 keyCode)
{
    return std::ranges::find(functionKeys, keyCode) != functionKeys.end();
}

} // namespace

KeyRecorderInput KeyRecorderInput::classify(quint16 keyCode, Flags modifiers)
{
    // Other bits must go first: one left in held would stop a bare Escape from cancelling.
    const Flags held = modifiers & VirtualKeyCodes::shortcutMask;
    const Flags shortcutModifiers = Flags::control | Flags::option | Flags::command;
    if (!(held & shortcutModifiers).isEmpty())
        return {Kind::record, KeyCombination{keyCode, held}};
    // Shift counts as held, so Shift+Escape passes by here and ends up refused.
    if (held.isEmpty() && keyCode == escape)
        return {Kind::cancel, std::nullopt};
    if (held.isEmpty() && (keyCode == backspace || keyCode == forwardDelete))
        return {Kind::clear, std::nullopt};
    // By now held is empty or Shift alone.
    if (isFunctionKey(keyCode))
        return {Kind::record, KeyCombination{keyCode, held}};
    return {Kind::refuse, std::nullopt};
}
