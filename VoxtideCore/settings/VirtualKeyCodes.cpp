/*
 * Translates key codes and modifiers between the app's virtual codes and X's. One list of pairs is
 * turned at compile time into two lookup arrays, one per direction, so the key conversions undo
 * each other as long as no number appears twice on either side. Modifiers share one mask table in
 * both directions.
 */
#include "settings/VirtualKeyCodes.h"

#include <array>
#include <utility>

namespace {

// Virtual key code to the kernel's key code (linux/input-event-codes.h) of the same
// position on a PC keyboard.
constexpr std::pair<quint16, quint8> positions[] = {
    // Letters
    {0, 30}, {1, 31}, {2, 32}, {3, 33}, {4, 35}, {5, 34}, {6, 44}, {7, 45}, {8, 46}, {9, 47},
    {11, 48}, {12, 16}, {13, 17}, {14, 18}, {15, 19}, {16, 21}, {17, 20}, {31, 24}, {32, 22},
    {34, 23}, {35, 25}, {37, 38}, {38, 36}, {40, 37}, {45, 49}, {46, 50},
    // Digits
    {18, 2}, {19, 3}, {20, 4}, {21, 5}, {23, 6}, {22, 7}, {26, 8}, {28, 9}, {25, 10}, {29, 11},
    // Punctuation
    {24, 13}, {27, 12}, {30, 27}, {33, 26}, {39, 40}, {41, 39}, {42, 43}, {43, 51}, {44, 53},
    {47, 52}, {50, 41}, {10, 86},
    // Keys with a name of their own
    {36, 28}, {48, 15}, {49, 57}, {51, 14}, {53, 1}, {76, 96}, {114, 110}, {115, 102},
    {116, 104}, {117, 111}, {119, 107}, {121, 109}, {123, 105}, {124, 106}, {125, 108},
    {126, 103},
    // Function keys
    {122, 59}, {120, 60}, {99, 61}, {118, 62}, {96, 63}, {97, 64}, {98, 65}, {100, 66},
    {101, 67}, {109, 68}, {103, 87}, {111, 88}, {105, 183}, {107, 184}, {113, 185},
    {106, 186}, {64, 187}, {79, 188}, {80, 189}, {90, 190},
};

// X key codes on Linux lie 8 above the kernel's: the pair {0, 30} gives X key code 38.
constexpr quint8 xOffset = 8;

constexpr auto byVirtual = [] {
    // Indexed by virtual code, so every code in the list must be below 128; a larger one would
    // fail to compile here.
    std::array<quint8, 128> table{}; // 0: none (no X key code is 0)
    for (const auto &[code, position] : positions)
        table[code] = quint8(position + xOffset);
    return table;
}();

constexpr auto byX = [] {
    std::array<int, 256> table{};
    // -1 marks an unused slot because 0 is a real virtual code, the one of {0, 30}.
    table.fill(-1);
    for (const auto &[code, position] : positions)
        table[position + xOffset] = code;
    return table;
}();

using Flags = KeyCombination::ModifierFlags;

// X's core masks (X.h).
constexpr quint16 shiftMask = 1 << 0;
constexpr quint16 controlMask = 1 << 2;
constexpr quint16 mod1Mask = 1 << 3;
constexpr quint16 mod4Mask = 1 << 6;

// Command maps to X's Control and control to Mod4, so a shortcut stored with command is pressed
// with Ctrl.
constexpr std::pair<Flags, quint16> masks[] = {
    {Flags::shift, shiftMask},
    {Flags::command, controlMask},
    {Flags::option, mod1Mask},
    {Flags::control, mod4Mask},
};

} // namespace

namespace VirtualKeyCodes {

std::optional<quint8> xKeyCode(quint16 virtualKeyCode)
{
    if (virtualKeyCode >= byVirtual.size() || byVirtual[virtualKeyCode] == 0)
        return std::nullopt;
    return byVirtual[virtualKeyCode];
}

std::optional<quint16> virtualKeyCode(quint8 xKeyCode)
{
    if (byX[xKeyCode] < 0)
        return std::nullopt;
    return quint16(byX[xKeyCode]);
}

quint16 xModifiers(Flags flags)
{
    quint16 state = 0;
    for (const auto &[flag, mask] : masks) {
        if (flags.contains(flag))
            state |= mask;
    }
    return state;
}

// Bits without a row, such as Caps Lock, are ignored: state 7 (shift 1, lock 2, control 4) gives
// shift and command.
Flags flagsOfXState(quint16 state)
{
    Flags flags;
    for (const auto &[flag, mask] : masks) {
        if (state & mask)
            flags.insert(flag);
    }
    return flags;
}

} // namespace VirtualKeyCodes
