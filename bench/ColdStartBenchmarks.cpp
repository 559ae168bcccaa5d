// Cold start of the application: from the moment the `voxtide` process is started to the
// moment its main window's first paint has reached the screen, and the resident memory
// of the process once it has settled. The real binary runs on a private X server (Xvfb)
// and a private sound server, against the stand-in back end on loopback, once on an
// empty data folder and once on a library of 200 recordings and 2,000 notes.
//
// The app reports its first paint through its screen report (VOXTIDE_TEST_SCREEN_REPORT):
// a steady-clock time stamp, the same clock this benchmark reads just before starting the
// process, so the figure includes loading the binary and its libraries.
//
// Counters: start_ms_mean / start_ms_max (goal 400 ms); load_ms_mean, the part of it
// before the app's own code runs (the dynamic loader with every shared library and their
// static set-up); rss_mb_idle (goal 120 MB): the resident set 3 s after the first paint,
// when the bootstrap and the workspace listing have run. Run under tests/auth/run-with-secret-service.sh to include the Secret Service
// lookup of the stored sign-in; otherwise the app finds no session bus and no keyring.
//
// build/bench/voxtide_cold_start_bench
#include "audio/ChildProcess.h"
#include "audio/PrivatePulseAudio.h"
#include "LibrarySeed.h"
#include "audio/PrivateXServer.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "support/StandInBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

using LibrarySeed::noteCount;
using LibrarySeed::recordingCount;
constexpr double startGoalMs = 400;
constexpr double memoryGoalMB = 120;
constexpr auto settleTime = std::chrono::seconds(3);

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

private:
    QTemporaryDir m_root;
};

bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void spin(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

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

struct Launch
{
    double startMs = 0;
    double loadMs = 0; // process start to its own code: the dynamic loader and static set-up
    double residentMB = 0;
    bool ok = false;
};

// The time stamp of the first report line that starts with `prefix`.
qint64 reportedTime(const QByteArray &output, const QByteArray &prefix)
{
    const qsizetype line = output.startsWith(prefix) ? 0 : output.indexOf('\n' + prefix) + 1;
    const qsizetype at = line + prefix.size();
    return output.mid(at, output.indexOf('\n', at) - at).toLongLong();
}

Launch launchOnce(const QProcessEnvironment &environment)
{
    Launch result;
    QProcess app;
    app.setProcessEnvironment(environment);
    endWithParent(app);
    QByteArray output;
    QObject::connect(&app, &QProcess::readyReadStandardOutput, [&] { output += app.readAllStandardOutput(); });
    app.setStandardErrorFile(QProcess::nullDevice());

    const Clock::time_point started = Clock::now();
    app.start(s(VOXTIDE_EXECUTABLE), {});
    const bool painted = spinUntil([&] { return output.contains("first-paint "); }, std::chrono::seconds(30));
    if (painted) {
        const qint64 startedNs
            = std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
        result.startMs = double(reportedTime(output, "first-paint ") - startedNs) / 1e6;
        result.loadMs = double(reportedTime(output, "main ") - startedNs) / 1e6;
        spin(std::chrono::duration_cast<std::chrono::milliseconds>(settleTime));
        result.residentMB = residentMB(app.processId());
        result.ok = app.state() == QProcess::Running;
    }
    if (app.state() != QProcess::NotRunning) {
        ::kill(pid_t(app.processId()), SIGTERM);
        if (!app.waitForFinished(20000)) {
            app.kill();
            app.waitForFinished(5000);
            result.ok = false;
        }
    }
    result.ok = result.ok && app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
    return result;
}

void App_ColdStartToFirstPaint(benchmark::State &state)
{
    const bool withLibrary = state.range(0) != 0;
    if (!PrivateXServer::isAvailable()) {
        state.SkipWithError("Xvfb is not installed (scripts/setup installs it)");
        return;
    }
    PrivateXServer xserver;
    if (!xserver.start()) {
        state.SkipWithError("the private X server did not start");
        return;
    }
    PrivatePulseAudio pulse;
    const bool hasPulse = PrivatePulseAudio::isAvailable() && !pulse.start();
    StandInBackend backend;
    const DataFolder folder(withLibrary);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("DISPLAY"), QString::fromLatin1(xserver.displayName()));
    environment.insert(s("QT_QPA_PLATFORM"), s("xcb"));
    environment.remove(s("WAYLAND_DISPLAY"));
    environment.insert(s("XDG_DATA_HOME"), folder.path(s("data")));
    environment.insert(s("XDG_CONFIG_HOME"), folder.path(s("config")));
    environment.insert(s("XDG_CACHE_HOME"), folder.path(s("cache")));
    environment.insert(s("XDG_RUNTIME_DIR"), folder.path(s("runtime")));
    QDir().mkpath(folder.path(s("runtime")));
    QFile::setPermissions(folder.path(s("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(s("VOXTIDE_API_URL"), backend.apiBaseURL().toString());
    environment.insert(s("VOXTIDE_SKIP_SCHEME_REGISTRATION"), s("1"));
    environment.insert(s("VOXTIDE_TEST_SCREEN_REPORT"), s("1"));
    if (hasPulse)
        environment.insert(s("PULSE_SERVER"), pulse.serverAddress());
    // Never the user's own keyring: a stored session there would sign the app in.
    if (qEnvironmentVariableIsEmpty("VOXTIDE_PRIVATE_SECRET_SERVICE"))
        environment.remove(s("DBUS_SESSION_BUS_ADDRESS"));

    std::vector<double> starts;
    double loadSum = 0;
    double largestResident = 0;
    for (auto _ : state) {
        const Launch launch = launchOnce(environment);
        if (!launch.ok) {
            state.SkipWithError("the app did not paint its window, or did not end cleanly");
            return;
        }
        state.SetIterationTime(launch.startMs / 1e3);
        starts.push_back(launch.startMs);
        loadSum += launch.loadMs;
        largestResident = std::max(largestResident, launch.residentMB);
    }
    double sum = 0;
    for (const double start : starts)
        sum += start;
    state.counters["start_ms_mean"] = sum / double(starts.size());
    state.counters["start_ms_max"] = *std::max_element(starts.begin(), starts.end());
    state.counters["start_goal_ms"] = startGoalMs;
    state.counters["load_ms_mean"] = loadSum / double(starts.size());
    state.counters["rss_mb_idle"] = largestResident;
    state.counters["rss_goal_mb"] = memoryGoalMB;
    state.counters["recordings"] = withLibrary ? recordingCount : 0;
    state.counters["notes"] = withLibrary ? noteCount : 0;
    if (hasPulse)
        pulse.stop();
}
BENCHMARK(App_ColdStartToFirstPaint)
    ->ArgName("library")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The names the app runs under, so that the library lands in its folders.
    QCoreApplication::setOrganizationName(QStringLiteral("Voxtide"));
    QCoreApplication::setApplicationName(QStringLiteral("Voxtide"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
