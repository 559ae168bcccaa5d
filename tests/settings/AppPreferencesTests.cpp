/*
 * Drives an AppPreferences over a UserDefaults store and checks both directions of travel. Raw
 * objects put in with defaults->set must come out of the typed getters as a value or as the
 * default, and values given to the setters must arrive in the store as objects of an exact type. A
 * QSignalSpy on changed records which keys are announced along the way, and in what order. Tests
 * often change the store behind the preferences, which works because the getters are expected to
 * reflect what the store holds at that moment. Checks of the whole state compare a text dump with
 * the one an empty store gives.
 */
#include "PreferencesDump.h"
#include "SettingsTestSupport.h"

#include "settings/AppPreferences.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using Flags = KeyCombination::ModifierFlags;

// Inside this unnamed namespace the constant hides the C library function of the same name. NaN
// compares unequal to itself, so it serves only as input here and is never an expected value.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

class AppPreferencesTest : public SettingsTest
{
protected:
    // Takes the first argument of each recorded emission, which is the key. Order and repeats are
    // kept, so comparing the result with a list checks how many announcements came as well as
    // which ones.
    QStringList announcedKeys(const QSignalSpy &spy) const
    {
        QStringList keys;
        for (const QList<QVariant> &arguments : spy)
            keys << arguments.at(0).toString();
        return keys;
    }

    // Must stay declared before preferences: members are initialised in declaration order and
    // preferences is built from *defaults. Destruction runs the other way round, so the
    // preferences go before the store they refer to.
    std::unique_ptr<UserDefaults> defaults = openDefaults();
    AppPreferences preferences{*defaults};
};

// Compared as one string, so the order of the lines and the final newline count too. The values
// double as the fallbacks expected elsewhere: an unreadable sidebar width reads 270 and an
// unreadable opacity 0.92. A changed default therefore has to be changed here and in those tests.
const QString emptyStoreDump = QStringLiteral(
    "launchAtLogin=false\n"
    "showsMenuBarIcon=true\n"
    "appearance=system\n"
    "confirmsBeforeStopping=false\n"
    "selectedMicrophoneID=(none)\n"
    "defaultInputKind=microphone\n"
    "textSize=m\n"
    "displayMode=sourceAndTranslation\n"
    "showsTimestamps=true\n"
    "enhancedTranslation=true\n"
    "captionsPanelOpacity=0.92\n"
    "captionsPanelOnAllSpaces=true\n"
    "captionsPanelRemembersPosition=true\n"
    "captionsPanelFrames={}\n"
    "shortcuts={}\n"
    "sidebarCollapsed=false\n"
    "sidebarWidth=270\n"
    "allRecordingsExpanded=true\n"
    "allNotesExpanded=true\n"
    "quickNoteCollapsed=false\n"
    "quickNoteHeight=0\n");

// The icon shows in the dump because true is its default. The two checks after it make sure that
// neither the force flag nor a requirement is what turns it on.
TEST_F(AppPreferencesTest, EmptyDefaultsReadAsEveryDefault)
{
    EXPECT_EQ(preferencesDump(preferences), emptyStoreDump);
    EXPECT_FALSE(preferences.forcesMenuBarIconForThisLaunch());
    EXPECT_FALSE(preferences.isMenuBarIconRequired());
}

