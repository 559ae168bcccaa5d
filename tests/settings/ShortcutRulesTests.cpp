// The pure rules of the global shortcuts: what a key press does to a recording field,
// which combinations are taken, and the one table between stored and X key codes.

#include "settings/KeyRecorderInput.h"
#include "settings/PortalGlobalKeyListener.h"
#include "settings/ShortcutConflicts.h"
#include "settings/VirtualKeyCodes.h"
#include "ShortcutTestKeys.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace ShortcutTestKeys;
using Kind = KeyRecorderInput::Kind;

// Runs classify over single presses. A press is recorded when it has Ctrl, Alt or Meta, or is a
// function key; Shift alone does not lift a letter, Escape or Backspace out of refusal.
TEST(KeyRecorderClassification, EachPressIsRecordedClearedCancelledOrRefused)
{
    struct Case
    {
        const char *what;
        quint16 key;
        Flags modifiers;
        Kind kind;
        // The modifiers expected in the stored combination. They differ from the pressed ones
        // where lock bits are dropped: Ctrl with Caps Lock and Fn is recorded as Ctrl alone.
        Flags recorded; // for record
    };
    const Case cases[] = {
        {"Escape alone cancels", escape, none, Kind::cancel, {}},
        {"Ctrl+Escape is a shortcut", escape, ctrl, Kind::record, ctrl},
        {"Backspace alone clears", backspace, none, Kind::clear, {}},
        {"Delete alone clears", forwardDelete, none, Kind::clear, {}},
        {"Ctrl+Backspace is a shortcut", backspace, ctrl, Kind::record, ctrl},
        {"Meta+Shift+K is a shortcut", keyK, meta | shift, Kind::record, meta | shift},
        {"Alt+1 is a shortcut", key1, alt, Kind::record, alt},
        {"F5 alone is a shortcut", f5, none, Kind::record, none},
        {"Shift+F20 is a shortcut", f20, shift, Kind::record, shift},
        {"a bare letter is refused", keyA, none, Kind::refuse, {}},
        {"a bare digit is refused", key1, none, Kind::refuse, {}},
        {"Shift+A is refused", keyA, shift, Kind::refuse, {}},
        {"Shift+Escape is refused", escape, shift, Kind::refuse, {}},
        {"Shift+Backspace is refused", backspace, shift, Kind::refuse, {}},
        {"Caps Lock and Fn are not recorded", keyK, ctrl | capsLock | function, Kind::record, ctrl},
        {"Caps Lock does not make a letter a shortcut", keyA, capsLock, Kind::refuse, {}},
        {"Caps Lock does not stop Escape cancelling", escape, capsLock, Kind::cancel, {}},
    };
    // One loop serves all rows, so the row's text is streamed into each failure to tell which
    // press went wrong.
    for (const Case &c : cases) {
        const KeyRecorderInput input = KeyRecorderInput::classify(c.key, c.modifiers);
        EXPECT_EQ(input.kind, c.kind) << c.what;
        // Only a recorded press carries a combination. For cancel, clear and refuse it must be
        // empty, not a combination with key 0, because 0 is the code of the A key.
        if (c.kind == Kind::record)
            EXPECT_EQ(input.combination, (KeyCombination{c.key, c.recorded})) << c.what;
        else
            EXPECT_EQ(input.combination, std::nullopt) << c.what;
    }
}

// A US layout: the character each key types; none where it types none.
std::optional<QString> usLayout(quint16 keyCode)
{
    // Holds just the keys the conflict cases need. Comma, Tab, Space and Down are left out on
    // purpose of the lookup: they return nullopt, which sends the rules to the key's name instead.
    static const std::map<quint16, QString> characters{
        {keyA, "a"}, {keyQ, "q"}, {keyR, "r"}, {keyC, "c"}, {key1, "1"}, {keyK, "k"}, {13, "w"}, {4, "h"}, {46, "m"},
    };
    const auto it = characters.find(keyCode);
    return it == characters.end() ? std::nullopt : std::optional(it->second);
}

