// The real app's main thread in a live lecture, measured from outside, against its floor in
// the same run.
//
//   LiveAppSecond: the `voxtide` binary itself, signed in, on a private X server with its
//     main window on the live page (the inspector's live outline beside the captions) and
//     the floating captions window both shown. It hears the computer's sound from a private
//     PulseAudio, into whose null output a spoken lecture plays; the audio goes through the
//     real websocket to the stand-in back end (in this process, out of the app's), which
//     answers with captions, their translations, the summary and the outline; the recording
//     writer keeps the lecture. The accessibility bridge is on
//     (QT_LINUX_ACCESSIBILITY_ALWAYS_ON, with the desktop's accessibility switch on), and a
//     listener registered for what a screen reader hears takes the app's events, as Orca
//     would (screen_reader:1; with 0 the bridge is on and nobody listens, so that it sends
//     no events). The app is driven through the accessibility bus as a screen reader's user
//     would; nothing reads its tree while it is measured.
//
//   The floor, voxtide_bare_live_windows (BareLiveWindows.h), a program of its own on a
//     private X server of its own: two bare Qt windows of the same sizes that show the
//     recording dot, the newest caption in both windows, its translation's caret on the
//     blink schedule and, while a translation is still to come, "Translating…" with its
//     sheen. It takes the stand-in's pace: a message every 0.5 s of speech, the source and
//     its translation together (the stand-in sends both at once, so the app shows the caret
//     and never the sheen), the delta at half a second and the final at the second.
//
// After a warm-up of `warmUp` with the captions flowing, `rounds` rounds take turns between
// the two, which goes first changing each round, each for `span`. A figure is the main
// thread's processor time (utime + stime of /proc/<pid>/task/<pid>/stat) over the span's
// wall time, one core being 100 %:
//   main_cpu_pct (goal 1.5) and bare_main_cpu_pct, medians of the rounds;
//   app_over_bare (goal 2): the median of the rounds' ratios;
//   main_cpu_pct_min, main_cpu_pct_max, app_over_bare_min, app_over_bare_max;
//   main_cpu_pct_sched: the same from the scheduler's nanosecond account
//     (/proc/<pid>/task/<pid>/schedstat), which the clock ticks of stat round;
//   process_cpu_pct: every thread of the app (capture, encoder, network, accessibility);
//   events_per_s: the stand-in's realtime events sent in the app's spans, captions_per_s
//     the finals of source lines among them.
// Paints and flushes are not counted here: from outside they would take the X server's
// damage extension, which the build does not have; voxtide_live_views_bench counts paints
// of the same windows in process.
//
// build/bench/voxtide_live_app_bench
#include "app/ScreenReaderBus.h"
#include "audio/ChildProcess.h"
#include "audio/PrivatePulseAudio.h"
#include "audio/PrivateXServer.h"
#include "auth/SignedInSession.h"
#include "AppBenchMain.h"
#include "PrivateKeyring.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "standin/StandInState.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using AppBench::median;
using AppBench::spin;
using AppBench::spinUntil;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto warmUp = 8s;
constexpr auto bareWarmUp = 2s;
constexpr auto span = 15s;
constexpr int rounds = 3;
constexpr double shareGoal = 1.5;
constexpr double ratioGoal = 2.0;
// The stand-in's pace (RealtimeSpeech): a delta at half a second of speech, the final at the
// second, each with its translation.
const QStringList standInPace{QStringLiteral("500"), QStringLiteral("2"), QStringLiteral("0")};

// A thread's processor time so far: the ticks of stat in seconds, and the scheduler's
// nanoseconds in seconds; none when the thread is gone.
struct ThreadTimes
{
    double ticks = 0;
    double scheduled = 0;
};

std::optional<double> statSeconds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The name in parentheses may hold spaces; the fields are counted after its end, where
    // field 3 (the state) is the first: utime is field 14, stime field 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

