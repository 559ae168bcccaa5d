/*
 * Turns a stored key code and its modifier bits into a Qt key, a text for the user and JSON, and
 * reads that JSON back. One table, built at compile time, links codes to Qt keys: keyForKeyCode
 * looks a code up, keyName turns the key found into a word or a character, and displayString puts
 * the held modifiers in front of that name. The JSON side works on the raw numbers and never
 * consults the table, so a key code without an entry can still be written and read.
 */
#include "settings/KeyCombination.h"

#include "foundation/JsonCoding.h"
#include "foundation/JsonWriter.h"

#include <array>
#include <utility>

namespace {

using Flags = KeyCombination::ModifierFlags;

// Virtual key codes are key positions; every code the table names is below 128.
constexpr auto keyTable = [] {
    // Indexed by key code: keys[40] is Qt::Key_K, while a code the list skips, such as 10, keeps
    // the 0 it starts with.
    std::array<int, 128> keys{}; // 0: no entry (no key of the table is Qt::Key 0)
    const std::pair<quint16, Qt::Key> entries[] = {
        // Letters
        {0, Qt::Key_A}, {1, Qt::Key_S}, {2, Qt::Key_D}, {3, Qt::Key_F}, {4, Qt::Key_H}, {5, Qt::Key_G},
        {6, Qt::Key_Z}, {7, Qt::Key_X}, {8, Qt::Key_C}, {9, Qt::Key_V}, {11, Qt::Key_B}, {12, Qt::Key_Q},
        {13, Qt::Key_W}, {14, Qt::Key_E}, {15, Qt::Key_R}, {16, Qt::Key_Y}, {17, Qt::Key_T}, {31, Qt::Key_O},
        {32, Qt::Key_U}, {34, Qt::Key_I}, {35, Qt::Key_P}, {37, Qt::Key_L}, {38, Qt::Key_J}, {40, Qt::Key_K},
        {45, Qt::Key_N}, {46, Qt::Key_M},
        // Digits
        {18, Qt::Key_1}, {19, Qt::Key_2}, {20, Qt::Key_3}, {21, Qt::Key_4}, {23, Qt::Key_5}, {22, Qt::Key_6},
        {26, Qt::Key_7}, {28, Qt::Key_8}, {25, Qt::Key_9}, {29, Qt::Key_0},
        // Punctuation
        {24, Qt::Key_Equal}, {27, Qt::Key_Minus}, {30, Qt::Key_BracketRight}, {33, Qt::Key_BracketLeft},
        {39, Qt::Key_Apostrophe}, {41, Qt::Key_Semicolon}, {42, Qt::Key_Backslash}, {43, Qt::Key_Comma},
        {44, Qt::Key_Slash}, {47, Qt::Key_Period}, {50, Qt::Key_QuoteLeft},
        // Keys with a name of their own
        {36, Qt::Key_Return}, {48, Qt::Key_Tab}, {51, Qt::Key_Backspace}, {53, Qt::Key_Escape},
        {76, Qt::Key_Enter}, {115, Qt::Key_Home}, {116, Qt::Key_PageUp}, {117, Qt::Key_Delete},
        {119, Qt::Key_End}, {121, Qt::Key_PageDown}, {123, Qt::Key_Left}, {124, Qt::Key_Right},
        {125, Qt::Key_Down}, {126, Qt::Key_Up}, {49, Qt::Key_Space}, {114, Qt::Key_Help},
        // Function keys
        {122, Qt::Key_F1}, {120, Qt::Key_F2}, {99, Qt::Key_F3}, {118, Qt::Key_F4}, {96, Qt::Key_F5},
        {97, Qt::Key_F6}, {98, Qt::Key_F7}, {100, Qt::Key_F8}, {101, Qt::Key_F9}, {109, Qt::Key_F10},
        {103, Qt::Key_F11}, {111, Qt::Key_F12}, {105, Qt::Key_F13}, {107, Qt::Key_F14}, {113, Qt::Key_F15},
        {106, Qt::Key_F16}, {64, Qt::Key_F17}, {79, Qt::Key_F18}, {80, Qt::Key_F19}, {90, Qt::Key_F20},
    };
    // This runs at compile time, so a listed code of 128 or more would index outside the array and
    // stop the build. A code listed twice gives no error: the later row wins.
    for (const auto &[code, key] : entries)
        keys[code] = key;
    return keys;
}();

// Qt's own English names (QKeySequence::NativeText) of the keys that have a word.
QString specialKeyName(Qt::Key key)
{
    // These keys must be caught before the last line of the function. Except for Space, their Qt
    // values need more than the 16 bits that the cast there keeps, and Space would come out as a
    // blank.
    switch (key) {
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_PageUp:
        return QStringLiteral("PgUp");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_PageDown:
        return QStringLiteral("PgDown");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Help:
        return QStringLiteral("Help");
    default:
        break;
    }
    // Relies on Qt numbering its function keys without gaps: Key_F5 - Key_F1 + 1 is 5, which gives
    // "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Letters, digits and punctuation: Qt's key value is the character's own code.
    return QString(QChar(char16_t(key)));
}

} // namespace

