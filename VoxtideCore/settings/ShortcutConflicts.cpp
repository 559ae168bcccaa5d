/*
 * Tests a key combination against two fixed reservation tables and then against the shortcuts
 * bound to the other actions, stopping at the first hit. conflictMessage hands each table to
 * anyMatches, which asks matches about one entry at a time; an entry named by character goes on to
 * keyCharacter for the current layout. Nothing is cached here between calls, so a changed layout
 * counts from the next call.
 */
#include "settings/ShortcutConflicts.h"

#include "foundation/RawEnum.h"

#include <variant>

namespace {

using Flags = KeyCombination::ModifierFlags;

struct Reservation
{
    // The literal's type picks the alternative: 'r' is stored as a char, while a position needs
    // the quint16 cast, as in quint16(125). Characters must be lower case, since matches compares
    // them with lower-cased text.
    std::variant<char, quint16> key; // a character the key types, or a key position
    Flags modifiers;
};

constexpr Flags command = Flags::command;
constexpr Flags shiftCommand = Flags::shift | Flags::command;
constexpr Flags optionCommand = Flags::option | Flags::command;

// The key equivalents of the app's own menus.
const Reservation appMenuReservations[] = {
    {'r', command},          {'p', shiftCommand},     {'f', optionCommand},    {'n', command},
    {'f', command},          {'i', optionCommand},    {quint16(125), command}, {'1', command},
    {'2', command},          {'3', command},          {',', command},          {'z', command},
    {'z', shiftCommand},     {'x', command},          {'c', command},          {'v', command},
    {'a', command},          {quint16(123), command}, {quint16(124), command}, {quint16(126), command},
};

// What the desktop keeps for itself: quit, close, hide, minimise, the window switcher,
// the input method switcher, and the lock screen.
const Reservation systemReservations[] = {
    {'q', command},          {'w', command},          {'h', command},
    {'m', command},          {quint16(48), command},  {quint16(49), command},
    {'q', Flags::control | Flags::command},
};

std::optional<QString> keyCharacter(quint16 keyCode, const ShortcutConflicts::LayoutCharacter &layoutCharacter)
{
    if (layoutCharacter) {
        if (std::optional<QString> character = layoutCharacter(keyCode); character && !character->isEmpty())
            return character->toLower();
    }
    // Reached when no layout function is set, or when it gives nothing or an empty string. Longer
    // names are refused, as they cannot equal a one-character reservation.
    const QString name = keyName(keyCode);
    if (name.size() == 1 && name.at(0).unicode() < 128)
        return name.toLower();
    return std::nullopt;
}

bool matches(const Reservation &reservation, quint16 keyCode, Flags modifiers,
             const ShortcutConflicts::LayoutCharacter &layoutCharacter)
{
    // Comes first so that the layout is consulted only for entries whose modifiers fit. Being an
    // exact test, it is why 'z' is listed under both command and shiftCommand.
    if (reservation.modifiers != modifiers)
        return false;
    if (const auto *code = std::get_if<quint16>(&reservation.key))
        return *code == keyCode;
    const std::optional<QString> character = keyCharacter(keyCode, layoutCharacter);
    return character && *character == QString(QChar::fromLatin1(std::get<char>(reservation.key)));
}

template <size_t N>
bool anyMatches(const Reservation (&reservations)[N], quint16 keyCode, Flags modifiers,
                const ShortcutConflicts::LayoutCharacter &layoutCharacter)
{
    for (const Reservation &reservation : reservations) {
        if (matches(reservation, keyCode, modifiers, layoutCharacter))
            return true;
    }
    return false;
}

} // namespace

namespace ShortcutConflicts {

std::optional<QString> conflictMessage(quint16 keyCode, Flags modifiers, std::optional<ShortcutAction> action,
                                       const ShortcutTable &shortcuts, const LayoutCharacter &layoutCharacter)
{
    if (anyMatches(appMenuReservations, keyCode, modifiers, layoutCharacter))
        return QStringLiteral("Used by Voxtide's menus");
    if (anyMatches(systemReservations, keyCode, modifiers, layoutCharacter))
        return QStringLiteral("Reserved by the desktop");
    for (const ShortcutAction other : allCases<ShortcutAction>()) {
        // An empty `action` equals no enumerator, so nothing is skipped then.
        if (other == action)
            continue;
        const auto bound = shortcuts.constFind(other);
        if (bound != shortcuts.cend() && *bound == KeyCombination{keyCode, modifiers})
            return QStringLiteral("Already used by %1").arg(title(other));
    }
    return std::nullopt;
}

} // namespace ShortcutConflicts
