/*
 * Drives the real application from outside: starts it as a child process on a private X server,
 * sends it input through xdotool, and judges it by the text it prints. Output piles up in one
 * buffer as the event loop runs, and waiting helpers poll that buffer until a condition holds or
 * time runs out. A position in the buffer, taken with now() before an action, lets later searches
 * skip lines printed earlier. Whatever a test stores beforehand has to be in place before
 * launch(), which clears the buffer and so voids older positions.
 */
#include "app/AppEndToEndTest.h"

#include "auth/SignedInSession.h"

#include "audio/ChildProcess.h"
#include "auth/QtKeychainSecretStore.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "support/RunCoro.h"

#include "standin/SignInState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace AppEndToEnd {

// Output of the app reaches the buffer only while events are processed, so a condition on it can
// change only inside this loop.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is tested before the deadline, so one that is already true succeeds even with
    // a zero timeout, and one that came true in the last round of events still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// True means that the server took the message, not that the window closed; a caller has to wait
// for that separately.
bool requestClose(const QByteArray &display, const QString &windowID)
{
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect() returns an object even when it fails, and that object has to be released
        // too.
        xcb_disconnect(connection);
        return false;
    }
    const auto atom = [connection](const char *name) {
        // The 0 asks the server to create the atom when nobody has used the name yet. The reply
        // belongs to the caller, hence the free(), which accepts null.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the server read the data as 32-bit items, which is how the two values below
    // are stored.
    message.format = 32;
    // The ID is the decimal text that xdotool prints; text that is no number becomes window 0.
    message.window = windowID.toUInt();
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is the app.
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

Test::Test()
{
    // These handlers write to `output` and `errors`, which are declared after `app` and so
    // destroyed before it. TearDown() therefore has to end the process while both still exist.
    QObject::connect(&app, &QProcess::readyReadStandardOutput, [this] { output += app.readAllStandardOutput(); });
    QObject::connect(&app, &QProcess::readyReadStandardError, [this] { errors += app.readAllStandardError(); });
}

Test::~Test() = default;

void Test::SetUp()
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
    // Sound is optional here: without PulseAudio the test still runs, and environment() leaves
    // PULSE_SERVER as it was inherited.
    if (PrivatePulseAudio::isAvailable()) {
        const std::optional<QString> failure = pulse.start();
        ASSERT_FALSE(failure) << failure->toStdString();
    }
}

void Test::TearDown()
{
    // Runs even when SetUp() skipped or failed, so both processes may never have been started.
    // Waiting after each kill lets the process end before the servers it uses are destroyed with
    // the fixture.
    if (lecture) {
        lecture->kill();
        lecture->waitForFinished(5000);
    }
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(5000);
    }
}

QProcessEnvironment Test::environment() const
{
    // Starting from the inherited environment keeps the session bus, through which the app reaches
    // the same keyring as tokenStore().
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("DISPLAY"), QString::fromLatin1(xserver.displayName()));
    // Both this and the removal of WAYLAND_DISPLAY keep the window on the private X server when
    // the tests run from a Wayland desktop, where xdotool could not find it.
    environment.insert(s("QT_QPA_PLATFORM"), s("xcb"));
    environment.remove(s("WAYLAND_DISPLAY"));
    environment.insert(s("XDG_DATA_HOME"), home.filePath(s("data")));
    // listenToTheComputer() writes its settings file below this same folder, so the two paths have
    // to change together.
    environment.insert(s("XDG_CONFIG_HOME"), home.filePath(s("config")));
    environment.insert(s("XDG_CACHE_HOME"), home.filePath(s("cache")));
    environment.insert(s("VOXTIDE_API_URL"), backend.apiBaseURL().toString());
    environment.insert(s("VOXTIDE_SKIP_SCHEME_REGISTRATION"), s("1"));
    environment.insert(s("VOXTIDE_TEST_SCREEN_REPORT"), s("1"));
    if (PrivatePulseAudio::isAvailable())
        environment.insert(s("PULSE_SERVER"), pulse.serverAddress());
    return environment;
}

void Test::launch(const QStringList &arguments)
{
    output.clear();
    errors.clear();
    app.setProcessEnvironment(environment());
    // Keeps error messages out of `output`, where they could break up the report lines being
    // searched.
    app.setProcessChannelMode(QProcess::SeparateChannels);
    endWithParent(app);
    app.start(s(VOXTIDE_EXECUTABLE), arguments);
    ASSERT_TRUE(app.waitForStarted(30000));
}

