// A global shortcut as a student uses one: bound in the settings, it starts and stops the
// recording while another application has the focus. The real `voxtide` binary on a
// private X server, signed in, with a lecture playing; the other application is xmessage.
//
// Run through run-with-secret-service.sh (ctest does); run directly, it skips rather than
// touch the user's own keyring.

#include "app/AppEndToEndTest.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace AppEndToEnd;

namespace {

class GlobalShortcutEndToEnd : public AppEndToEnd::Test
{
};

TEST_F(GlobalShortcutEndToEnd, TheShortcutStartsAndStopsTheRecordingWhileAnotherApplicationHasTheFocus)
{
    if (!canPlayLectures())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    if (QStandardPaths::findExecutable(s("xmessage")).isEmpty())
        GTEST_SKIP() << "xmessage is not installed (scripts/setup installs x11-utils)";
    ASSERT_TRUE(storeSignedInSession());
    listenToTheComputer();
    {
        // What the Shortcuts pane stores for Ctrl+Alt+K.
        UserDefaults defaults(home.filePath(s("config/Voxtide/Voxtide.json")));
        using Flags = KeyCombination::ModifierFlags;
        AppPreferences(defaults).setShortcuts(
            {{ShortcutAction::toggleRecording, KeyCombination{40, Flags::command | Flags::option}}});
    }
    const std::unique_ptr<QProcess> player = playLecture(s("Enzymes lower the energy a reaction needs to begin."), 60);
    ASSERT_TRUE(player) << "espeak-ng, sox or the sound server failed";
    ASSERT_NO_FATAL_FAILURE(launchBootstrapped());
    ASSERT_EQ(waitForWindows(1).size(), 1u) << diagnostics();

    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("DISPLAY"), QString::fromLatin1(xserver.displayName()));
    other.setProcessEnvironment(environment);
    other.start(s("xmessage"), {s("Another application")});
    ASSERT_TRUE(other.waitForStarted());
    const QString otherWindow = xdotool({s("search"), s("--sync"), s("--onlyvisible"), s("--class"), s("Xmessage")});
    ASSERT_FALSE(otherWindow.isEmpty()) << diagnostics();
    focusWindow(otherWindow.section(u'\n', 0, 0));
    const QString focused = xdotool({s("getwindowfocus")});

    qsizetype mark = now();
    press("ctrl+alt+k");
    ASSERT_TRUE(stopButtonShows(mark)) << diagnostics();
    EXPECT_EQ(xdotool({s("getwindowfocus")}), focused) << "the other application keeps the focus";

    mark = now();
    press("ctrl+alt+k");
    EXPECT_TRUE(startButtonShows(mark)) << diagnostics();
    EXPECT_FALSE(errors.contains("keyCode")) << "key codes are never logged";
    other.kill();
    other.waitForFinished();
}

} // namespace
