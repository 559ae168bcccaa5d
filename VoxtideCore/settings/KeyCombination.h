#pragma once

#include <QHashFunctions>
#include <QString>
#include <Qt>
#include <QtGlobal>
#include <optional>

class JsonWriter;
class QJsonValue;

// One global shortcut: a physical key and the modifier keys held with it.
//
// Key codes and modifier bits are those of the stored shortcut tables (virtual key
// positions and the keyboard-event modifier bits of the format's origin), so tables
// written elsewhere read unchanged; the X11 shortcut code maps onto them through one
// table.
struct KeyCombination
{
    // A set of modifier keys over an unsigned raw value. Every bit of the raw value is
    // kept, even bits that name no member: which bits a recorded combination may hold
    // is decided where it is recorded.
    struct ModifierFlags
    {
        quint64 rawValue = 0;

        constexpr ModifierFlags() = default;
        constexpr explicit ModifierFlags(quint64 raw)
            : rawValue(raw)
        {
        }

        static const ModifierFlags shift;
        static const ModifierFlags control;
        static const ModifierFlags option;
        static const ModifierFlags command;

        [[nodiscard]] constexpr bool isEmpty() const { return rawValue == 0; }
        [[nodiscard]] constexpr bool contains(ModifierFlags other) const
        {
            return (rawValue & other.rawValue) == other.rawValue;
        }
        constexpr void insert(ModifierFlags other) { rawValue |= other.rawValue; }
        constexpr void remove(ModifierFlags other) { rawValue &= ~other.rawValue; }

        friend constexpr ModifierFlags operator|(ModifierFlags a, ModifierFlags b)
        {
            return ModifierFlags(a.rawValue | b.rawValue);
        }
        friend constexpr ModifierFlags operator&(ModifierFlags a, ModifierFlags b)
        {
            return ModifierFlags(a.rawValue & b.rawValue);
        }
        friend constexpr bool operator==(ModifierFlags, ModifierFlags) = default;
    };

    quint16 keyCode = 0;
    ModifierFlags modifiers;

    friend constexpr bool operator==(const KeyCombination &, const KeyCombination &) = default;

    // The combination as shown to the user, in the desktop's own words: the held
    // modifiers and the key name joined by "+", as Qt's native key sequence text
    // writes them ("Ctrl+Shift+K", "Ctrl+F5", "Space").
    [[nodiscard]] QString displayString() const;

    // {"keyCode":40,"modifiers":1048576}; both members are required, others are ignored.
    void write(JsonWriter &writer) const;
    // Throws DecodingError for a missing member or a number out of range.
    [[nodiscard]] static KeyCombination fromJson(const QJsonValue &json);
};

// Bits of the keyboard-event modifier flags. Command is the primary shortcut
// modifier and stands for Ctrl here; Control is the other one and stands for Meta,
// as Qt itself pairs them on the platform these tables come from.
inline constexpr KeyCombination::ModifierFlags KeyCombination::ModifierFlags::shift{0x20000};
inline constexpr KeyCombination::ModifierFlags KeyCombination::ModifierFlags::control{0x40000};
inline constexpr KeyCombination::ModifierFlags KeyCombination::ModifierFlags::option{0x80000};
inline constexpr KeyCombination::ModifierFlags KeyCombination::ModifierFlags::command{0x100000};

[[nodiscard]] inline size_t qHash(const KeyCombination &combination, size_t seed = 0)
{
    return qHashMulti(seed, combination.keyCode, combination.modifiers.rawValue);
}

// The Qt key at a virtual key code, for the 83 keys a shortcut can name by table;
// none for any other code.
[[nodiscard]] std::optional<Qt::Key> keyForKeyCode(quint16 keyCode);

// The name of the key at a virtual key code, as Qt's native key sequence text names
// that key ("A", "F5", "PgUp"), or "Key " and the code for a key the table does not
// know ("Key 110").
[[nodiscard]] QString keyName(quint16 keyCode);