// The French AZERTY layout swaps A and Q, so the key at Q's place types "a".
std::optional<QString> azerty(quint16 keyCode)
{
    // Only these two keys differ from usLayout. That is enough to show that a rule follows the
    // typed character: Ctrl with the key at Q's place counts as Ctrl+A, a menu command, and not as
    // Ctrl+Q.
    if (keyCode == keyQ)
        return QStringLiteral("a");
    if (keyCode == keyA)
        return QStringLiteral("q");
    return usLayout(keyCode);
}

// Checks conflictMessage against the menus, the desktop's reservations and the shortcuts already
// in the table. The result is the message to show, or nullopt when the combination is free.
TEST(ShortcutConflictRules, TheFirstReasonThatAppliesIsGiven)
{
    const QString menus = "Used by Voxtide's menus";
    const QString desktop = "Reserved by the desktop";
    // The bindings the cases collide with: Ctrl+Shift+K starts or stops a recording and Ctrl+F5
    // pauses it.
    const ShortcutTable table{
        {ShortcutAction::toggleRecording, KeyCombination{keyK, ctrl | shift}},
        {ShortcutAction::togglePause, KeyCombination{f5, ctrl}},
    };
    struct Case
    {
        const char *what;
        quint16 key;
        Flags modifiers;
        // The action whose field is being recorded. Its own entry in the table is skipped, so
        // typing the same shortcut again is no conflict; when empty, no entry is skipped.
        std::optional<ShortcutAction> editing;
        // Turns a key code into the character it types. It may be null, and the key's name then
        // decides, as in the row where Ctrl+R is still found among the menu commands.
        ShortcutConflicts::LayoutCharacter layout;
        std::optional<QString> message;
    };
    // An empty optional means no conflict. It is named so that the rows read as words.
    const std::optional<QString> free;
    const Case cases[] = {
        {"Ctrl+R is the start command", keyR, ctrl, ShortcutAction::togglePause, usLayout, menus},
        {"Ctrl+Shift+R is free", keyR, ctrl | shift, ShortcutAction::togglePause, usLayout, free},
        {"Ctrl+Q quits", keyQ, ctrl, {}, usLayout, desktop},
        {"Meta+Ctrl+Q locks the screen", keyQ, ctrl | meta, {}, usLayout, desktop},
        {"Ctrl+Alt+Q is free", keyQ, ctrl | alt, {}, usLayout, free},
        {"Ctrl+Tab switches windows", tab, ctrl, {}, usLayout, desktop},
        {"Ctrl+Space switches input", space, ctrl, {}, usLayout, desktop},
        {"Meta+Space is free", space, meta, {}, usLayout, free},
        {"Ctrl+Down is a menu command on any layout", down, ctrl, {}, azerty, menus},
        {"an extra modifier is no reservation", keyC, ctrl | shift, {}, usLayout, free},
        {"Ctrl+A follows the layout: the key that types a", keyQ, ctrl, {}, azerty, menus},
        {"Ctrl+Q follows the layout: the key that types q", keyA, ctrl, {}, azerty, desktop},
        {"a key the layout has no character for goes by its name", keyComma, ctrl, {}, usLayout, menus},
        {"no layout at all goes by the name", keyR, ctrl, {}, nullptr, menus},
        {"another action's shortcut", keyK, ctrl | shift, ShortcutAction::togglePause, usLayout,
         "Already used by Start or stop recording"},
        {"the action's own shortcut is no conflict", f5, ctrl, ShortcutAction::togglePause, usLayout, free},
        {"the same combination for another action", f5, ctrl, ShortcutAction::toggleRecording, usLayout,
         "Already used by Pause or resume"},
        {"editing no action examines all", f5, ctrl, {}, usLayout, "Already used by Pause or resume"},
        {"differing modifiers are another combination", f5, ctrl | shift, ShortcutAction::toggleRecording, usLayout,
         free},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShortcutConflicts::conflictMessage(c.key, c.modifiers, c.editing, table, c.layout), c.message)
            << c.what;

    // A menu command wins over another action's shortcut.
    const ShortcutTable takenByMenu{{ShortcutAction::toggleRecording, KeyCombination{keyR, ctrl}}};
    // Ctrl+R is both a menu command and bound to the other action here, so the two reasons compete
    // and the order of the checks shows.
    EXPECT_EQ(ShortcutConflicts::conflictMessage(keyR, ctrl, ShortcutAction::togglePause, takenByMenu, usLayout),
              menus);
}

