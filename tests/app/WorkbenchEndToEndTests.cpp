// The application itself, started as a user starts it: the real `voxtide` binary on a
// private X server, with a private sound server, a private Secret Service holding a
// signed-in session, and the stand-in back end on loopback. The window is found and
// measured from outside (xdotool); what it shows is read through the app's screen report
// (VOXTIDE_TEST_SCREEN_REPORT), which prints the error banners and sheets on screen.
//
// The refusal: the stand-in answers the first note sync of the restored session with
// 423 "account_suspended". At start-up this is the refusal the app meets (signed out, the
// app asks the back end nothing), and the window shows it as the account restriction
// card with the server's reason.
//
// Run through run-with-secret-service.sh (ctest does); run directly, it skips rather than
// touch the user's own keyring.

#include "app/AppEndToEndTest.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "standin/StandInAnswer.h"
#include "support/RunCoro.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

class WorkbenchEndToEnd : public AppEndToEnd::Test
{
};

TEST_F(WorkbenchEndToEnd, OpensTheMainWindowAndShowsTheRestrictionOfTheFirstRefusedRequest)
{
    // A session the user signed in to earlier, good for another hour.
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QString token = backend.acceptToken(
        s("e2e-user"), jwt(QJsonObject{{s("sub"), s("e2e-user")}, {s("exp"), expiry.toSecsSinceEpoch()}}));
    const KeychainTokenStore store = tokenStore();
    ASSERT_TRUE(runCoro(store.save(StoredAuthSession{token, s("refresh-e2e"), expiry,
                                                     AccountIdentity::make(s("Ada"), s("ada@example.test"))})));

    const QString reason = s("Suspended for the end-to-end test <b>now</b>.");
    backend.queueAnswer("GET", "/api/v1/sync/pull",
                        StandInAnswer::json(423, QJsonDocument(QJsonObject{{s("error"), s("account_suspended")},
                                                                           {s("message"), reason}})
                                                     .toJson(QJsonDocument::Compact)));

    launch();
    ASSERT_TRUE(spinUntil([&] { return printed("first-paint "); })) << diagnostics();

    // The main window opens at its default size; the first window is the largest one.
    const std::vector<std::pair<QString, Geometry>> windows = waitForWindows(1);
    ASSERT_FALSE(windows.empty()) << diagnostics();
    const auto main = std::max_element(windows.begin(), windows.end(), [](const auto &a, const auto &b) {
        return a.second.width * a.second.height < b.second.width * b.second.height;
    });
    EXPECT_EQ(main->second.width, 1180) << diagnostics();
    EXPECT_EQ(main->second.height, 760) << diagnostics();
    const QString mainWindow = main->first;

    // The restored session's first request meets the refusal, and the window says so with
    // the server's words, as plain text.
    const QByteArray card = "sheet: Account suspended | " + reason.toUtf8()
                          + " | You can still view, export and delete your recordings and notes.";
    ASSERT_TRUE(spinUntil([&] { return printed(card); })) << diagnostics();
    bool pulled = false;
    for (const RecordedRequest &request : backend.requests()) {
        if (request.method == "GET" && request.path() == "/api/v1/sync/pull")
            pulled = request.header("authorization") == ("Bearer " + token).toUtf8();
    }
    EXPECT_TRUE(pulled) << "the refused request carried the restored session's token";

    // "OK" takes the card away (a suspension does not sign out).
    std::vector<std::pair<QString, Geometry>> withCard = waitForWindows(2);
    ASSERT_EQ(withCard.size(), 2u) << diagnostics();
    const auto cardWindow = std::find_if(withCard.begin(), withCard.end(),
                                         [&](const auto &window) { return window.first != mainWindow; });
    EXPECT_EQ(cardWindow->second.width, 440) << "the card's sheet is 440 wide";
    output.clear();
    (void)xdotool({s("windowfocus"), s("--sync"), cardWindow->first});
    (void)xdotool({s("key"), s("--clearmodifiers"), s("Return")});
    ASSERT_TRUE(spinUntil([&] { return printed("none"); })) << diagnostics();

    // A stop request (scripts/run's, a terminal's Ctrl+C) ends the app in order.
    EXPECT_TRUE(terminate()) << diagnostics();
}

TEST_F(WorkbenchEndToEnd, ClosingTheMainWindowEndsTheAppCleanly)
{
    // Signed out: nothing is stored, and the window opens on the workspace of this computer.
    launch();
    ASSERT_TRUE(spinUntil([&] { return printed("first-paint "); })) << diagnostics();
    const std::vector<std::pair<QString, Geometry>> windows = waitForWindows(1);
    ASSERT_EQ(windows.size(), 1u) << diagnostics();
    EXPECT_EQ(windows.front().second.width, 1180);
    EXPECT_EQ(windows.front().second.height, 760);
    // Closed once the start-up work has ended. (A close in the middle of it can meet the
    // first note sync still waiting on the note store; that is the note sync's to settle.)
    ASSERT_TRUE(spinUntil([&] { return printed("bootstrapped"); })) << diagnostics();

    // Closed as by the window's close button: the app ends by itself, every thread joined
    // and the session torn down in order (a crash or a hang on the way out fails here).
    ASSERT_TRUE(requestClose(xserver.displayName(), windows.front().first));
    ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; })) << diagnostics();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << diagnostics();
    EXPECT_EQ(app.exitCode(), 0) << diagnostics();
    EXPECT_FALSE(errors.contains("QThread: Destroyed while thread")) << diagnostics();
}