void Test::launchBootstrapped(const QStringList &arguments)
{
    // A fatal assertion only returns from the function it is in. Without this wrapper a failed
    // start would go on to wait a full minute for output that cannot come.
    ASSERT_NO_FATAL_FAILURE(launch(arguments));
    ASSERT_TRUE(spinUntil([&] { return printed("bootstrapped"); })) << diagnostics();
}

void Test::launchFocused(const QStringList &arguments)
{
    ASSERT_NO_FATAL_FAILURE(launchBootstrapped(arguments));
    const std::vector<std::pair<QString, Geometry>> windows = waitForWindows(1);
    // waitForWindows() is content with one window or more, so the exact count is checked here: a
    // second window at startup fails the test.
    ASSERT_EQ(windows.size(), 1u) << diagnostics();
    mainWindow = windows.front().first;
    focusWindow(mainWindow);
}

bool Test::captionRowsReach(int rows, qsizetype from)
{
    return spinUntil([&] {
        const std::optional<Captions> stage = captions(from);
        return stage && stage->rows >= rows;
    });
}

bool Test::stopButtonShows(qsizetype from)
{
    return spinUntil([&] {
        const std::optional<Control> stop = control(s("start-stop-recording"), from);
        return stop && stop->name == s("Stop recording");
    });
}

// The button has this name before a recording as well, so `from` should be taken after the
// recording began; otherwise the older report satisfies the wait at once.
bool Test::startButtonShows(qsizetype from)
{
    return spinUntil([&] {
        const std::optional<Control> start = control(s("start-stop-recording"), from);
        return start && start->name == s("Start recording");
    });
}

bool Test::terminate()
{
    ::kill(pid_t(app.processId()), SIGTERM);
    if (!spinUntil([&] { return app.state() == QProcess::NotRunning; }))
        return false;
    // A process that dies of the signal itself counts as a crash exit, so this holds only when the
    // app handles SIGTERM and leaves with status 0.
    return app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
}

KeychainTokenStore Test::tokenStore()
{
    return KeychainTokenStore(std::make_shared<QtKeychainSecretStore>(QString(KeychainTokenStore::service)));
}

// Call it after SetUp(), which empties the keyring, and before the launch that is to restore the
// session.
bool Test::storeSignedInSession()
{
    return AuthTest::storeSignedInSession(backend, s("e2e-user"), s("refresh-e2e"));
}

bool Test::canPlayLectures()
{
    return PrivatePulseAudio::isAvailable() && !QStandardPaths::findExecutable(s("espeak-ng")).isEmpty();
}

void Test::listenToTheComputer()
{
    UserDefaults defaults(home.filePath(s("config/Voxtide/Voxtide.json")));
    AppPreferences(defaults).setDefaultInputKind(AudioInputKind::system);
}

void Test::hearTheLectureThroughTheMicrophone()
{
    ASSERT_GE(pulse.loadModule(s("module-remap-source"),
                               {s("master=vsink.monitor"), s("source_name=lecture-microphone")}),
              0);
    (void)pulse.pactl({s("set-default-source"), s("lecture-microphone")});
    // The result of setting the default is dropped above; reading the default back is what shows
    // that it took effect.
    ASSERT_EQ(pulse.pactl({s("get-default-source")}).trimmed(), s("lecture-microphone"));
}

// Changes only the environment it is given, so an override of environment() can apply it to the
// base result before returning that.
void Test::signInThroughTheStandIn(QProcessEnvironment &environment) const
{
    const QString origin = backend.origin().toString();
    environment.insert(s("VOXTIDE_HOSTED_DOMAIN"), origin);
    environment.insert(s("VOXTIDE_CLIENT_ID"), SignInState().hostedClientID);
    environment.insert(s("VOXTIDE_NATIVE_AUTH_BASE_URL"), origin + s("/api"));
}

// The caller owns the player. Kept in `lecture`, it is stopped by TearDown(); dropped, it ends
// with the pointer.
std::unique_ptr<QProcess> Test::playLecture(const QString &sentence, int seconds)
{
    const QString speech = pulse.makeSpeech(sentence, seconds);
    if (speech.isEmpty())
        return nullptr;
    std::unique_ptr<QProcess> player = pulse.play(speech, s("lecture"));
    if (!player->waitForStarted(5000))
        return nullptr;
    return player;
}

qsizetype Test::now() const
{
    // For "a\nb\n" this gives 3, the index of the last newline, so a following "c" is found as
    // "\nc" from there. Empty output would give -1 and is raised to 0.
    return std::max<qsizetype>(0, output.size() - 1);
}