std::optional<ThreadTimes> mainThreadTimes(qint64 pid)
{
    const QString task = s("/proc/%1/task/%1/").arg(pid);
    const std::optional<double> ticks = statSeconds(task + s("stat"));
    QFile schedstat(task + s("schedstat"));
    if (!ticks || !schedstat.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ThreadTimes{*ticks, schedstat.readAll().split(' ').value(0).toDouble() / 1e9};
}

// One span of a program's main thread, in % of a core.
struct Share
{
    double main = 0;
    double scheduled = 0;
    double process = 0;
};

std::optional<Share> measure(qint64 pid, std::chrono::milliseconds duration)
{
    const std::optional<ThreadTimes> before = mainThreadTimes(pid);
    const std::optional<double> processBefore = statSeconds(s("/proc/%1/stat").arg(pid));
    const Clock::time_point start = Clock::now();
    spin(duration);
    const std::optional<ThreadTimes> after = mainThreadTimes(pid);
    const std::optional<double> processAfter = statSeconds(s("/proc/%1/stat").arg(pid));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (!before || !after || !processBefore || !processAfter)
        return std::nullopt;
    return Share{(after->ticks - before->ticks) / wall * 100, (after->scheduled - before->scheduled) / wall * 100,
                 (*processAfter - *processBefore) / wall * 100};
}

// A child that ends with this process, whose output is read as it comes.
class Child final
{
public:
    Child()
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { output += process.readAllStandardOutput(); });
        QObject::connect(&process, &QProcess::readyReadStandardError, [this] { errors += process.readAllStandardError(); });
        endWithParent(process);
    }
    ~Child() { stop(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // A stop request, then the end by force when it is not heeded; whether it ended by itself.
    bool stop()
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (spinUntil([this] { return process.state() == QProcess::NotRunning; }, 30s))
            return true;
        process.kill();
        process.waitForFinished(5000);
        return false;
    }

    [[nodiscard]] QString problem(const QString &what) const
    {
        return what + s("; it wrote: ") + QString::fromUtf8(errors.right(400)).simplified();
    }

    QProcess process;
    QByteArray output;
    QByteArray errors;
};

// The app's node with `name` on screen, read from the bus; none while it is not there.
std::optional<AccessibleNode> showing(const ScreenReaderBus &bus, const QString &name)
{
    const std::optional<AccessibleNode> tree = bus.tree();
    if (!tree)
        return std::nullopt;
    const AccessibleNode *found = tree->find([&](const AccessibleNode &node) {
        return node.name == name && node.has("showing") && node.has("enabled");
    });
    return found ? std::optional<AccessibleNode>(*found) : std::nullopt;
}

// Waits for the control named `name` and presses it as a screen reader's user does; when it
// does not come, says what the app showed instead.
bool pressWhenShown(const ScreenReaderBus &bus, const QString &name)
{
    std::optional<AccessibleNode> control;
    if (spinUntil([&] { return (control = showing(bus, name)).has_value(); }, 60s))
        return bus.press(control->role, name);
    const std::optional<AccessibleNode> tree = bus.tree();
    std::fprintf(stderr, "no \"%s\" on screen; the app's tree:\n%s\n", qPrintable(name),
                 tree ? qPrintable(tree->dump()) : "(the app is not on the bus)");
    return false;
}

// The realtime events the stand-in has sent to every session, and the source lines' finals.
struct Sent
{
    qsizetype events = 0;
    qsizetype captions = 0;
};

Sent sentEvents(const StandInBackend &backend)
{
    Sent sent;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        for (const RealtimeSessionRecord &session : std::as_const(state.realtime.sessions)) {
            sent.events += session.eventTypes.size();
            sent.captions += session.eventTypes.count(s("source.transcript.final"));
        }
    });
    return sent;
}

