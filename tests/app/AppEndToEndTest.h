#pragma once

// The fixture of the tests that start the application itself, as a user starts it: the
// real `voxtide` binary on a private X server, with a private sound server, the Secret
// Service of run-with-secret-service.sh, and the stand-in back end on loopback. The window
// is found and measured from outside (xdotool); what it shows is read through the app's
// screen report (VOXTIDE_TEST_SCREEN_REPORT), one line per thing on screen.
//
// Run through run-with-secret-service.sh (ctest does); run directly, the tests skip rather
// than touch the user's own keyring.

#include "audio/PrivatePulseAudio.h"
#include "audio/PrivateXServer.h"
#include "auth/TestJwt.h"
#include "auth/KeychainTokenStore.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace AppEndToEnd {

using ::s;

// Runs the event loop until `done`; false when `timeout` passed first.
[[nodiscard]] bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A base64url JWT with the given payload; the signature is never checked.
using AuthTest::jwt;

// Asks a window to close the way a window manager's close button does (WM_DELETE_WINDOW).
[[nodiscard]] bool requestClose(const QByteArray &display, const QString &windowID);

struct Geometry
{
    int width = 0;
    int height = 0;
};

// A control as the screen report last showed it.
struct Control
{
    bool enabled = false;
    QPoint centre;
    QString name;
};

// The caption stage as the screen report last showed it.
struct Captions
{
    int rows = 0;
    bool following = false;
    int translated = 0;
};

class Test : public ::testing::Test
{
protected:
    Test();
    ~Test() override;

    void SetUp() override;
    void TearDown() override;

    // The app's own environment: this test's X server, sound server and session bus (with
    // its keyring), the stand-in, and a home of its own for everything it stores.
    [[nodiscard]] virtual QProcessEnvironment environment() const;

    // Starts the app with `arguments`; what it printed before is forgotten.
    void launch(const QStringList &arguments = {});
    // launch(), then waits until the app says it has bootstrapped (its window is up and its
    // session restored); a fatal failure when it does not.
    void launchBootstrapped(const QStringList &arguments = {});
    // launchBootstrapped(), then waits for the app's one window and gives it the keyboard, as
    // a window manager would (there is none here); `mainWindow` is that window. A fatal
    // failure when it does not come.
    void launchFocused(const QStringList &arguments = {});
    // A stop request (scripts/run's, a terminal's Ctrl+C): whether the app then ended in
    // order, with status 0.
    [[nodiscard]] bool terminate();

    [[nodiscard]] static KeychainTokenStore tokenStore();
    // Keeps in the keyring a session Ada signed in to earlier, good for another hour, whose
    // token the stand-in accepts; false when the keyring refused it.
    [[nodiscard]] bool storeSignedInSession();
    // Whether the private sound server and the speech synthesiser a recording needs are here.
    [[nodiscard]] static bool canPlayLectures();
    // The app will hear the computer's sound (the lecture played into the sound server).
    void listenToTheComputer();
    // The student's microphone hears the lecture: the sound server's default source is one
    // of its own fed by what plays (the app does not take the monitor of an output for a
    // microphone). Fails the test when the sound server refuses.
    void hearTheLectureThroughTheMicrophone();
    // Sign-in goes to the stand-in, as scripts/run points a development run at it.
    void signInThroughTheStandIn(QProcessEnvironment &environment) const;
    // `sentence` spoken into the private sound server for `seconds`, from now; null when the
    // speech could not be made or played.
    [[nodiscard]] std::unique_ptr<QProcess> playLecture(const QString &sentence, int seconds);

    // Where the report's next line will start: searching for "\n<line>" from here finds only
    // lines written after now (the last line written so far ends with the newline here).
    [[nodiscard]] qsizetype now() const;
    [[nodiscard]] bool printed(const QByteArray &prefix) const;
    // The rest of the first line after `from` that starts with `prefix`.
    [[nodiscard]] std::optional<QByteArray> lineAfter(const QByteArray &prefix, qsizetype from) const;
    // The middle of the newest row of the list `list` reported after `from` that shows `text`.
    [[nodiscard]] std::optional<QPoint> rowCentre(const QString &list, const QString &text, qsizetype from) const;
    // The rest of the newest whole line that starts with `prefix`, when it came after `from`
    // and `pattern` matches it.
    [[nodiscard]] std::optional<QRegularExpressionMatch> lastLineAfter(const QByteArray &prefix,
                                                                       const QRegularExpression &pattern,
                                                                       qsizetype from) const;

    [[nodiscard]] QString xdotool(const QStringList &arguments) const;
    // Types `keys` ("ctrl+r", "Return") into the focused window, whatever modifiers are down.
    void press(const char *keys) const { (void)xdotool({s("key"), s("--clearmodifiers"), s(keys)}); }
    // The app's windows that are mapped, with their sizes.
    [[nodiscard]] std::vector<std::pair<QString, Geometry>> visibleWindows() const;
    // The visible windows once there are at least `count` of them; fewer when they do not come.
    [[nodiscard]] std::vector<std::pair<QString, Geometry>> waitForWindows(std::size_t count) const;

    // A control as the screen report last showed it, from the report's text at `from` on.
    [[nodiscard]] std::optional<Control> control(const QString &id, qsizetype from = 0) const;
    // Waits for the control to be reported enabled (after `from`) and clicks its middle.
    [[nodiscard]] bool click(const QString &id, qsizetype from = 0);
    // Where the first sheet after `from` whose texts include `text` was reported.
    [[nodiscard]] std::optional<qsizetype> sheetShowing(const QString &text, qsizetype from) const;
    // The sheet's X window: the smaller of the app's two visible ones; empty when the
    // second does not come.
    [[nodiscard]] QString sheetWindow() const;
    // Keys go to the focused window, and there is no window manager to focus one on a click.
    void focusWindow(const QString &window) const { (void)xdotool({s("windowfocus"), s("--sync"), window}); }
    void type(const QString &text) const
    {
        (void)xdotool({s("type"), s("--clearmodifiers"), s("--delay"), s("40"), text});
    }
    // Whether the main window shows a running recording, from `from` on.
    [[nodiscard]] bool recording(qsizetype from) const;

    // The caption stage's newest report (after `from`).
    [[nodiscard]] std::optional<Captions> captions(qsizetype from = 0) const;
    // Waits until the caption stage reports at least `rows` rows after `from`.
    [[nodiscard]] bool captionRowsReach(int rows, qsizetype from);
    // Waits until the recording button, reported after `from`, reads "Stop recording".
    [[nodiscard]] bool stopButtonShows(qsizetype from);
    // Waits until the recording button, reported after `from`, reads "Start recording" again.
    [[nodiscard]] bool startButtonShows(qsizetype from);

    // Writes the whole X screen to <screenshots>/<name>.png; false when it could not.
    [[nodiscard]] bool screenshot(const QString &name) const;

    [[nodiscard]] std::string diagnostics() const;

    QTemporaryDir home;
    PrivateXServer xserver;
    PrivatePulseAudio pulse;
    StandInBackend backend;
    QProcess app;
    // The X window of the app's main window, once launchFocused() found it.
    QString mainWindow;
    // The lecture playing into the sound server, when the test plays one; stopped at the end.
    std::unique_ptr<QProcess> lecture;
    QByteArray output;
    QByteArray errors;
};

} // namespace AppEndToEnd
