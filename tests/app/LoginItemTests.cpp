// The login item: the autostart entry on disk as the desktops read it, the switch's state
// and messages over a desktop that takes, holds back or refuses a request, and the start-up's
// recognition of a login launch with the preference kept on the desktop's state.

#include "app/FakeLoginItemService.h"
#include "app/LoginItemToggleModel.h"
#include "app/LoginLaunch.h"
#include "app/XdgAutostartLoginItem.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exercises the login item at three levels, each over state the test controls. The entry tests
// write desktop files into temporary user and system folders and read them back, so what counts is
// the file on disk. The toggle tests replace the desktop with a fake that answers as told and
// records its requests, then compare the switch with both. The launch tests check how arguments
// are recognised and how the desktop's state flows into the stored preferences.
QString readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text, just like an empty file, so tests that
    // care about the difference check existence separately.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A failed open is a fatal failure, but the assertion returns only from this helper; the calling
// test runs on.
void writeText(const QString &path, const QString &text)
{
    // Opening a file for writing does not create its parent folders, and the autostart folders do
    // not exist in a fresh temporary root.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Gives each test its own root with a user and a system autostart folder under it, so the real
// desktop's entries are neither read nor changed.
class AutostartEntryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // Builds a new item over the same folders at each call; state carries over between items only
    // through the files.
    [[nodiscard]] XdgAutostartLoginItem item(const QString &executable = s("/opt/voxtide/bin/voxtide")) const
    {
        return XdgAutostartLoginItem(executable, userFolder(), {systemFolder()});
    }
    [[nodiscard]] QString userFolder() const { return root.filePath(s("config/autostart")); }
    [[nodiscard]] QString systemFolder() const { return root.filePath(s("etc/xdg/autostart")); }
    // Has the same file name as the user's entry, which is what lets the user's file take
    // precedence over the system's.
    [[nodiscard]] QString systemEntry() const { return systemFolder() + s("/voxtide.desktop"); }

    QTemporaryDir root;
};

} // namespace

TEST_F(AutostartEntryTest, SwitchingOnWritesAnEntryThatStartsThisExecutableWithTheLoginArgumentAndOffRemovesIt)
{
    // The space in the path is deliberate: it brings out the quoting checked in the Exec line
    // below.
    XdgAutostartLoginItem login = item(s("/home/ada/My Apps/voxtide"));
    EXPECT_FALSE(login.isEnabled());

    login.registerItem();
    EXPECT_TRUE(login.isEnabled());
    const QString entry = readText(login.entryPath());
    EXPECT_EQ(login.entryPath(), userFolder() + s("/voxtide.desktop"));
    EXPECT_TRUE(entry.startsWith(s("[Desktop Entry]\n"))) << entry.toStdString();
    // The newlines on both sides make this match a whole line rather than part of a longer one.
    EXPECT_TRUE(entry.contains(s("\nType=Application\n")));
    // A path with a space is quoted, as desktop entries' Exec rules ask.
    EXPECT_TRUE(entry.contains(s("\nExec=\"/home/ada/My Apps/voxtide\" --login-item\n"))) << entry.toStdString();

    login.unregisterItem();
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(QFile::exists(login.entryPath()));
    // Nothing registered: nothing to do, and no failure.
    EXPECT_NO_THROW(login.unregisterItem());
    EXPECT_FALSE(QFile::exists(login.entryPath()));
}

TEST_F(AutostartEntryTest, AnEntryTheDesktopWouldNotStartReadsAsOff)
{
    // The Exec values differ from the executable the item is built with, yet the first case reads
    // as on: the state depends on whether the entry would start, not on which program it names.
    const struct
    {
        const char *entry;
        bool starts;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=voxtide --login-item\n", true},
        {"[Desktop Entry]\nType=Application\nExec=voxtide\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nExec=voxtide\nX-GNOME-Autostart-enabled=false\n", false},
        // Another group's keys are not the entry's.
        {"[Desktop Entry]\nExec=voxtide\n[Desktop Action quit]\nHidden=true\n", true},
        {"not a desktop entry", false},
        {"", false},
    };
    for (const auto &c : cases) {
        // Each case replaces the whole file, so no keys of the previous case remain.
        writeText(userFolder() + s("/voxtide.desktop"), QString::fromUtf8(c.entry));
        EXPECT_EQ(item().isEnabled(), c.starts) << c.entry;
    }
}

TEST_F(AutostartEntryTest, AnEntryTheSystemInstalledIsHiddenForThisUserWhenSwitchedOff)
{
    writeText(systemEntry(), s("[Desktop Entry]\nType=Application\nExec=voxtide --login-item\n"));
    XdgAutostartLoginItem login = item();
    EXPECT_TRUE(login.isEnabled()) << "the system's entry starts the app";

    // Having no user entry is not enough here, since the system's would still apply; switching off
    // has to write a user entry with Hidden=true that overrides it.
    login.unregisterItem();
    EXPECT_FALSE(login.isEnabled());
    EXPECT_TRUE(readText(login.entryPath()).contains(s("\nHidden=true\n")));
    EXPECT_TRUE(QFile::exists(systemEntry())) << "the system's own file is not the user's to change";

    login.registerItem();
    EXPECT_TRUE(login.isEnabled()) << "the user's entry, written again, starts it";
}

