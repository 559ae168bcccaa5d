// Cold start of the application against a bare Qt window: from the moment a process is
// started to the moment its main window's first paint has reached the screen, and the
// resident memory of the process once it has settled, as a multiple of the same figures of
// a bare Qt Widgets window (voxtide_bare_window) built with the app's own flags. A ratio
// says what the app adds to what any Qt window costs on this machine, and holds when the
// machine is busy, because the two programs take turns in one run.
//
// The real binary runs on a private X server (Xvfb) and a private sound server, against
// the stand-in back end on loopback, with a Secret Service of the benchmark's own (a
// private session bus and an unlocked gnome-keyring) that holds a signed-in user's stored
// session: the start a student sees on every launch after the first, keyring lookup
// included. Once on an empty data folder, once on a library of 200 recordings and 2,000
// notes; and once as a new student: an empty data folder and nothing in the keyring, the
// window offering to sign in.
//
// Both programs report their first paint through FirstPaintReport: a steady-clock time
// stamp, the same clock this benchmark reads just before starting the process, so the
// figure includes loading the binary and its libraries.
//
// Counters, over `launches` launches of each program taking turns:
//   start_median_ratio (goal 1.5), start_p95_ratio (goal 2): the app's median and 95th
//     percentile of start-to-first-paint over the bare window's;
//   rss_idle_ratio (goal 1.5): the app's resident set once idle (3 s after the first paint,
//     when the bootstrap and the workspace listing have run) over the bare window's,
//     medians of every fourth launch;
//   start_ms_median, start_ms_p95, start_ms_max, load_ms_median and load_ms_p95 (the part
//     before the program's own code runs: the dynamic loader with every shared library and
//     their static set-up), paint_ms_median (the rest: from main to the first paint),
//     rss_mb_idle, libraries (shared libraries mapped once idle, from /proc/<pid>/maps), and
//     the same with bare_ for the bare window;
//   paint_median_ratio: the app's median from main to the first paint over the bare
//     window's, which tells the program's own work from the loading of its libraries.
//
// For a closer look at the idle app (its memory map, heap or code), four environment
// variables: VOXTIDE_BENCH_LAUNCHES, the launches of each program instead of 20;
// VOXTIDE_BENCH_APP_WRAPPER, a command the app is started under (a profiler; the bare
// window never is); VOXTIDE_BENCH_SETTLE_SECONDS, the time it is given to settle instead of
// 3 s; VOXTIDE_BENCH_AT_IDLE, a command run with the started process's id as its last
// argument whenever the resident set is read, before it is stopped. scripts/startup-order
// uses them.
//
// build/bench/voxtide_cold_start_bench
#include "audio/ChildProcess.h"
#include "audio/PrivatePulseAudio.h"
#include "audio/PrivateXServer.h"
#include "auth/SignedInSession.h"
#include "LibrarySeed.h"
#include "notestore/LocalNoteStore.h"
#include "AppBenchMain.h"
#include "PrivateKeyring.h"
#include "recordings/LocalRecordingStore.h"
#include "support/ProcessMaps.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <memory>
#include <vector>