std::optional<Qt::Key> keyForKeyCode(quint16 keyCode)
{
    // The size test has to come first, as it guards the index: 200 stops there, while 10 is within
    // the array and is turned down for its 0 entry.
    if (keyCode >= keyTable.size() || keyTable[keyCode] == 0)
        return std::nullopt;
    return Qt::Key(keyTable[keyCode]);
}

QString keyName(quint16 keyCode)
{
    if (const auto key = keyForKeyCode(keyCode))
        return specialKeyName(*key);
    return QStringLiteral("Key %1").arg(keyCode);
}

QString KeyCombination::displayString() const
{
    // Qt's order for native text; bits that name no modifier add nothing.
    static const std::pair<Flags, QLatin1StringView> names[] = {
        {Flags::control, QLatin1StringView("Meta+")},
        {Flags::command, QLatin1StringView("Ctrl+")},
        {Flags::option, QLatin1StringView("Alt+")},
        {Flags::shift, QLatin1StringView("Shift+")},
    };
    QString text;
    // The order of the table decides the text. Raw modifiers 0x120000 hold the command and shift
    // bits, so with key code 40 the loop adds "Ctrl+", then "Shift+", and the result is
    // "Ctrl+Shift+K".
    for (const auto &[flag, name] : names) {
        if (modifiers.contains(flag))
            text += name;
    }
    return text + keyName(keyCode);
}

void KeyCombination::write(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("keyCode"));
    writer.integer(keyCode);
    writer.key(QLatin1StringView("modifiers"));
    // Written as its exact decimal digits: an unsigned raw value may not fit qint64.
    writer.raw(QByteArray::number(modifiers.rawValue));
    writer.endObject();
}

KeyCombination KeyCombination::fromJson(const QJsonValue &json)
{
    const QJsonObject object = Json::requireObject(json, "key combination");
    const qint64 keyCode = Json::integer(object, QLatin1StringView("keyCode"));
    // Checked before the cast below, which would wrap silently: 65536 would become 0, the code of
    // the A key.
    if (keyCode < 0 || keyCode > 0xFFFF)
        throw DecodingError("keyCode is out of range");
    const qint64 modifiers = Json::integer(object, QLatin1StringView("modifiers"));
    // Only the sign needs a check, since every other qint64 value fits quint64. Unchecked, -1
    // would turn into a value with all bits set and so hold every modifier at once.
    if (modifiers < 0)
        throw DecodingError("modifiers is out of range");
    // Modifier bits without a name and key codes without a table entry are let through on purpose:
    // displayString passes over the former and shows the latter by number.
    return KeyCombination{quint16(keyCode), ModifierFlags(quint64(modifiers))};
}