bool Test::printed(const QByteArray &prefix) const
{
    // The very first line has no newline before it, hence the separate test. The whole output
    // since the launch is searched, and the line need not be finished.
    return output.startsWith(prefix) || output.contains('\n' + prefix);
}

std::optional<QByteArray> Test::lineAfter(const QByteArray &prefix, qsizetype from) const
{
    const qsizetype at = output.indexOf('\n' + prefix, from);
    if (at < 0)
        return std::nullopt;
    // Skips the newline and the prefix. In "\nport: 42\n" with prefix "port: " the match is at 0,
    // the rest starts at 7 and ends at 9, which gives "42".
    const qsizetype start = at + 1 + prefix.size();
    const qsizetype end = output.indexOf('\n', start);
    if (end < 0)
        return std::nullopt; // not written whole yet
    return output.mid(start, end - start);
}

std::optional<QRegularExpressionMatch> Test::lastLineAfter(const QByteArray &prefix, const QRegularExpression &pattern,
                                                          qsizetype from) const
{
    // The last line may still be coming: the newest whole one is the one before it.
    const qsizetype whole = output.lastIndexOf('\n');
    // Searching back from before the last newline leaves out a line still being written: in
    // "x\nrow: 1\nro" the last newline is at 8, and "\nrow: " is found at 1.
    const qsizetype at = whole < 0 ? -1 : output.lastIndexOf('\n' + prefix, whole - 1);
    if (at < from || at < 0)
        return std::nullopt;
    const qsizetype start = at + 1 + prefix.size();
    QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output.mid(start, output.indexOf('\n', start) - start)));
    // A newest line that does not fit the pattern ends the search; older lines are not tried in
    // its place.
    if (!match.hasMatch())
        return std::nullopt;
    return match;
}

std::optional<QPoint> Test::rowCentre(const QString &list, const QString &text, qsizetype from) const
{
    static const QRegularExpression line(s("^row: (\\S+) \\d+ (-?\\d+),(-?\\d+) (\\d+)x(\\d+) (.*)$"));
    std::optional<QPoint> centre;
    // Each step moves on by only one character, because the newline that ends one row is also the
    // one that begins the next.
    for (qsizetype at = output.indexOf("\nrow: ", from); at >= 0; at = output.indexOf("\nrow: ", at + 1)) {
        const qsizetype end = output.indexOf('\n', at + 1);
        if (end < 0)
            break;
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(output.mid(at + 1, end - at - 1)));
        // Later matches overwrite earlier ones, so the newest report wins. "row: notes 3 10,20
        // 200x40 Biology" gives the centre (110, 40).
        if (match.hasMatch() && match.captured(1) == list && match.captured(6).contains(text))
            centre = QPoint(match.captured(2).toInt() + match.captured(4).toInt() / 2,
                            match.captured(3).toInt() + match.captured(5).toInt() / 2);
    }
    return centre;
}

