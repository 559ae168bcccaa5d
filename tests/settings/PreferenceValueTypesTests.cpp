/*
 * Checks how preference values turn into text or JSON and back: the raw strings of the
 * enumerations, the modifier bit set, the key combination with its display text, and the table
 * from actions to combinations. The layers build on one another, as a table's JSON holds one
 * combination per bound action, and a combination holds a key code and the raw number of its
 * modifiers. Decoding is strict, so malformed input must end in a DecodingError and not in a
 * partial value.
 */
#include "foundation/JsonCoding.h"
#include "settings/AppearanceChoice.h"
#include "settings/CaptionDisplayMode.h"
#include "settings/CaptionTextSize.h"
#include "settings/KeyCombination.h"
#include "settings/ShortcutTable.h"
#include "SettingsTestSupport.h"

#include <QKeySequence>
#include <gtest/gtest.h>

namespace {

using Flags = KeyCombination::ModifierFlags;

// The list follows allCases, so adding, renaming or reordering a case changes what the test below
// compares.
template <typename E>
QStringList rawValues()
{
    QStringList out;
    for (const E e : allCases<E>())
        out << rawValue(e);
    return out;
}

TEST(PreferenceEnumerations, RawValuesAreTheCaseNamesInDeclarationOrder)
{
    EXPECT_EQ(rawValues<AppearanceChoice>(), (QStringList{"system", "light", "dark"}));
    EXPECT_EQ(rawValues<CaptionTextSize>(), (QStringList{"s", "m", "l", "xl"}));
    EXPECT_EQ(rawValues<CaptionDisplayMode>(), (QStringList{"translationOnly", "sourceAndTranslation"}));
    EXPECT_EQ(rawValues<ShortcutAction>(), (QStringList{"toggleCaptionsPanel", "toggleRecording", "togglePause"}));
}

TEST(PreferenceEnumerations, RawTextMatchesExactlyAndCaseSensitively)
{
    EXPECT_EQ(fromRawValue<AppearanceChoice>(u"dark"), AppearanceChoice::dark);
    EXPECT_EQ(fromRawValue<CaptionTextSize>(u"xl"), CaptionTextSize::xl);
    EXPECT_EQ(fromRawValue<AppearanceChoice>(u"Dark"), std::nullopt);
    EXPECT_EQ(fromRawValue<CaptionTextSize>(u"XL"), std::nullopt);
    EXPECT_EQ(fromRawValue<CaptionTextSize>(u""), std::nullopt);
    EXPECT_EQ(fromRawValue<CaptionDisplayMode>(u"translationonly"), std::nullopt);
    // The trailing space is enough to miss, since the lookup does not trim its input.
    EXPECT_EQ(fromRawValue<ShortcutAction>(u"togglePause "), std::nullopt);
}

TEST(PreferenceEnumerations, ExtraMembers)
{
    EXPECT_EQ(colorScheme(AppearanceChoice::system), std::nullopt);
    EXPECT_EQ(colorScheme(AppearanceChoice::light), Appearance::light);
    EXPECT_EQ(colorScheme(AppearanceChoice::dark), Appearance::dark);

    EXPECT_EQ(scale(CaptionTextSize::s), 0.85);
    EXPECT_EQ(scale(CaptionTextSize::m), 1.0);
    EXPECT_EQ(scale(CaptionTextSize::l), 1.2);
    EXPECT_EQ(scale(CaptionTextSize::xl), 1.45);

    EXPECT_EQ(title(ShortcutAction::toggleCaptionsPanel), QStringLiteral("Show or hide floating captions"));
    EXPECT_EQ(title(ShortcutAction::toggleRecording), QStringLiteral("Start or stop recording"));
    EXPECT_EQ(title(ShortcutAction::togglePause), QStringLiteral("Pause or resume"));
}

TEST(ModifierFlags, SetOperationsKeepEveryBit)
{
    Flags flags = Flags::command | Flags::shift;
    EXPECT_TRUE(flags.contains(Flags::command));
    EXPECT_TRUE(flags.contains(Flags::command | Flags::shift));
    EXPECT_FALSE(flags.contains(Flags::command | Flags::option));
    EXPECT_EQ((flags & Flags::shift), Flags::shift);

    // Bit 40 does not fit in 32 bits, so this also checks that insert and remove work on the full
    // width of the raw value.
    flags.insert(Flags(0x1ULL << 40)); // a bit that names no modifier stays
    flags.remove(Flags::shift);
    EXPECT_EQ(flags.rawValue, 0x100000ULL | (0x1ULL << 40));
    // The argument is the set itself, so the result must be right even when both sides are the
    // same object.
    flags.remove(flags);
    EXPECT_TRUE(flags.isEmpty());

    EXPECT_EQ(Flags::shift.rawValue, 0x20000U);
    EXPECT_EQ(Flags::control.rawValue, 0x40000U);
    EXPECT_EQ(Flags::option.rawValue, 0x80000U);
    EXPECT_EQ(Flags::command.rawValue, 0x100000U);
}

TEST(KeyCombination, EqualityTakesTheWholeRawValueButTheTextShowsOnlyModifiers)
{
    const KeyCombination plain{40, Flags::command};
    // 0x100 is none of the four modifier bits, so it makes the values unequal without adding
    // anything to the text.
    const KeyCombination withStrayBit{40, Flags::command | Flags(0x100)};
    EXPECT_NE(plain, withStrayBit);
    EXPECT_EQ(plain.displayString(), withStrayBit.displayString());
    EXPECT_EQ(plain, (KeyCombination{40, Flags::command}));
    // Equal combinations must hash alike under the same seed, or a hash container could miss a
    // stored key.
    EXPECT_EQ(qHash(plain, 7), qHash(KeyCombination{40, Flags::command}, 7));
    EXPECT_NE(plain, (KeyCombination{41, Flags::command}));
}

TEST(KeyCombination, DisplayStringUsesTheDesktopsKeyNames)
{
    // Control shows as Meta and command as Ctrl, in the fixed order Meta, Ctrl, Alt, Shift. A code
    // without a named key falls back to its number, so 110 with command gives "Ctrl+Key 110".
    const struct
    {
        quint16 keyCode;
        Flags modifiers;
        const char *expected;
    } cases[] = {
        {49, Flags(), "Space"},
        {0, Flags::control | Flags::option | Flags::shift | Flags::command, "Meta+Ctrl+Alt+Shift+A"},
        {40, Flags::control | Flags::shift, "Meta+Shift+K"},
        {96, Flags::command, "Ctrl+F5"},
        {15, Flags::command, "Ctrl+R"},
        {58, Flags::option, "Alt+Key 58"},
        {110, Flags::command, "Ctrl+Key 110"},
        {10, Flags(), "Key 10"},
        {52, Flags(), "Key 52"},
        {65535, Flags(), "Key 65535"},
        {36, Flags(), "Return"},
        {116, Flags::shift, "Shift+PgUp"},
        {39, Flags(), "'"},
        {42, Flags(), "\\"},
        {50, Flags(), "`"},
        {90, Flags(), "F20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ((KeyCombination{c.keyCode, c.modifiers}).displayString(), QString::fromUtf8(c.expected));
    }
}

// The text must be what Qt shows for the same shortcut in menus and key sequence
// editors, for every key of the table and every modifier.
TEST(KeyCombination, DisplayStringAgreesWithQtsNativeTextForEveryKey)
{
    // Bit i of the mask below picks pair i for both sides: mask 5 has bits 0 and 2 set, which is
    // control with option here and Meta with Alt for Qt.
    const std::pair<Flags, Qt::KeyboardModifier> modifiers[] = {
        {Flags::control, Qt::MetaModifier},
        {Flags::command, Qt::ControlModifier},
        {Flags::option, Qt::AltModifier},
        {Flags::shift, Qt::ShiftModifier},
    };
    int keys = 0;
    // The counter is an int because a quint16 would wrap from 65535 to 0 and the loop would never
    // end.
    for (int code = 0; code <= 0xFFFF; ++code) {
        const auto key = keyForKeyCode(quint16(code));
        if (!key)
            continue;
        ++keys;
        for (unsigned mask = 0; mask < 16; ++mask) {
            Flags flags;
            Qt::KeyboardModifiers qtModifiers;
            for (unsigned i = 0; i < 4; ++i) {
                if (mask & (1U << i)) {
                    flags.insert(modifiers[i].first);
                    qtModifiers |= modifiers[i].second;
                }
            }
            const QString expected = QKeySequence(QKeyCombination(qtModifiers, *key)).toString(QKeySequence::NativeText);
            ASSERT_EQ((KeyCombination{quint16(code), flags}).displayString(), expected) << "key code " << code;
        }
    }
    // The count also rules out an empty pass, in which every code was skipped and nothing was
    // compared.
    EXPECT_EQ(keys, 83); // the table's size: one entry per named key
}

TEST(KeyCombination, JsonNeedsBothMembersInRange)
{
    // An expected nullopt means that decoding has to throw. Key code 65535 is accepted but 65536
    // and -1 are not; 40.0 passes as a whole number while 40.5 fails; an unknown member such as
    // label is ignored.
    const struct
    {
        const char *json;
        std::optional<KeyCombination> expected;
    } cases[] = {
        {R"({"keyCode":40,"modifiers":1048576})", KeyCombination{40, Flags::command}},
        {R"({"modifiers":0,"keyCode":65535,"label":"x"})", KeyCombination{65535, Flags()}},
        {R"({"keyCode":40.0,"modifiers":131072})", KeyCombination{40, Flags::shift}},
        {R"({"keyCode":40})", std::nullopt},
        {R"({"modifiers":1048576})", std::nullopt},
        {R"({"keyCode":65536,"modifiers":0})", std::nullopt},
        {R"({"keyCode":-1,"modifiers":0})", std::nullopt},
        {R"({"keyCode":40,"modifiers":-1})", std::nullopt},
        {R"({"keyCode":40.5,"modifiers":0})", std::nullopt},
        {R"({"keyCode":"40","modifiers":0})", std::nullopt},
        {R"({"keyCode":40,"modifiers":null})", std::nullopt},
        {R"([40,0])", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        try {
            const KeyCombination decoded = KeyCombination::fromJson(Json::parse(c.json));
            // Getting here means nothing was thrown, so a case that expects an error fails on this
            // line, before the empty optional would be dereferenced.
            ASSERT_TRUE(c.expected.has_value());
            EXPECT_EQ(decoded, *c.expected);
        } catch (const DecodingError &) {
            EXPECT_FALSE(c.expected.has_value());
        }
    }
}

TEST(ShortcutTableCoding, WritesOnlyBoundActionsInActionOrder)
{
    // 1048576 is 0x100000, the command bit; the two actions without a combination leave no member
    // behind.
    EXPECT_EQ(ShortcutTableCoding::encode({{ShortcutAction::togglePause, KeyCombination{96, Flags::command}}}),
              QByteArray(R"({"togglePause":{"keyCode":96,"modifiers":1048576}})"));
    EXPECT_EQ(ShortcutTableCoding::encode({}), QByteArray("{}"));

    // togglePause is listed first, yet toggleCaptionsPanel must open the JSON. Its modifiers add
    // up to 1099512676352, which is beyond 32 bits and has to come back intact.
    const ShortcutTable full = {
        {ShortcutAction::togglePause, KeyCombination{35, Flags::control | Flags::option}},
        {ShortcutAction::toggleCaptionsPanel, KeyCombination{8, Flags::command | Flags(0x1ULL << 40)}},
        {ShortcutAction::toggleRecording, KeyCombination{65535, Flags()}},
    };
    const QByteArray json = ShortcutTableCoding::encode(full);
    EXPECT_TRUE(json.startsWith(R"({"toggleCaptionsPanel":)")) << json.constData();
    EXPECT_EQ(ShortcutTableCoding::decode(json), full);
}

TEST(ShortcutTableCoding, OneBadMemberFailsTheWholeTable)
{
    // In turn: a combination without its modifiers, an unknown action beside a valid one, an
    // action in the wrong case, an array as a combination, an array as the table, and text cut
    // short.
    for (const char *json : {
             R"({"toggleRecording":{"keyCode":15}})",
             R"({"togglePause":{"keyCode":96,"modifiers":0},"toggleEverything":{"keyCode":1,"modifiers":0}})",
             R"({"TogglePause":{"keyCode":96,"modifiers":0}})",
             R"({"togglePause":[96,0]})",
             R"([])",
             R"({"togglePause":)",
         }) {
        SCOPED_TRACE(json);
        EXPECT_THROW((void)ShortcutTableCoding::decode(json), DecodingError);
    }
}

} // namespace
