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

#include "audio/ChildProcess.h"
#include "audio/PrivatePulseAudio.h"
#include "audio/PrivateXServer.h"
#include "auth/KeychainTokenStore.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "auth/QtKeychainSecretStore.h"
#include "standin/StandInAnswer.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = 60s)
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// A base64url JWT with the given payload; the signature is never checked.
QString jwt(const QJsonObject &payload)
{
    const auto encode = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return encode(R"({"alg":"none"})") + u'.' + encode(QJsonDocument(payload).toJson(QJsonDocument::Compact))
           + s(".c2ln");
}

// Asks a window to close the way a window manager's close button does (WM_DELETE_WINDOW).
bool requestClose(const QByteArray &display, const QString &windowID)
{
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windowID.toUInt();
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    // A round trip before leaving: the server answers requests in order, so the answer means
    // the message went out. Disconnecting right after a flush let the server drop the
    // request still unread with the closed connection (about one run in three).
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool sent = reply != nullptr;
    free(reply);
    xcb_disconnect(connection);
    return sent;
}

struct Geometry
{
    int width = 0;
    int height = 0;
};

class MainWindowEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("VOXTIDE_PRIVATE_SECRET_SERVICE"))
            GTEST_SKIP() << "needs the private Secret Service of run-with-secret-service.sh";
        if (!PrivateXServer::isAvailable() || QStandardPaths::findExecutable(s("xdotool")).isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup installs them)";
        ASSERT_TRUE(home.isValid());
        // The keyring is the wrapper's, shared by the tests of this run: each test starts
        // signed out and stores what it needs.
        (void)runCoro(tokenStore().remove());
        ASSERT_TRUE(xserver.start());
        if (PrivatePulseAudio::isAvailable()) {
            const std::optional<QString> failure = pulse.start();
            ASSERT_FALSE(failure) << failure->toStdString();
        }
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    // The app's own environment: this test's X server, sound server and session bus (with
    // its keyring), the stand-in, and a home of its own for everything it stores.
    void launch()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(s("DISPLAY"), QString::fromLatin1(xserver.displayName()));
        environment.insert(s("QT_QPA_PLATFORM"), s("xcb"));
        environment.remove(s("WAYLAND_DISPLAY"));
        environment.insert(s("XDG_DATA_HOME"), home.filePath(s("data")));
        environment.insert(s("XDG_CONFIG_HOME"), home.filePath(s("config")));
        environment.insert(s("XDG_CACHE_HOME"), home.filePath(s("cache")));
        environment.insert(s("VOXTIDE_API_URL"), backend.apiBaseURL().toString());
        environment.insert(s("VOXTIDE_SKIP_SCHEME_REGISTRATION"), s("1"));
        environment.insert(s("VOXTIDE_TEST_SCREEN_REPORT"), s("1"));
        if (PrivatePulseAudio::isAvailable())
            environment.insert(s("PULSE_SERVER"), pulse.serverAddress());
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        endWithParent(app);
        QObject::connect(&app, &QProcess::readyReadStandardOutput, [this] { output += app.readAllStandardOutput(); });
        QObject::connect(&app, &QProcess::readyReadStandardError, [this] { errors += app.readAllStandardError(); });
        app.start(s(VOXTIDE_EXECUTABLE), {});
        ASSERT_TRUE(app.waitForStarted(30000));
    }

    [[nodiscard]] static KeychainTokenStore tokenStore()
    {
        return KeychainTokenStore(std::make_shared<QtKeychainSecretStore>(QString(KeychainTokenStore::service)));
    }

    // Where the report's next line will start: searching for "\n<line>" from here finds only
    // lines written after now (the last line written so far ends with the newline here).
    [[nodiscard]] qsizetype now() const { return std::max<qsizetype>(0, output.size() - 1); }

    [[nodiscard]] bool printed(const QByteArray &prefix) const { return output.startsWith(prefix) || output.contains('\n' + prefix); }

    [[nodiscard]] QString xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(s("DISPLAY"), QString::fromLatin1(xserver.displayName()));
        tool.setProcessEnvironment(environment);
        tool.start(s("xdotool"), arguments);
        if (!tool.waitForFinished(30000))
            return {};
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The app's windows that are mapped, with their sizes.
    [[nodiscard]] std::vector<std::pair<QString, Geometry>> visibleWindows() const
    {
        std::vector<std::pair<QString, Geometry>> windows;
        const QString ids = xdotool({s("search"), s("--onlyvisible"), s("--pid"), QString::number(app.processId())});
        for (const QString &id : ids.split(u'\n', Qt::SkipEmptyParts)) {
            const QString shell = xdotool({s("getwindowgeometry"), s("--shell"), id});
            const QRegularExpressionMatch width = QRegularExpression(s("WIDTH=(\\d+)")).match(shell);
            const QRegularExpressionMatch height = QRegularExpression(s("HEIGHT=(\\d+)")).match(shell);
            if (width.hasMatch() && height.hasMatch())
                windows.push_back({id, Geometry{width.captured(1).toInt(), height.captured(1).toInt()}});
        }
        return windows;
    }

    // The visible windows once there are at least `count` of them; fewer when they do not come.
    [[nodiscard]] std::vector<std::pair<QString, Geometry>> waitForWindows(std::size_t count) const
    {
        std::vector<std::pair<QString, Geometry>> windows;
        (void)spinUntil([&] {
            windows = visibleWindows();
            return windows.size() >= count;
        });
        return windows;
    }

    // A control of the main window as the screen report last showed it, from the report's
    // text at `from` on.
    struct Control
    {
        bool enabled = false;
        QPoint centre;
        QString name;
    };
    [[nodiscard]] std::optional<Control> control(const QString &id, qsizetype from = 0) const
    {
        const QByteArray head = "\ncontrol: " + id.toUtf8() + ' ';
        const qsizetype at = output.lastIndexOf(head);
        if (at < from)
            return std::nullopt;
        const qsizetype end = output.indexOf('\n', at + 1);
        const QString line = QString::fromUtf8(output.mid(at + head.size(), end < 0 ? -1 : end - at - head.size()));
        static const QRegularExpression pattern(s("^(enabled|disabled) (-?\\d+),(-?\\d+) (\\d+)x(\\d+) ?(.*)$"));
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            return std::nullopt;
        const int x = match.captured(2).toInt();
        const int y = match.captured(3).toInt();
        return Control{match.captured(1) == s("enabled"),
                       QPoint(x + match.captured(4).toInt() / 2, y + match.captured(5).toInt() / 2), match.captured(6)};
    }

    // Waits for the control to be reported enabled (after `from`) and clicks its middle.
    [[nodiscard]] bool click(const QString &id, qsizetype from = 0)
    {
        std::optional<Control> found;
        if (!spinUntil([&] {
                found = control(id, from);
                return found && found->enabled;
            }))
            return false;
        // (No --sync: it waits for a move, and never returns when the pointer is there already.)
        (void)xdotool({s("mousemove"), QString::number(found->centre.x()), QString::number(found->centre.y()),
                       s("sleep"), s("0.2"), s("click"), s("1")});
        return true;
    }

    // The caption stage's newest report: its rows and whether it follows.
    [[nodiscard]] std::optional<std::pair<int, bool>> captions(qsizetype from = 0) const
    {
        const qsizetype at = output.lastIndexOf("\ncaptions: ");
        if (at < 0 || at < from)
            return std::nullopt;
        const qsizetype end = output.indexOf('\n', at + 1);
        const QString line = QString::fromUtf8(output.mid(at + 1, end < 0 ? -1 : end - at - 1));
        static const QRegularExpression pattern(s("^captions: (\\d+) rows, (following|not following)$"));
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            return std::nullopt;
        return std::pair{match.captured(1).toInt(), match.captured(2) == s("following")};
    }

    [[nodiscard]] std::string diagnostics() const
    {
        return "\n--- stdout ---\n" + output.toStdString() + "\n--- stderr ---\n" + errors.toStdString();
    }

    QTemporaryDir home;
    PrivateXServer xserver;
    PrivatePulseAudio pulse;
    StandInBackend backend;
    QProcess app;
    QByteArray output;
    QByteArray errors;
};