// Starting the app again while it runs (from the launcher, without a link) brings the
// running app's main window forward; the second process only hands over and leaves.
TEST_F(WorkbenchEndToEnd, APlainSecondLaunchBringsTheMainWindowForward)
{
    launch();
    ASSERT_TRUE(spinUntil([&] { return printed("first-paint "); })) << diagnostics();
    ASSERT_EQ(waitForWindows(1).size(), 1u) << diagnostics();

    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(s(VOXTIDE_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForStarted(30000));
    ASSERT_TRUE(spinUntil([&] { return second.state() == QProcess::NotRunning; })) << diagnostics();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(spinUntil([&] { return errors.contains("reopen: a later launch brought up the main window"); }))
        << diagnostics();
    EXPECT_EQ(visibleWindows().size(), 1u) << "the same window, not a second one" << diagnostics();
}

TEST_F(WorkbenchEndToEnd, AStopRequestClosesTheWindowsAndEndsCleanlyEvenUnderACard)
{
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QString token = backend.acceptToken(
        s("e2e-user"), jwt(QJsonObject{{s("sub"), s("e2e-user")}, {s("exp"), expiry.toSecsSinceEpoch()}}));
    const KeychainTokenStore store = tokenStore();
    ASSERT_TRUE(runCoro(store.save(StoredAuthSession{token, std::nullopt, expiry, std::nullopt})));
    backend.queueAnswer("GET", "/api/v1/sync/pull",
                        StandInAnswer::json(423, R"({"error":"account_banned"})"));

    launch();
    ASSERT_TRUE(spinUntil([&] { return printed("sheet: Account banned | This account has been banned."); }))
        << diagnostics();

    // The card lets nothing close the window; a stop request (scripts/run's, a terminal's
    // Ctrl+C) still ends the app in order.
    EXPECT_TRUE(terminate()) << diagnostics();
}

// The live page of the app itself: a start the service refuses shows its banner; the next
// start records the lecture playing into the sound server and the stage follows its
// captions, lets the reader scroll back and returns with "Latest"; pause shows in the clock,
// and the stop asks first, as the user's preference says.
TEST_F(WorkbenchEndToEnd, TheLivePageRecordsTheLectureAndItsStageFollowsTheCaptions)
{
    if (!canPlayLectures())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    ASSERT_TRUE(storeSignedInSession());
    // The student hears the lecture through the computer and wants to be asked before a
    // recording stops.
    listenToTheComputer();
    {
        UserDefaults defaults(home.filePath(s("config/Voxtide/Voxtide.json")));
        AppPreferences(defaults).setConfirmsBeforeStopping(true);
    }
    const QByteArray refusalBody = R"({"error":"maintenance","message":"Down for maintenance."})";
    backend.queueAnswer("POST", "/api/v1/sessions", StandInAnswer::json(503, refusalBody));

    ASSERT_NO_FATAL_FAILURE(launchBootstrapped());

    // The first start meets the refusal; the window says so in its banner.
    qsizetype mark = now();
    ASSERT_TRUE(click(s("start-recording"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return output.indexOf("\nbanner: ", mark) >= 0; })) << diagnostics();
    // A refusal without a text of its own reads as the service's status and answer.
    EXPECT_TRUE(output.indexOf("\nbanner: API request failed (503): " + refusalBody, mark) >= 0) << diagnostics();

    // The lecture plays; the second start records it.
    const std::unique_ptr<QProcess> player =
        playLecture(s("Cells divide, and proteins fold into the shapes that decide their work."), 90);
    ASSERT_TRUE(player) << "espeak-ng, sox or the sound server failed";
    mark = now();
    ASSERT_TRUE(click(s("start-recording"))) << diagnostics();
    ASSERT_TRUE(stopButtonShows(mark)) << diagnostics();

    // Captions arrive and the stage follows them, until they no longer fit on the page.
    ASSERT_TRUE(captionRowsReach(14, mark)) << diagnostics();
    EXPECT_TRUE(captions()->following) << diagnostics();

    // The reader scrolls back: the stage stops following and offers the jump back.
    // Keys go to the focused window; there is no window manager to focus it on a click.
    const std::vector<std::pair<QString, Geometry>> windows = waitForWindows(1);
    ASSERT_EQ(windows.size(), 1u) << diagnostics();
    (void)xdotool({s("windowfocus"), s("--sync"), windows.front().first});
    mark = now();
    ASSERT_TRUE(click(s("caption-stage-list"))) << diagnostics();
    (void)xdotool({s("key"), s("--clearmodifiers"), s("--delay"), s("50"), s("Page_Up"), s("Page_Up"), s("Page_Up")});
    ASSERT_TRUE(spinUntil([&] {
        const auto stage = captions(mark);
        return stage && !stage->following;
    })) << diagnostics();
    ASSERT_TRUE(click(s("caption-stage-jump"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const auto stage = captions(mark);
        return stage && stage->following;
    })) << diagnostics();

    // Pause: the clock says so.
    mark = now();
    ASSERT_TRUE(click(s("pause-resume-translation"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Control> clock = control(s("recording-clock"), mark);
        return clock && clock->name.startsWith(s("Paused at "));
    })) << diagnostics();

    // Stop asks first; confirmed, the window is back at the idle stage.
    mark = now();
    ASSERT_TRUE(click(s("start-stop-recording"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return output.indexOf("\nsheet: Stop the recording?", mark) >= 0; }))
        << diagnostics();
    // Cancel has the focus, as the safe answer; the student goes back to "Stop Recording".
    (void)xdotool({s("key"), s("--clearmodifiers"), s("--delay"), s("100"), s("shift+Tab"), s("space")});
    ASSERT_TRUE(spinUntil([&] { return control(s("start-recording"), mark).has_value(); })) << diagnostics();

    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