QString Test::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this the commands would go to the desktop of whoever runs the tests.
    environment.insert(s("DISPLAY"), QString::fromLatin1(xserver.displayName()));
    tool.setProcessEnvironment(environment);
    tool.start(s("xdotool"), arguments);
    // Also false when the tool could not be started. The exit code is not looked at, so callers
    // judge by the text, and a search that finds nothing gives an empty one.
    if (!tool.waitForFinished(30000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

std::vector<std::pair<QString, Geometry>> Test::visibleWindows() const
{
    std::vector<std::pair<QString, Geometry>> windows;
    const QString ids = xdotool({s("search"), s("--onlyvisible"), s("--pid"), QString::number(app.processId())});
    for (const QString &id : ids.split(u'\n', Qt::SkipEmptyParts)) {
        const QString shell = xdotool({s("getwindowgeometry"), s("--shell"), id});
        const QRegularExpressionMatch width = QRegularExpression(s("WIDTH=(\\d+)")).match(shell);
        const QRegularExpressionMatch height = QRegularExpression(s("HEIGHT=(\\d+)")).match(shell);
        // A window can vanish between the search and this query; it then has no size to read and
        // is left out.
        if (width.hasMatch() && height.hasMatch())
            windows.push_back({id, Geometry{width.captured(1).toInt(), height.captured(1).toInt()}});
    }
    return windows;
}

std::vector<std::pair<QString, Geometry>> Test::waitForWindows(std::size_t count) const
{
    std::vector<std::pair<QString, Geometry>> windows;
    (void)spinUntil([&] {
        // Keeps the latest look even when the wait times out, so callers have to check the size of
        // what they get.
        windows = visibleWindows();
        return windows.size() >= count;
    });
    return windows;
}

std::optional<Control> Test::control(const QString &id, qsizetype from) const
{
    // The closing space makes the ID match whole: "play" does not find a control called
    // "play-all".
    const QByteArray head = "\ncontrol: " + id.toUtf8() + ' ';
    const qsizetype at = output.lastIndexOf(head);
    // Only the newest report counts, and it has to lie at `from` or later. A control never
    // reported gives -1, which is below every valid `from`.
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
    // "enabled 100,40 81x30 Stop recording" gives the centre (140, 55), the halves being rounded
    // down.
    return Control{match.captured(1) == s("enabled"),
                   QPoint(x + match.captured(4).toInt() / 2, y + match.captured(5).toInt() / 2), match.captured(6)};
}

bool Test::click(const QString &id, qsizetype from)
{
    // Holds the report that ended the wait, so the click goes where the control was last shown
    // enabled.
    std::optional<Control> found;
    if (!spinUntil([&] {
            found = control(id, from);
            return found && found->enabled;
        }))
        return false;
    // (No --sync: it waits for a move, and never returns when the pointer is there already.)
    (void)xdotool({s("mousemove"), QString::number(found->centre.x()), QString::number(found->centre.y()), s("sleep"),
                   s("0.2"), s("click"), s("1")});
    // Says that the control was there to be clicked, not that the click had an effect; tests wait
    // for the effect in the report.
    return true;
}

std::optional<qsizetype> Test::sheetShowing(const QString &text, qsizetype from) const
{
    for (qsizetype at = output.indexOf("\nsheet: ", from); at >= 0; at = output.indexOf("\nsheet: ", at + 1)) {
        // The returned position is that of the newline before the sheet's line, so it can serve as
        // `from` in searches for what was reported with or after the sheet.
        const qsizetype end = output.indexOf('\n', at + 1);
        if (end >= 0 && QString::fromUtf8(output.mid(at, end - at)).contains(text))
            return at;
    }
    return std::nullopt;
}

QString Test::sheetWindow() const
{
    auto windows = waitForWindows(2);
    if (windows.size() < 2)
        return {};
    // Ordered by area, smallest first: a 480x300 sheet (144000) comes before a 1200x800 main
    // window (960000).
    std::ranges::sort(windows, [](const auto &a, const auto &b) {
        return a.second.width * a.second.height < b.second.width * b.second.height;
    });
    return windows.front().first;
}

bool Test::recording(qsizetype from) const
{
    // A single look without waiting. False can also mean that the button has not been reported
    // since `from`; use stopButtonShows() to wait.
    const std::optional<Control> button = control(s("start-stop-recording"), from);
    return button && button->name == s("Stop recording");
}

std::optional<Captions> Test::captions(qsizetype from) const
{
    const qsizetype at = output.lastIndexOf("\ncaptions: ");
    if (at < 0 || at < from)
        return std::nullopt;
    const qsizetype end = output.indexOf('\n', at + 1);
    const QString line = QString::fromUtf8(output.mid(at + 1, end < 0 ? -1 : end - at - 1));
    // The pattern is anchored at the closing word, so a line that is only partly written does not
    // match and the caller's next poll tries again.
    static const QRegularExpression pattern(
        s("^captions: (\\d+) rows, (following|not following), (\\d+) translated$"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return Captions{match.captured(1).toInt(), match.captured(2) == s("following"), match.captured(3).toInt()};
}

bool Test::screenshot(const QString &name) const
{
    const QString folder = s(VOXTIDE_SCREENSHOT_DIR);
    if (!QDir().mkpath(folder) || QStandardPaths::findExecutable(s("ffmpeg")).isEmpty())
        return false;
    // xdotool prints "1280 800" where ffmpeg wants "1280x800".
    const QString size = xdotool({s("getdisplaygeometry")}).replace(u' ', u'x');
    QProcess grab;
    grab.start(s("ffmpeg"), {s("-loglevel"), s("error"), s("-y"), s("-f"), s("x11grab"), s("-video_size"), size,
                             s("-i"), QString::fromLatin1(xserver.displayName()), s("-frames:v"), s("1"),
                             QDir(folder).filePath(name + s(".png"))});
    return grab.waitForFinished(30000) && grab.exitStatus() == QProcess::NormalExit && grab.exitCode() == 0;
}

std::string Test::diagnostics() const
{
    // Covers only the latest launch, and only what the event loop has delivered so far.
    return "\n--- stdout ---\n" + output.toStdString() + "\n--- stderr ---\n" + errors.toStdString();
}

} // namespace AppEndToEnd