TEST_F(MainWindowEndToEnd, OpensTheMainWindowAndShowsTheRestrictionOfTheFirstRefusedRequest)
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
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; })) << diagnostics();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << diagnostics();
    EXPECT_EQ(app.exitCode(), 0) << diagnostics();
}

TEST_F(MainWindowEndToEnd, ClosingTheMainWindowEndsTheAppCleanly)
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

TEST_F(MainWindowEndToEnd, AStopRequestClosesTheWindowsAndEndsCleanlyEvenUnderACard)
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
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; })) << diagnostics();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << diagnostics();
    EXPECT_EQ(app.exitCode(), 0) << diagnostics();
}

// The live page of the app itself: a start the service refuses shows its banner; the next
// start records the lecture playing into the sound server and the stage follows its
// captions, lets the reader scroll back and returns with "Latest"; pause shows in the clock,
// and the stop asks first, as the user's preference says.
TEST_F(MainWindowEndToEnd, TheLivePageRecordsTheLectureAndItsStageFollowsTheCaptions)
{
    if (!PrivatePulseAudio::isAvailable() || QStandardPaths::findExecutable(s("espeak-ng")).isEmpty())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QString token = backend.acceptToken(
        s("e2e-user"), jwt(QJsonObject{{s("sub"), s("e2e-user")}, {s("exp"), expiry.toSecsSinceEpoch()}}));
    ASSERT_TRUE(runCoro(tokenStore().save(StoredAuthSession{token, s("refresh-e2e"), expiry,
                                                           AccountIdentity::make(s("Ada"), s("ada@example.test"))})));
    {
        // The student hears the lecture through the computer and wants to be asked before a
        // recording stops.
        UserDefaults defaults(home.filePath(s("config/Voxtide/Voxtide.json")));
        AppPreferences preferences(defaults);
        preferences.setDefaultInputKind(AudioInputKind::system);
        preferences.setConfirmsBeforeStopping(true);
    }
    const QByteArray refusalBody = R"({"error":"maintenance","message":"Down for maintenance."})";
    backend.queueAnswer("POST", "/api/v1/sessions", StandInAnswer::json(503, refusalBody));

    launch();
    ASSERT_TRUE(spinUntil([&] { return printed("bootstrapped"); })) << diagnostics();

    // The first start meets the refusal; the window says so in its banner.
    qsizetype mark = now();
    ASSERT_TRUE(click(s("start-recording"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return output.indexOf("\nbanner: ", mark) >= 0; })) << diagnostics();
    // A refusal without a text of its own reads as the service's status and answer.
    EXPECT_TRUE(output.indexOf("\nbanner: API request failed (503): " + refusalBody, mark) >= 0) << diagnostics();

    // The lecture plays; the second start records it.
    const QString speech = pulse.makeSpeech(s("Cells divide, and proteins fold into the shapes that decide their work."), 90);
    ASSERT_FALSE(speech.isEmpty()) << "espeak-ng or sox failed";
    std::unique_ptr<QProcess> player = pulse.play(speech, s("lecture"));
    ASSERT_TRUE(player->waitForStarted(5000));
    mark = now();
    ASSERT_TRUE(click(s("start-recording"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Control> stop = control(s("start-stop-recording"), mark);
        return stop && stop->name == s("Stop recording");
    })) << diagnostics();

    // Captions arrive and the stage follows them, until they no longer fit on the page.
    ASSERT_TRUE(spinUntil([&] {
        const auto stage = captions(mark);
        return stage && stage->first >= 14;
    })) << diagnostics();
    EXPECT_TRUE(captions()->second) << diagnostics();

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
        return stage && !stage->second;
    })) << diagnostics();
    ASSERT_TRUE(click(s("caption-stage-jump"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const auto stage = captions(mark);
        return stage && stage->second;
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

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; })) << diagnostics();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << diagnostics();
    EXPECT_EQ(app.exitCode(), 0) << diagnostics();
}

} // namespace
