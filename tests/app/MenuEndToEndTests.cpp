// The application's menu bar, used as a user uses it: the real `voxtide` binary on a private
// X server, signed in, with a lecture playing into a private sound server. The recording is
// started, paused and stopped with the menu items' keys, and the screen report shows the
// items' titles and enabled states change with it.
//
// Run through run-with-secret-service.sh (ctest does); run directly, it skips rather than
// touch the user's own keyring.

#include "app/AppEndToEndTest.h"
#include "standin/RealtimeState.h"
#include "standin/StandInState.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace AppEndToEnd;

namespace {

class MenuEndToEnd : public AppEndToEnd::Test
{
protected:
    // Whether the report has shown the menu item `id` with `state` ("enabled Stop Recording")
    // since `from`.
    [[nodiscard]] bool menuShows(const char *id, const QByteArray &state, qsizetype from) const
    {
        return output.indexOf("\nmenu: " + QByteArray(id) + ' ' + state + '\n', from) >= 0;
    }

    // The control messages ("start", "pause", "close", ...) of the live session the app
    // opened at the stand-in.
    [[nodiscard]] QStringList controlMessages() const
    {
        QStringList types;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            for (const auto &session : std::as_const(state.realtime.sessions)) {
                for (const QJsonObject &message : session.controlMessages)
                    types.append(message.value(u"type").toString());
            }
        });
        return types;
    }
};

TEST_F(MenuEndToEnd, RecordsPausesAndStopsFromTheMenuBar)
{
    if (!canPlayLectures())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    ASSERT_TRUE(storeSignedInSession());
    listenToTheComputer();
    const std::unique_ptr<QProcess> player = playLecture(s("Enzymes lower the energy a reaction needs to begin."), 60);
    ASSERT_TRUE(player) << "espeak-ng, sox or the sound server failed";

    ASSERT_NO_FATAL_FAILURE(launchFocused());
    qsizetype mark = 0;
    ASSERT_TRUE(spinUntil([&] { return menuShows("start-stop-recording", "enabled Start Recording", mark); }))
        << diagnostics();
    EXPECT_TRUE(menuShows("pause-resume", "disabled Pause", mark)) << diagnostics();

    // Recording ▸ Start Recording (Ctrl+R).
    mark = now();
    press("ctrl+r");
    ASSERT_TRUE(spinUntil([&] { return menuShows("start-stop-recording", "enabled Stop Recording", mark); }))
        << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return menuShows("pause-resume", "enabled Pause", mark); })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Control> stop = control(s("start-stop-recording"), mark);
        return stop && stop->name == s("Stop recording");
    })) << "the toolbar agrees: a recording runs\n"
        << diagnostics();

    // Recording ▸ Pause (Ctrl+Shift+P): the clock says so, and the item offers Resume.
    mark = now();
    press("ctrl+shift+p");
    ASSERT_TRUE(spinUntil([&] { return menuShows("pause-resume", "enabled Resume", mark); })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Control> clock = control(s("recording-clock"), mark);
        return clock && clock->name.startsWith(s("Paused at "));
    })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return controlMessages().contains(s("pause")); })) << diagnostics();

    // Recording ▸ Stop Recording (Ctrl+R): the window is back at the idle stage, and the
    // live session has been closed at the back end.
    mark = now();
    press("ctrl+r");
    ASSERT_TRUE(spinUntil([&] { return control(s("start-recording"), mark).has_value(); })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return menuShows("start-stop-recording", "enabled Start Recording", mark); }))
        << diagnostics();
    EXPECT_TRUE(menuShows("pause-resume", "disabled Pause", mark)) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return controlMessages().contains(s("close")); }))
        << "the stop closed the live session at the back end\n"
        << diagnostics();

    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