void LiveAppSecond(benchmark::State &state)
{
    if (!PrivateXServer::isAvailable() || !PrivatePulseAudio::isAvailable()
        || QStandardPaths::findExecutable(s("espeak-ng")).isEmpty() || !ScreenReaderBus::isAvailable()) {
        state.SkipWithError("Xvfb, pulseaudio, espeak-ng, at-spi2-core or pyatspi is missing (scripts/setup installs them)");
        return;
    }
    if (!AppBench::keyringOrSkip(state))
        return;
    PrivateXServer appDisplay;
    PrivateXServer bareDisplay;
    PrivatePulseAudio pulse;
    if (!appDisplay.start() || !bareDisplay.start()) {
        state.SkipWithError("a private X server did not start");
        return;
    }
    if (const std::optional<QString> failure = pulse.start()) {
        state.SkipWithError(failure->toStdString().c_str());
        return;
    }
    StandInBackend backend;
    QTemporaryDir home;
    const QString config = home.filePath(s("config"));
    if (!AuthTest::storeSignedInSession(backend, s("bench-user"), s("refresh-bench"))) {
        state.SkipWithError("the keyring refused the stored session");
        return;
    }
    // The student records what the computer plays.
    UserDefaults defaults(config + s("/Voxtide/Voxtide.json"));
    AppPreferences(defaults).setDefaultInputKind(AudioInputKind::system);

    const bool screenReader = state.range(0) != 0;
    ScreenReaderBus bus;
    if (const std::optional<QString> failure
        = bus.start(screenReader ? ScreenReaderBus::Listening::on : ScreenReaderBus::Listening::off)) {
        state.SkipWithError(failure->toStdString().c_str());
        return;
    }
    const auto lectureSeconds = std::chrono::duration_cast<std::chrono::seconds>(
        60s + warmUp + rounds * 2 * (span + bareWarmUp + 5s));
    const QString speech = pulse.makeSpeech(
        s("Enzymes lower the energy a reaction needs to begin, and the cell keeps them busy all day long."),
        int(lectureSeconds.count()));
    const std::unique_ptr<QProcess> lecture = speech.isEmpty() ? nullptr : pulse.play(speech, s("lecture"));
    if (!lecture || !lecture->waitForStarted(5000)) {
        state.SkipWithError("espeak-ng, sox or the sound server failed");
        return;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("DISPLAY"), QString::fromLatin1(appDisplay.displayName()));
    environment.insert(s("QT_QPA_PLATFORM"), s("xcb"));
    environment.remove(s("WAYLAND_DISPLAY"));
    environment.remove(s("VOXTIDE_TEST_SCREEN_REPORT"));
    environment.insert(s("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), s("1"));
    environment.insert(s("XDG_DATA_HOME"), home.filePath(s("data")));
    environment.insert(s("XDG_CONFIG_HOME"), config);
    environment.insert(s("XDG_CACHE_HOME"), home.filePath(s("cache")));
    const AppBench::RuntimeFolder runtime;
    if (!runtime.isValid()) {
        state.SkipWithError("no runtime folder for the app");
        return;
    }
    environment.insert(s("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(s("VOXTIDE_API_URL"), backend.apiBaseURL().toString());
    environment.insert(s("VOXTIDE_SKIP_SCHEME_REGISTRATION"), s("1"));
    environment.insert(s("PULSE_SERVER"), pulse.serverAddress());
    AppBench::keyring()->addTo(environment);

    Child app;
    app.process.setProcessEnvironment(environment);
    app.process.start(s(VOXTIDE_EXECUTABLE), {});
    if (!app.process.waitForStarted(30000)) {
        state.SkipWithError("the app did not start");
        return;
    }
    // Recording first, so that the floating window opens on a running lecture.
    if (!pressWhenShown(bus, s("Start recording"))
        || !spinUntil([&] { return showing(bus, s("Stop recording")).has_value(); }, 60s)) {
        state.SkipWithError(app.problem(s("the app did not start recording")).toStdString().c_str());
        return;
    }
    if (!pressWhenShown(bus, s("Show floating captions"))
        || !spinUntil([&] { return showing(bus, s("Hide floating captions")).has_value(); }, 60s)) {
        state.SkipWithError(app.problem(s("the floating captions did not open")).toStdString().c_str());
        return;
    }
    if (!spinUntil([&] { return sentEvents(backend).captions >= 2; }, 60s)) {
        state.SkipWithError("no captions came from the stand-in");
        return;
    }
    spin(warmUp);
    // To see what was measured: VOXTIDE_BENCH_SCREENSHOT=<file.png> keeps the app's screen.
    if (const QString shot = qEnvironmentVariable("VOXTIDE_BENCH_SCREENSHOT"); !shot.isEmpty())
        (void)QProcess::execute(s("ffmpeg"), {s("-loglevel"), s("error"), s("-y"), s("-f"), s("x11grab"),
                                              s("-video_size"), s("1440x900"), s("-i"),
                                              QString::fromLatin1(appDisplay.displayName()), s("-frames:v"), s("1"),
                                              shot});

    std::vector<double> appShares;
    std::vector<double> appScheduled;
    std::vector<double> appProcess;
    std::vector<double> bareShares;
    std::vector<double> ratios;
    Sent sent;
    double appSeconds = 0;
    const QString bareProgram = s(VOXTIDE_BARE_LIVE_WINDOWS);
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            std::optional<Share> ofApp;
            std::optional<Share> ofBare;
            const auto measureApp = [&] {
                const Sent before = sentEvents(backend);
                const Clock::time_point start = Clock::now();
                ofApp = measure(app.process.processId(), span);
                appSeconds += std::chrono::duration<double>(Clock::now() - start).count();
                const Sent after = sentEvents(backend);
                sent.events += after.events - before.events;
                sent.captions += after.captions - before.captions;
            };
            const auto measureBare = [&] {
                Child bare;
                QProcessEnvironment bareEnvironment = QProcessEnvironment::systemEnvironment();
                bareEnvironment.insert(s("DISPLAY"), QString::fromLatin1(bareDisplay.displayName()));
                bareEnvironment.insert(s("QT_QPA_PLATFORM"), s("xcb"));
                bareEnvironment.remove(s("WAYLAND_DISPLAY"));
                bare.process.setProcessEnvironment(bareEnvironment);
                bare.process.start(bareProgram, standInPace);
                if (spinUntil([&] { return bare.output.contains("shown\n"); }, 30s)) {
                    spin(bareWarmUp);
                    ofBare = measure(bare.process.processId(), span);
                }
                (void)bare.stop();
            };
            if (round % 2 == 0) {
                measureApp();
                measureBare();
            } else {
                measureBare();
                measureApp();
            }
            if (!ofApp || app.process.state() != QProcess::Running) {
                state.SkipWithError(app.problem(s("the app ended during the lecture")).toStdString().c_str());
                return;
            }
            if (!ofBare) {
                state.SkipWithError("the bare windows were not shown");
                return;
            }
            appShares.push_back(ofApp->main);
            appScheduled.push_back(ofApp->scheduled);
            appProcess.push_back(ofApp->process);
            bareShares.push_back(ofBare->main);
            ratios.push_back(ofBare->main > 0 ? ofApp->main / ofBare->main : 0);
            std::fprintf(stderr, "round %d: app %.2f %% (%.2f %% scheduled, %.2f %% the process), bare %.2f %%\n",
                         round + 1, ofApp->main, ofApp->scheduled, ofApp->process, ofBare->main);
        }
        state.SetIterationTime(appSeconds);
    }
    state.counters["main_cpu_pct"] = median(appShares);
    state.counters["main_cpu_pct_min"] = *std::ranges::min_element(appShares);
    state.counters["main_cpu_pct_max"] = *std::ranges::max_element(appShares);
    state.counters["main_cpu_pct_goal"] = shareGoal;
    state.counters["main_cpu_pct_sched"] = median(appScheduled);
    state.counters["process_cpu_pct"] = median(appProcess);
    state.counters["bare_main_cpu_pct"] = median(bareShares);
    state.counters["app_over_bare"] = median(ratios);
    state.counters["app_over_bare_min"] = *std::ranges::min_element(ratios);
    state.counters["app_over_bare_max"] = *std::ranges::max_element(ratios);
    state.counters["app_over_bare_goal"] = ratioGoal;
    state.counters["events_per_s"] = appSeconds > 0 ? double(sent.events) / appSeconds : 0;
    state.counters["captions_per_s"] = appSeconds > 0 ? double(sent.captions) / appSeconds : 0;
    state.counters["rounds"] = rounds;
    state.counters["span_s"] = double(std::chrono::duration_cast<std::chrono::seconds>(span).count());

    lecture->kill();
    lecture->waitForFinished(5000);
    if (!app.stop())
        state.SkipWithError("the app did not end when asked");
}
// One iteration is the whole lecture; the figures are its counters.
BENCHMARK(LiveAppSecond)->ArgName("screen_reader")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