namespace {

using AppBench::median;
using AppBench::spin;
using AppBench::spinUntil;
using Clock = std::chrono::steady_clock;

using LibrarySeed::noteCount;
using LibrarySeed::recordingCount;
constexpr int launches = 20;
// The resident set is read on every fourth launch, after it has settled.
constexpr int residentEvery = 4;
constexpr auto settleTime = std::chrono::seconds(3);
constexpr double startMedianRatioGoal = 1.5;
constexpr double startP95RatioGoal = 2.0;
constexpr double residentRatioGoal = 1.5;


QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The app's data, settings and cache folders, under one folder of the benchmark's own.
// The library is written where the app will look: this process points the same XDG
// variables there while it writes.
class DataFolder final
{
public:
    explicit DataFolder(bool withLibrary)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(s("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(s("config"))));
        if (!withLibrary)
            return;
        for (int i = 0; i < recordingCount; ++i)
            LocalRecordingStore::save(LibrarySeed::lecture(i));
        LocalNoteStore store;
        LibrarySeed::writeNotes(store);
    }

    [[nodiscard]] QString path(const QString &name) const { return m_root.filePath(name); }
    [[nodiscard]] const AppBench::RuntimeFolder &runtime() const { return m_runtime; }

private:
    QTemporaryDir m_root;
    AppBench::RuntimeFolder m_runtime;
};

// VmRSS of a process, in megabytes; 0 when it cannot be read.
double residentMB(qint64 pid)
{
    QFile status(s("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// The shared libraries (and plugins) a process has mapped; 0 when its maps cannot be read.
int mappedLibraryCount(qint64 pid)
{
    const std::optional<QStringList> files = mappedFiles(pid);
    return files ? int(std::ranges::count_if(*files, isSharedObject)) : 0;
}

struct Launch
{
    double startMs = 0;
    double loadMs = 0; // process start to its own code: the dynamic loader and static set-up
    std::optional<double> residentMB;
    int libraries = 0;
    bool ok = false;
    QString problem;
};

// The time stamp of the first report line that starts with `prefix`.
qint64 reportedTime(const QByteArray &output, const QByteArray &prefix)
{
    const qsizetype line = output.startsWith(prefix) ? 0 : output.indexOf('\n' + prefix) + 1;
    const qsizetype at = line + prefix.size();
    return output.mid(at, output.indexOf('\n', at) - at).toLongLong();
}

bool printed(const QByteArray &output, const QByteArray &prefix)
{
    return output.startsWith(prefix) || output.contains('\n' + prefix);
}

// One start of `program`. With `settle`, the resident set and the mapped libraries are read
// once it has idled; without, it is stopped as soon as every one of `doneLines` has come, so
// that the next start finds nothing of it running.
Launch launchOnce(const QString &program, const QProcessEnvironment &environment, bool settle,
                  const QList<QByteArray> &doneLines)
{
    Launch result;
    QProcess app;
    app.setProcessEnvironment(environment);
    endWithParent(app);
    QByteArray output;
    QObject::connect(&app, &QProcess::readyReadStandardOutput, [&] { output += app.readAllStandardOutput(); });
    // Kept to say what went wrong when a launch fails.
    QByteArray errors;
    QObject::connect(&app, &QProcess::readyReadStandardError, [&] { errors += app.readAllStandardError(); });

    // A wrapper applies to the app alone: the bare window is the same floor in every run.
    QStringList command{program};
    if (program == s(VOXTIDE_EXECUTABLE))
        command = QProcess::splitCommand(qEnvironmentVariable("VOXTIDE_BENCH_APP_WRAPPER")) + command;
    const Clock::time_point started = Clock::now();
    app.start(command.takeFirst(), command);
    const bool painted = spinUntil([&] { return printed(output, "first-paint "); }, std::chrono::seconds(30));
    if (!painted) {
        result.problem = s("%1 did not paint its window").arg(program);
    } else {
        const qint64 startedNs
            = std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
        result.startMs = double(reportedTime(output, "first-paint ") - startedNs) / 1e6;
        result.loadMs = double(reportedTime(output, "main ") - startedNs) / 1e6;
        if (settle) {
            // A profiler slows the app down many times over: it is given longer to settle.
            const auto settleFor = qEnvironmentVariableIsSet("VOXTIDE_BENCH_SETTLE_SECONDS")
                                       ? std::chrono::seconds(qEnvironmentVariableIntValue("VOXTIDE_BENCH_SETTLE_SECONDS"))
                                       : settleTime;
            spin(std::chrono::duration_cast<std::chrono::milliseconds>(settleFor));
            result.residentMB = residentMB(app.processId());
            result.libraries = mappedLibraryCount(app.processId());
            QStringList atIdle = QProcess::splitCommand(qEnvironmentVariable("VOXTIDE_BENCH_AT_IDLE"));
            if (!atIdle.isEmpty())
                QProcess::execute(atIdle.takeFirst(), atIdle << QString::number(app.processId()));
        }
        for (const QByteArray &line : doneLines) {
            if (!spinUntil([&] { return printed(output, line); }, std::chrono::seconds(30))) {
                result.problem = s("%1 did not report %2").arg(program, QString::fromUtf8(line));
                break;
            }
        }
        if (result.problem.isEmpty() && app.state() != QProcess::Running)
            result.problem = s("%1 ended by itself").arg(program);
        result.ok = result.problem.isEmpty();
    }
    if (app.state() != QProcess::NotRunning) {
        ::kill(pid_t(app.processId()), SIGTERM);
        if (!app.waitForFinished(20000)) {
            app.kill();
            app.waitForFinished(5000);
            result.ok = false;
            result.problem = s("%1 did not end when asked").arg(program);
        }
    }
    // The bare window keeps Qt's default and dies of the stop request; the app must end in
    // order.
    const bool endedByRequest = doneLines.isEmpty() && app.exitStatus() == QProcess::CrashExit
                             && app.exitCode() == SIGTERM;
    if (result.ok && !endedByRequest && (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)) {
        result.ok = false;
        result.problem = s("%1 did not end cleanly").arg(program);
    }
    if (!result.ok)
        result.problem += s("; it wrote: ") + QString::fromUtf8(errors.right(400)).simplified();
    return result;
}

// The figures of one program over its launches.
struct Figures
{
    std::vector<double> starts;
    std::vector<double> loads;
    std::vector<double> ownParts; // from main to the first paint
    std::vector<double> residents;
    int libraries = 0;

    void add(const Launch &launch)
    {
        starts.push_back(launch.startMs);
        loads.push_back(launch.loadMs);
        ownParts.push_back(launch.startMs - launch.loadMs);
        if (launch.residentMB) {
            residents.push_back(*launch.residentMB);
            libraries = std::max(libraries, launch.libraries);
        }
    }
};

// The nearest-rank 95th percentile: the smallest value that at least 95 % of them do not
// exceed (the 19th of 20).
double percentile95(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    const auto rank = std::size_t(std::ceil(0.95 * double(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

void App_ColdStartToFirstPaint(benchmark::State &state)
{
    const bool withLibrary = state.range(0) != 0;
    const bool signedIn = state.range(1) != 0;
    if (!PrivateXServer::isAvailable()) {
        state.SkipWithError("Xvfb is not installed (scripts/setup installs it)");
        return;
    }
    if (!AppBench::keyringOrSkip(state))
        return;
    PrivateXServer xserver;
    if (!xserver.start()) {
        state.SkipWithError("the private X server did not start");
        return;
    }
    PrivatePulseAudio pulse;
    const bool hasPulse = PrivatePulseAudio::isAvailable() && !pulse.start();
    StandInBackend backend;
    const DataFolder folder(withLibrary);
    if (signedIn ? !AuthTest::storeSignedInSession(backend, s("bench-user"), s("refresh-bench"))
                 : !AuthTest::forgetStoredSession()) {
        state.SkipWithError("the keyring refused the stored session");
        return;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("DISPLAY"), QString::fromLatin1(xserver.displayName()));
    environment.insert(s("QT_QPA_PLATFORM"), s("xcb"));
    environment.remove(s("WAYLAND_DISPLAY"));
    environment.insert(s("XDG_DATA_HOME"), folder.path(s("data")));
    environment.insert(s("XDG_CONFIG_HOME"), folder.path(s("config")));
    environment.insert(s("XDG_CACHE_HOME"), folder.path(s("cache")));
    environment.insert(s("XDG_RUNTIME_DIR"), folder.runtime().path());
    environment.insert(s("VOXTIDE_API_URL"), backend.apiBaseURL().toString());
    environment.insert(s("VOXTIDE_SKIP_SCHEME_REGISTRATION"), s("1"));
    environment.insert(s("VOXTIDE_TEST_SCREEN_REPORT"), s("1"));
    if (hasPulse)
        environment.insert(s("PULSE_SERVER"), pulse.serverAddress());
    AppBench::keyring()->addTo(environment);

    // The app has restored the stored sign-in when its idle stage offers to record, and found
    // none when it offers to sign in.
    const QList<QByteArray> appDone{"bootstrapped",
                                    signedIn ? "control: start-recording " : "control: idle-stage-sign-in "};
    const int launchCount = qEnvironmentVariableIsSet("VOXTIDE_BENCH_LAUNCHES")
                                ? std::max(1, qEnvironmentVariableIntValue("VOXTIDE_BENCH_LAUNCHES"))
                                : launches;
    Figures app;
    Figures bare;
    for (auto _ : state) {
        for (int i = 0; i < launchCount; ++i) {
            const bool settle = i % residentEvery == 0;
            // Taking turns, and which goes first in turn, so that neither program has the
            // warmer caches or the quieter moments of the machine to itself.
            Launch ofApp;
            Launch ofBare;
            if (i % 2 == 0) {
                ofApp = launchOnce(s(VOXTIDE_EXECUTABLE), environment, settle, appDone);
                ofBare = launchOnce(s(VOXTIDE_BARE_WINDOW), environment, settle, {});
            } else {
                ofBare = launchOnce(s(VOXTIDE_BARE_WINDOW), environment, settle, {});
                ofApp = launchOnce(s(VOXTIDE_EXECUTABLE), environment, settle, appDone);
            }
            for (const Launch *launch : {&ofApp, &ofBare}) {
                if (!launch->ok) {
                    state.SkipWithError(launch->problem.toStdString().c_str());
                    return;
                }
            }
            app.add(ofApp);
            bare.add(ofBare);
        }
        state.SetIterationTime(median(app.starts) / 1e3);
    }
    const double bareMedian = median(bare.starts);
    const double bareP95 = percentile95(bare.starts);
    const double bareResident = median(bare.residents);
    state.counters["start_median_ratio"] = bareMedian > 0 ? median(app.starts) / bareMedian : 0;
    state.counters["start_p95_ratio"] = bareP95 > 0 ? percentile95(app.starts) / bareP95 : 0;
    state.counters["rss_idle_ratio"] = bareResident > 0 ? median(app.residents) / bareResident : 0;
    const double bareOwnPart = median(bare.ownParts);
    state.counters["paint_median_ratio"] = bareOwnPart > 0 ? median(app.ownParts) / bareOwnPart : 0;
    state.counters["start_median_ratio_goal"] = startMedianRatioGoal;
    state.counters["start_p95_ratio_goal"] = startP95RatioGoal;
    state.counters["rss_idle_ratio_goal"] = residentRatioGoal;
    state.counters["start_ms_median"] = median(app.starts);
    state.counters["start_ms_p95"] = percentile95(app.starts);
    state.counters["start_ms_max"] = *std::ranges::max_element(app.starts);
    state.counters["load_ms_median"] = median(app.loads);
    state.counters["load_ms_p95"] = percentile95(app.loads);
    state.counters["paint_ms_median"] = median(app.ownParts);
    state.counters["rss_mb_idle"] = median(app.residents);
    state.counters["libraries"] = app.libraries;
    state.counters["bare_start_ms_median"] = bareMedian;
    state.counters["bare_start_ms_p95"] = bareP95;
    state.counters["bare_start_ms_max"] = *std::ranges::max_element(bare.starts);
    state.counters["bare_load_ms_median"] = median(bare.loads);
    state.counters["bare_load_ms_p95"] = percentile95(bare.loads);
    state.counters["bare_paint_ms_median"] = median(bare.ownParts);
    state.counters["bare_rss_mb_idle"] = bareResident;
    state.counters["bare_libraries"] = bare.libraries;
    state.counters["launches"] = launchCount;
    state.counters["recordings"] = withLibrary ? recordingCount : 0;
    state.counters["notes"] = withLibrary ? noteCount : 0;
    state.counters["signed_in"] = signedIn ? 1 : 0;
    if (hasPulse)
        pulse.stop();
}
// One iteration is the whole series of launches; the figures are its counters.
BENCHMARK(App_ColdStartToFirstPaint)
    ->ArgNames({"library", "signed_in"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
