#pragma once

#include "settings/KeyCombination.h"

#include <optional>

// What one key press does to a shortcut field that is recording.
struct KeyRecorderInput
{
    enum class Kind {
        record, // the combination becomes the shortcut
        clear,  // the shortcut goes
        cancel, // the shortcut stays
        refuse, // the press is answered with a beep and the field keeps waiting
    };

    Kind kind = Kind::refuse;
    std::optional<KeyCombination> combination; // for record only

    friend bool operator==(const KeyRecorderInput &, const KeyRecorderInput &) = default;

    // A shortcut needs Control, Alt or Ctrl, so that it cannot swallow typing in other
    // applications; a function key alone or with Shift is the one exception. Without those
    // modifiers Escape cancels and Backspace or Delete clear; anything else is refused.
    // `modifiers` may hold any bits: only the four of a shortcut are looked at.
    [[nodiscard]] static KeyRecorderInput classify(quint16 keyCode, KeyCombination::ModifierFlags modifiers);
};