// What a stored object reads as, for each stored form. Only an object of the
// setting's own kind counts; everything else reads as the default.
TEST_F(AppPreferencesTest, StoredObjectsReadByTheirStoredForm)
{
    // Used in two rows with the same characters, once as bytes and once as text. The bytes read as
    // a table and the text reads as {}, so the kind of the stored object decides, not its content.
    const QByteArray validShortcuts = R"({"togglePause":{"keyCode":96,"modifiers":1048576}})";
    const struct
    {
        const char *what;
        QLatin1StringView key;
        QVariant stored;
        // Each row brings its own getter and turns the result into text, which lets settings of
        // different types share one table. Booleans pass through QString::number and so appear as
        // "1" or "0".
        std::function<QString(const AppPreferences &)> read;
        const char *expected;
    } cases[] = {
        {"Boolean", PreferenceKey::confirmsBeforeStopping, true,
         [](const auto &p) { return QString::number(p.confirmsBeforeStopping()); }, "1"},
        {"text \"true\" is no Boolean", PreferenceKey::confirmsBeforeStopping, QStringLiteral("true"),
         [](const auto &p) { return QString::number(p.confirmsBeforeStopping()); }, "0"},
        {"number 1 is no Boolean", PreferenceKey::launchAtLogin, 1,
         [](const auto &p) { return QString::number(p.launchAtLogin()); }, "0"},
        {"data are no Boolean", PreferenceKey::showsTimestamps, QByteArray("false"),
         [](const auto &p) { return QString::number(p.showsTimestamps()); }, "1"},
        {"real number", PreferenceKey::sidebarWidth, 312.5,
         [](const auto &p) { return QString::number(p.sidebarWidth()); }, "312.5"},
        {"whole number is a number", PreferenceKey::sidebarWidth, 300,
         [](const auto &p) { return QString::number(p.sidebarWidth()); }, "300"},
        {"text is no number", PreferenceKey::quickNoteHeight, QStringLiteral("120"),
         [](const auto &p) { return QString::number(p.quickNoteHeight()); }, "0"},
        {"Boolean is no number", PreferenceKey::sidebarWidth, true,
         [](const auto &p) { return QString::number(p.sidebarWidth()); }, "270"},
        {"enumeration text", PreferenceKey::textSize, QStringLiteral("xl"),
         [](const auto &p) { return rawValue(p.textSize()); }, "xl"},
        {"enumeration text in upper case", PreferenceKey::textSize, QStringLiteral("XL"),
         [](const auto &p) { return rawValue(p.textSize()); }, "m"},
        {"enumeration as data", PreferenceKey::appearance, QByteArray("dark"),
         [](const auto &p) { return rawValue(p.appearance()); }, "system"},
        {"enumeration as a number", PreferenceKey::displayMode, 1,
         [](const auto &p) { return rawValue(p.displayMode()); }, "sourceAndTranslation"},
        {"input kind", PreferenceKey::defaultInputKind, QStringLiteral("tab"),
         [](const auto &p) { return rawValue(p.defaultInputKind()); }, "tab"},
        {"display mode", PreferenceKey::displayMode, QStringLiteral("translationOnly"),
         [](const auto &p) { return rawValue(p.displayMode()); }, "translationOnly"},
        {"microphone text", PreferenceKey::selectedMicrophoneID, QStringLiteral("alsa_input.usb"),
         [](const auto &p) { return p.selectedMicrophoneID().value_or("(none)"); }, "alsa_input.usb"},
        {"microphone number reads as its decimal text", PreferenceKey::selectedMicrophoneID, 7,
         [](const auto &p) { return p.selectedMicrophoneID().value_or("(none)"); }, "7"},
        {"microphone Boolean", PreferenceKey::selectedMicrophoneID, false,
         [](const auto &p) { return p.selectedMicrophoneID().value_or("(none)"); }, "(none)"},
        {"shortcut data", PreferenceKey::shortcuts, validShortcuts,
         [](const auto &p) { return QString::fromUtf8(ShortcutTableCoding::encode(p.shortcuts())); },
         R"({"togglePause":{"keyCode":96,"modifiers":1048576}})"},
        {"shortcut JSON as text", PreferenceKey::shortcuts, QString::fromUtf8(validShortcuts),
         [](const auto &p) { return QString::fromUtf8(ShortcutTableCoding::encode(p.shortcuts())); }, "{}"},
        {"shortcut without modifiers", PreferenceKey::shortcuts, QByteArray(R"({"toggleRecording":{"keyCode":15}})"),
         [](const auto &p) { return QString::fromUtf8(ShortcutTableCoding::encode(p.shortcuts())); }, "{}"},
        {"frame data", PreferenceKey::captionsPanelFrames, QByteArray(R"({"a":[[10,20.5],[520,180]]})"),
         [](const auto &p) { return QString::fromUtf8(*CaptionPanelFramesCoding::encode(p.captionsPanelFrames())); },
         R"({"a":[[10,20.5],[520,180]]})"},
        {"frame without a height", PreferenceKey::captionsPanelFrames, QByteArray(R"({"a":[[10,20],[520]]})"),
         [](const auto &p) { return QString::fromUtf8(*CaptionPanelFramesCoding::encode(p.captionsPanelFrames())); },
         "{}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written straight to the defaults, because a typed setter could not produce most of these
        // wrong forms.
        defaults->set(c.key, c.stored);
        EXPECT_EQ(c.read(preferences), QString::fromUtf8(c.expected));
        // Reading never rewrites what is stored, however it reads.
        EXPECT_EQ(defaults->object(c.key), c.stored);
        // Leaves the store empty again, so that no row can pass or fail because of what an earlier
        // one stored.
        defaults->remove(c.key);
    }
}

TEST_F(AppPreferencesTest, OpacityIsClampedOnReadAndOnWrite)
{
    // The range is 0.5 to 1.0 with both ends allowed. Values outside move to the nearer end,
    // infinities included, so 0.2 gives 0.5 and 3 gives 1.0. NaN has no nearer end and is expected
    // to give 0.5, which a plain pair of comparisons would not guarantee.
    const struct
    {
        // A QVariant rather than a double, so that the row with 3 stores an integer and the row
        // with 3.0 a real number. Both must read as 1.0.
        QVariant value;
        double expected;
    } cases[] = {
        {0.2, 0.5},  {3, 1.0},   {3.0, 1.0}, {0.75, 0.75}, {0.5, 0.5}, {1.0, 1.0},
        {nan, 0.5},  {-infinity, 0.5}, {infinity, 1.0}, {-0.0, 0.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // Bypasses the setter, so the raw value is in the store and only the getter can have
        // clamped it.
        defaults->set(PreferenceKey::captionsPanelOpacity, c.value);
        EXPECT_EQ(preferences.captionsPanelOpacity(), c.expected);

        // Overwrites the raw value from above. What is read back from the store next was therefore
        // clamped by the setter, without help from the getter.
        preferences.setCaptionsPanelOpacity(c.value.toDouble());
        const QVariant stored = defaults->object(PreferenceKey::captionsPanelOpacity);
        EXPECT_EQ(stored.typeId(), QMetaType::Double);
        EXPECT_EQ(stored.toDouble(), c.expected);
    }
    // Text is no number, so the default applies before any clamp.
    defaults->set(PreferenceKey::captionsPanelOpacity, QStringLiteral("0.6"));
    // 0.6 lies inside the range, so a getter that parsed the text would return 0.6. Getting 0.92
    // shows that the text was refused.
    EXPECT_EQ(preferences.captionsPanelOpacity(), 0.92);
}

TEST_F(AppPreferencesTest, WritesStoreEachSettingInItsStoredForm)
{
    setEverySetting(preferences);

    // The values are spelled in the exact type the store must hold: enumerations as text, tables
    // as JSON bytes, sizes as doubles, hence 140.0 and not 140. A frame is written as its position
    // followed by its size, here 12.5,-40 and 520 by 180, and the quotes in the screen's name have
    // to be escaped inside the JSON.
    const std::pair<QLatin1StringView, QVariant> expected[] = {
        {PreferenceKey::launchAtLogin, true},
        {PreferenceKey::appearance, QStringLiteral("dark")},
        {PreferenceKey::confirmsBeforeStopping, true},
        {PreferenceKey::selectedMicrophoneID, QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo")},
        {PreferenceKey::defaultInputKind, QStringLiteral("tab")},
        {PreferenceKey::textSize, QStringLiteral("xl")},
        {PreferenceKey::displayMode, QStringLiteral("translationOnly")},
        {PreferenceKey::showsTimestamps, false},
        {PreferenceKey::enhancedTranslation, false},
        {PreferenceKey::captionsPanelOpacity, 0.5},
        {PreferenceKey::captionsPanelOnAllSpaces, false},
        {PreferenceKey::captionsPanelRemembersPosition, false},
        {PreferenceKey::captionsPanelFrames, QByteArray(R"({"1920x1080@0,0 \"Built-in\"":[[12.5,-40],[520,180]]})")},
        {PreferenceKey::shortcuts, QByteArray(R"({"toggleRecording":{"keyCode":15,"modifiers":1179648},)"
                                              R"("togglePause":{"keyCode":96,"modifiers":1048576}})")},
        {PreferenceKey::sidebarCollapsed, true},
        {PreferenceKey::sidebarWidth, 301.25},
        {PreferenceKey::allRecordingsExpanded, false},
        {PreferenceKey::allNotesExpanded, false},
        {PreferenceKey::quickNoteCollapsed, true},
        {PreferenceKey::quickNoteHeight, 140.0},
    };
    for (const auto &[key, value] : expected) {
        SCOPED_TRACE(key.data());
        const QVariant stored = defaults->object(key);
        // QVariant compares numbers of different types by value, so an integer 140 would equal
        // 140.0 in the next check. Comparing the type ids catches that.
        EXPECT_EQ(stored.typeId(), value.typeId()) << stored.typeName();
        EXPECT_EQ(stored, value);
    }
}

TEST_F(AppPreferencesTest, AbsentValuesRemoveTheirKey)
{
    // Stored first so that the following nullopt has something to remove.
    preferences.setSelectedMicrophoneID(QStringLiteral("mic-1"));
    preferences.setSelectedMicrophoneID(std::nullopt);
    // Looks at the key itself, because the getter alone could not tell a removed key from a stored
    // object that it cannot read.
    EXPECT_FALSE(defaults->contains(PreferenceKey::selectedMicrophoneID));
    EXPECT_EQ(preferences.selectedMicrophoneID(), std::nullopt);

    // A frame JSON cannot hold cannot be encoded: the key goes rather than a wrong table.
    preferences.setCaptionsPanelFrames({{QStringLiteral("screen"), QRectF(0, 0, 520, 180)}});
    // Created after the valid frame was written, so the list holds only what the failing write
    // announces.
    QSignalSpy spy(&preferences, &AppPreferences::changed);
    // JSON has no way to write NaN, so a single bad coordinate makes the whole table impossible to
    // encode. The valid frame stored before is removed with it, and the removal is announced like
    // any other write.
    preferences.setCaptionsPanelFrames({{QStringLiteral("screen"), QRectF(nan, 0, 520, 180)}});
    EXPECT_FALSE(defaults->contains(PreferenceKey::captionsPanelFrames));
    EXPECT_EQ(announcedKeys(spy), QStringList{PreferenceKey::captionsPanelFrames});
}

TEST_F(AppPreferencesTest, EveryWriteIsAnnouncedEvenOfAnEqualValue)
{
    QSignalSpy spy(&preferences, &AppPreferences::changed);
    // True is already what this setting reads as, and m is likewise the default text size. None of
    // the three writes changes a value that a reader sees, yet each must be announced.
    preferences.setShowsTimestamps(true);
    preferences.setShowsTimestamps(true);
    preferences.setTextSize(CaptionTextSize::m);
    EXPECT_EQ(announcedKeys(spy), (QStringList{PreferenceKey::showsTimestamps, PreferenceKey::showsTimestamps,
                                               PreferenceKey::textSize}));
}

TEST_F(AppPreferencesTest, MenuBarIconCannotBeHiddenWhileLaunchingAtLogin)
{
    // Stored directly and before launchAtLogin is set, so the store says false while the getter
    // has to say true.
    defaults->set(PreferenceKey::showsMenuBarIcon, false);
    preferences.setLaunchAtLogin(true);
    EXPECT_TRUE(preferences.isMenuBarIconRequired());
    EXPECT_TRUE(preferences.showsMenuBarIcon());

    QSignalSpy spy(&preferences, &AppPreferences::changed);
    // Refused while the icon is required: nothing is announced and the stored object stays as it
    // was.
    preferences.setShowsMenuBarIcon(false);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(defaults->object(PreferenceKey::showsMenuBarIcon), QVariant(false));

    // The icon setting follows launchAtLogin, so its readers hear of that write too.
    preferences.setLaunchAtLogin(false);
    // One setter call announces two keys, its own first and then the icon's, whose reading depends
    // on it.
    EXPECT_EQ(announcedKeys(spy), (QStringList{PreferenceKey::launchAtLogin, PreferenceKey::showsMenuBarIcon}));
    // The stored false was only overridden, not replaced, so it takes effect again once launching
    // at login is off.
    EXPECT_FALSE(preferences.showsMenuBarIcon());
}

TEST_F(AppPreferencesTest, MenuBarIconWritesOnlyARealChange)
{
    QSignalSpy spy(&preferences, &AppPreferences::changed);
    preferences.setShowsMenuBarIcon(true); // already reads true (the default)
    EXPECT_FALSE(defaults->contains(PreferenceKey::showsMenuBarIcon));
    EXPECT_TRUE(spy.isEmpty());

    preferences.setShowsMenuBarIcon(false);
    EXPECT_EQ(defaults->object(PreferenceKey::showsMenuBarIcon), QVariant(false));
    // Going back to the default stores true explicitly. The key is not removed, unlike that of an
    // absent microphone.
    preferences.setShowsMenuBarIcon(true);
    EXPECT_EQ(defaults->object(PreferenceKey::showsMenuBarIcon), QVariant(true));
    EXPECT_EQ(announcedKeys(spy), (QStringList{PreferenceKey::showsMenuBarIcon, PreferenceKey::showsMenuBarIcon}));
}

TEST_F(AppPreferencesTest, ForceFlagShowsTheIconForThisRunAndAnnouncesOnlyChanges)
{
    // With false in the store, only the force flag can make the icon read as shown further down.
    preferences.setShowsMenuBarIcon(false);
    QSignalSpy flagSpy(&preferences, &AppPreferences::forcesMenuBarIconForThisLaunchChanged);
    QSignalSpy spy(&preferences, &AppPreferences::changed);

    preferences.setForcesMenuBarIconForThisLaunch(true);
    // Setting the same value again must be silent, so each spy still holds one entry afterwards.
    preferences.setForcesMenuBarIconForThisLaunch(true);
    EXPECT_EQ(flagSpy.size(), 1);
    // The flag has a signal of its own, but it also changes what the icon setting reads as, so the
    // icon's key goes out through changed too.
    EXPECT_EQ(announcedKeys(spy), QStringList{PreferenceKey::showsMenuBarIcon});
    EXPECT_TRUE(preferences.showsMenuBarIcon());
    EXPECT_TRUE(preferences.isMenuBarIconRequired());
    // Ignored because the flag makes the icon required; the list of announcements does not grow.
    preferences.setShowsMenuBarIcon(false);
    EXPECT_EQ(announcedKeys(spy), QStringList{PreferenceKey::showsMenuBarIcon});

    // It lives in the store, not in the defaults: another store starts without it.
    const AppPreferences other(*defaults);
    EXPECT_FALSE(other.forcesMenuBarIconForThisLaunch());
    EXPECT_FALSE(other.showsMenuBarIcon());
}

TEST_F(AppPreferencesTest, ResetRemovesEveryManagedKeyThenAnnouncesThemInOrder)
{
    preferences.setLaunchAtLogin(true);
    preferences.setForcesMenuBarIconForThisLaunch(true);
    preferences.setCaptionsPanelOpacity(0.6);
    preferences.setShortcuts({{ShortcutAction::toggleRecording, KeyCombination{15, Flags::command}}});
    preferences.setSelectedMicrophoneID(QStringLiteral("mic"));
    preferences.setDefaultInputKind(AudioInputKind::tab);
    // Reset has to remove objects that cannot be read as well as valid ones.
    defaults->set(PreferenceKey::textSize, QStringLiteral("unreadable"));
    // A key outside the managed list, stored in the same defaults. It must come through the reset
    // untouched.
    defaults->set(u"com.voxtide.anonymous-owner-id", QStringLiteral("guest:1"));

    QSignalSpy spy(&preferences, &AppPreferences::changed);
    preferences.resetAll();

    QStringList managed;
    // Builds the expected announcements from the managed list itself, so the order of that list is
    // the order in which the signals must arrive.
    for (const QLatin1StringView key : PreferenceKey::managed) {
        managed << key;
        // The input kind is the exception: after the reset its key is present and holds
        // microphone. It is still announced once, in its place in the list.
        if (key != PreferenceKey::defaultInputKind) {
            EXPECT_FALSE(defaults->contains(key)) << key.data();
        }
    }
    EXPECT_EQ(announcedKeys(spy), managed);
    EXPECT_EQ(defaults->object(PreferenceKey::defaultInputKind), QVariant(QStringLiteral("microphone")));
    EXPECT_EQ(defaults->object(u"com.voxtide.anonymous-owner-id"), QVariant(QStringLiteral("guest:1")));
    // The flag belongs to the object and not to the stored settings, so a reset leaves it on.
    EXPECT_TRUE(preferences.forcesMenuBarIconForThisLaunch());

    preferences.setForcesMenuBarIconForThisLaunch(false);
    // The dump matches that of an empty store although the input kind is stored, because the
    // stored value equals the default.
    EXPECT_EQ(preferencesDump(preferences), emptyStoreDump);

    // The input kind is present again, so a seed no longer applies.
    preferences.seedDefaultInputKindIfUnset(AudioInputKind::system);
    EXPECT_EQ(preferences.defaultInputKind(), AudioInputKind::microphone);
}

TEST_F(AppPreferencesTest, SeedingAppliesOnlyWhileNothingIsStored)
{
    QSignalSpy spy(&preferences, &AppPreferences::changed);
    // With no key in the store the seed is written like a normal setting and announced.
    preferences.seedDefaultInputKindIfUnset(AudioInputKind::tab);
    EXPECT_EQ(preferences.defaultInputKind(), AudioInputKind::tab);
    EXPECT_EQ(announcedKeys(spy), QStringList{PreferenceKey::defaultInputKind});

    // Three objects that do not read as an input kind: text in the wrong case, a number and a
    // Boolean. The seed goes by the presence of the key, not by whether it can be read, so each
    // object stays in place and the getter returns the default.
    for (const QVariant &unreadable : {QVariant(QStringLiteral("Tab")), QVariant(3), QVariant(false)}) {
        defaults->set(PreferenceKey::defaultInputKind, unreadable);
        preferences.seedDefaultInputKindIfUnset(AudioInputKind::system);
        EXPECT_EQ(defaults->object(PreferenceKey::defaultInputKind), unreadable);
        EXPECT_EQ(preferences.defaultInputKind(), AudioInputKind::microphone);
    }
}

// Two stores over two defaults objects on one file: neither keeps a copy, so each
// reads the other's writes at once; each announces only its own.
TEST_F(AppPreferencesTest, TwoStoresInOneProcessAgree)
{
    const auto otherDefaults = openDefaults();
    AppPreferences other(*otherDefaults);
    QSignalSpy otherSpy(&other, &AppPreferences::changed);

    preferences.setAppearance(AppearanceChoice::light);
    // Stored as 0.5 by the clamp in the setter, so the other store reads a plain number.
    preferences.setCaptionsPanelOpacity(nan);
    preferences.setShortcuts({{ShortcutAction::toggleCaptionsPanel, KeyCombination{8, Flags::command | Flags::shift}}});
    preferences.setSelectedMicrophoneID(QStringLiteral("mic-3"));
    other.setSidebarWidth(222.5);
    other.setAllNotesExpanded(false);

    EXPECT_EQ(preferencesDump(other), preferencesDump(preferences));
    // Two equal dumps could share the same mistake, so one value from each direction is also
    // checked by itself.
    EXPECT_EQ(other.captionsPanelOpacity(), 0.5);
    EXPECT_EQ(preferences.sidebarWidth(), 222.5);
    EXPECT_EQ(announcedKeys(otherSpy), (QStringList{PreferenceKey::sidebarWidth, PreferenceKey::allNotesExpanded}));

    // A table read once is read afresh when the data change underneath.
    const ShortcutTable changed = {{ShortcutAction::togglePause, KeyCombination{35, Flags::option}}};
    // The dump above has already made the other store read its shortcuts once. A table kept from
    // that reading would show up here as the old one.
    preferences.setShortcuts(changed);
    EXPECT_EQ(other.shortcuts(), changed);
    // Bytes that are no valid JSON read as an empty table, not as the last table that could be
    // read.
    otherDefaults->set(PreferenceKey::shortcuts, QByteArray("{broken"));
    EXPECT_EQ(preferences.shortcuts(), ShortcutTable());

    other.resetAll();
    EXPECT_EQ(preferencesDump(preferences), emptyStoreDump);
}

} // namespace