TEST_F(AutostartEntryTest, AFolderThatCannotBeWrittenIsARefusalWithItsReason)
{
    QDir().mkpath(userFolder());
    // Without write permission no file can be created in the folder, while reading and entering it
    // still work.
    QFile::setPermissions(userFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root ignores permission bits; if the probe file can be created, the refusal cannot be
    // provoked and the test is skipped.
    if (QFile probe(userFolder() + s("/probe")); probe.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "running as a user whom permissions do not stop";
    XdgAutostartLoginItem login = item();
    try {
        login.registerItem();
        // Reached only when registering returns without throwing.
        ADD_FAILURE() << "a refused write reported success";
    } catch (const LoginItemError &error) {
        EXPECT_TRUE(error.message().contains(login.entryPath())) << error.message().toStdString();
    }
    EXPECT_FALSE(login.isEnabled());
    QFile::setPermissions(userFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(LoginItemToggleModelTest, TheSwitchShowsWhatTheDesktopReportsAndSaysWhyWhenItDiffers)
{
    using Answer = FakeLoginItemService::Answer;
    // Each row gives the desktop's state before, its answer and the request, then the expected
    // outcome. In "on, held back", a switch that was off asks for on, the desktop stays off, so
    // the switch ends off with a message, and one "register" was sent.
    const struct
    {
        const char *name;
        bool enabledBefore;
        Answer answer;
        bool requested;
        bool isOn;
        std::optional<QString> message;
        QStringList requests;
    } cases[] = {
        {"on, taken", false, Answer::takes, true, true, std::nullopt, {s("register")}},
        {"on, held back", false, Answer::holdsBack, true, false,
         s("Your desktop has not allowed Voxtide to open at login yet. Allow it in Login Items."), {s("register")}},
        {"on, refused", false, Answer::refuses, true, false, s("The autostart folder is not writable."),
         {s("register")}},
        {"off, taken", true, Answer::takes, false, false, std::nullopt, {s("unregister")}},
        {"off, held back", true, Answer::holdsBack, false, true,
         s("Your desktop still opens Voxtide at login. Turn it off in Login Items."), {s("unregister")}},
        {"off, never registered", false, Answer::takes, false, false, std::nullopt,
         {s("unregister (nothing registered)")}},
    };
    for (const auto &c : cases) {
        FakeLoginItemService service;
        service.enabled = c.enabledBefore;
        service.next = c.answer;
        LoginItemToggleModel toggle;
        // The switch starts in agreement with the desktop, so any difference afterwards comes from
        // the request.
        toggle.isOn = c.enabledBefore;
        EXPECT_EQ(toggle.apply(c.requested, service), c.isOn) << c.name;
        EXPECT_EQ(toggle.isOn, c.isOn) << c.name;
        EXPECT_EQ(toggle.message, c.message) << c.name;
        EXPECT_EQ(service.requests, c.requests) << c.name;
    }
}

TEST(LoginItemToggleModelTest, ARefreshFollowsTheDesktopAndDropsAMessageAboutAnOlderState)
{
    FakeLoginItemService service;
    // The request is accepted without taking effect: the desktop stays off and the switch gets a
    // message to keep or drop.
    service.next = FakeLoginItemService::Answer::holdsBack;
    LoginItemToggleModel toggle;
    (void)toggle.apply(true, service);
    ASSERT_TRUE(toggle.message);

    // The desktop still reports off, as the switch does, so the refresh finds no change.
    toggle.refresh(service);
    EXPECT_TRUE(toggle.message) << "nothing changed yet: the message stays";
    service.enabled = true; // the user allowed it in the desktop's settings
    toggle.refresh(service);
    EXPECT_TRUE(toggle.isOn);
    EXPECT_FALSE(toggle.message);
}

TEST(LoginLaunchTest, OnlyTheAutostartEntrysArgumentMakesALoginLaunch)
{
    EXPECT_TRUE(LoginLaunch::isLaunchedAsLoginItem({s("/usr/bin/voxtide"), s("--login-item")}));
    EXPECT_FALSE(LoginLaunch::isLaunchedAsLoginItem({s("/usr/bin/voxtide")}));
    EXPECT_FALSE(LoginLaunch::isLaunchedAsLoginItem({s("--login-item")})) << "the program's own name is no argument";
    // The argument must match as a whole; a callback address that merely contains the same text
    // does not count.
    EXPECT_FALSE(LoginLaunch::isLaunchedAsLoginItem({s("/usr/bin/voxtide"), s("voxtide://oauth/callback?x=--login-item")}));
}

TEST(LoginLaunchTest, ThePreferenceTakesTheDesktopsStateAndALoginLaunchKeepsTheTrayIcon)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(s("Voxtide.json")));
    AppPreferences preferences(defaults);
    // With the stored choice off, an icon that shows later can only come from the login launch
    // forcing it.
    preferences.setShowsMenuBarIcon(false);
    FakeLoginItemService service;
    service.enabled = true;

    // The last argument says whether this is a login launch; the preference follows the desktop
    // either way.
    LoginLaunch::syncPreference(preferences, service, false);
    EXPECT_TRUE(preferences.launchAtLogin());
    EXPECT_FALSE(preferences.forcesMenuBarIconForThisLaunch()) << "a launch by hand";

    service.enabled = false; // switched off in the desktop's settings meanwhile
    LoginLaunch::syncPreference(preferences, service, true);
    EXPECT_FALSE(preferences.launchAtLogin());
    EXPECT_TRUE(preferences.forcesMenuBarIconForThisLaunch());
    EXPECT_TRUE(preferences.showsMenuBarIcon()) << "a run with no window keeps its way in";
    // Reads the store directly, because the preference's own getter now answers true for this
    // launch.
    EXPECT_FALSE(defaults.object(PreferenceKey::showsMenuBarIcon).toBool()) << "the stored choice is left alone";
}