// Walks the virtual codes 0 to 127 and takes each named one to its X code and back. Two virtual
// keys sharing one X code would fail, since the way back can give only one of them.
TEST(VirtualKeyCodeTable, EveryNamedKeyHasOneXKeyAndBack)
{
    int named = 0;
    for (quint16 code = 0; code < 128; ++code) {
        // Codes without a name are skipped, so they place no demand on the X table.
        if (!keyForKeyCode(code))
            continue;
        ++named;
        const std::optional<quint8> x = VirtualKeyCodes::xKeyCode(code);
        // Stops the test before the empty optional would be dereferenced on the next line.
        ASSERT_TRUE(x.has_value()) << "virtual key " << code;
        EXPECT_EQ(VirtualKeyCodes::virtualKeyCode(*x), code) << "virtual key " << code;
    }
    // Pins the number of named keys. Without it, a table that lost entries would still pass,
    // because the loop skips whatever has no name. Adding a key means changing this number.
    EXPECT_EQ(named, 83);
    // A few positions checked against the X server's own key codes (evdev + 8).
    EXPECT_EQ(VirtualKeyCodes::xKeyCode(keyA), 38);
    // K is 37 in evdev, and 37 + 8 gives 45.
    EXPECT_EQ(VirtualKeyCodes::xKeyCode(keyK), 45);
    EXPECT_EQ(VirtualKeyCodes::xKeyCode(f5), 71);
    EXPECT_EQ(VirtualKeyCodes::xKeyCode(escape), 9);
    // An X code without a counterpart must give nullopt. Zero would not do as a sign of failure,
    // since virtual code 0 is the A key.
    EXPECT_EQ(VirtualKeyCodes::virtualKeyCode(255), std::nullopt);

    // Lock masks (Caps Lock 0x2, Num Lock 0x10) name no modifier.
    EXPECT_EQ(VirtualKeyCodes::flagsOfXState(0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x40), shift | ctrl | alt | meta);
    // The way back yields only the four modifier bits, 0x4d in all, whereas the state read above
    // was 0x5f with both lock bits set.
    EXPECT_EQ(VirtualKeyCodes::xModifiers(shift | ctrl | alt | meta), 0x1 | 0x4 | 0x8 | 0x40);
    // Caps Lock has no X modifier here, so a flag left in a combination adds nothing to the mask.
    EXPECT_EQ(VirtualKeyCodes::xModifiers(capsLock), 0);
}

// Checks the text offered to the portal for a combination. The modifiers come in a fixed order,
// CTRL, ALT, SHIFT, LOGO, whatever order the flags were joined in, and the key's name comes last.
TEST(PortalTriggers, CombinationsAreAskedForInTheDesktopsShortcutNotation)
{
    struct Case
    {
        KeyCombination combination;
        const char *trigger;
    };
    const Case cases[] = {
        {{keyK, ctrl | shift}, "CTRL+SHIFT+k"},
        {{f5, meta}, "LOGO+F5"},
        {{keyComma, ctrl | alt}, "CTRL+ALT+comma"},
        {{space, ctrl | alt | shift | meta}, "CTRL+ALT+SHIFT+LOGO+space"},
        {{110, ctrl}, ""}, // no name for the key: the desktop chooses
    };
    // The trigger itself labels a failure; for the key without a name that label is empty.
    for (const Case &c : cases)
        EXPECT_EQ(PortalGlobalKeyListener::preferredTrigger(c.combination), c.trigger) << c.trigger;
}

} // namespace
