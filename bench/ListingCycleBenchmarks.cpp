// One turn of the library's listing cycle, as the ten-second timer runs it, on a library of
// 1,000 recordings on this computer (200 of them with 5,000-segment transcripts) and 1,000
// or 10,000 in the cloud (the 1,000 among them), served by the stand-in as a process of
// its own, so that its serving and encoding take nothing from the process timed, as the
// service's take nothing from the app's. The main thread's share is its processor time over the whole cycle (goal:
// 16 ms; the loading and decoding belong on other threads); beside it, the cycle's wall
// time, to see how the whole grows from 1,000 to 10,000 cloud recordings.
#include "auth/AuthManagerTestSupport.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "settings/UserDefaults.h"
#include "standin/StandInLibrarySeed.h"
#include "support/RunCoro.h"
#include "support/StandInProgram.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/FakeWorkbenchPlatform.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

constexpr int localCount = 1000;
constexpr int withTranscript = 200;
constexpr int segmentsPerTranscript = 5000;
constexpr double mainThreadGoalMs = 16;
const QString owner = QStringLiteral("user-1");

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The processor time a child process has used so far, from the kernel's account of it.
double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which ends with the last parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const double ticks = fields[11].toDouble() + fields[12].toDouble(); // utime, stime
    return ticks * 1e3 / double(sysconf(_SC_CLK_TCK));
}

Recording localLecture(int index)
{
    Recording r;
    // The cloud's lecture of the same index, as this computer keeps it.
    r.id = StandInLibrarySeed::hourlyLectureID(index);
    r.ownerId = owner;
    r.createdAt = StandInLibrarySeed::hourlyLectureStart(index);
    r.durationMs = 5'400'000;
    r.localFileName = r.id + QStringLiteral(".m4a");
    r.targetLanguages = {LanguageCode::mandarin};
    r.endedAt = r.createdAt.addMSecs(r.durationMs);
    r.transcriptSyncedAt = r.endedAt; // reconciled long ago
    r.title = QStringLiteral("Lecture %1").arg(index);
    if (index < withTranscript) {
        r.transcriptSegments.reserve(segmentsPerTranscript);
        for (int i = 0; i < segmentsPerTranscript; ++i) {
            const bool translation = i % 2 == 1;
            const qint64 start = qint64(i / 2) * 2000;
            r.transcriptSegments.push_back(
                {QStringLiteral("seg-%1").arg(i / 2, 6, 10, QLatin1Char('0')),
                 translation ? LanguageCode::mandarin : LanguageCode::english,
                 translation ? QStringLiteral("所以今天我们要看看细胞是如何分裂的。")
                             : QStringLiteral("So today we look at how cells divide."),
                 start, start + 1900, true, translation ? std::optional(LanguageCode::mandarin) : std::nullopt});
        }
    }
    return r;
}

// A data folder with the local library, written once for the process.
class Library final
{
public:
    Library()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        for (int i = 0; i < localCount; ++i)
            LocalRecordingStore::save(localLecture(i));
        defaults = std::make_unique<UserDefaults>(m_home.filePath(QStringLiteral("Voxtide/Voxtide.json")));
        noteStore = std::make_unique<LocalNoteStore>(m_home.filePath(QStringLiteral("notes")));
    }

    static Library &shared()
    {
        static Library library;
        return library;
    }

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalNoteStore> noteStore;

private:
    QTemporaryDir m_home;
};

void ListingCycle_OneTurn(benchmark::State &state)
{
    const int cloudCount = int(state.range(0));
    Library &library = Library::shared();
    const QString token = AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), owner}});
    QProcess standIn;
    standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QString unexpected;
    const std::optional<QUrl> origin = StandInProgram::start(
        standIn, QStringLiteral(VOXTIDE_STANDIN_EXECUTABLE),
        {QStringLiteral("--accept-token"), token + u'=' + owner, QStringLiteral("--seed-lectures"),
         owner + u'=' + QString::number(cloudCount)},
        &unexpected);
    if (!origin) {
        state.SkipWithError(("the stand-in did not start: " + unexpected.toStdString()).c_str());
        return;
    }
    struct Stop
    {
        QProcess &process;
        ~Stop()
        {
            process.terminate();
            if (!process.waitForFinished(10000))
                process.kill();
            process.waitForFinished(10000);
        }
    } stop{standIn};
    QUrl apiBaseURL = *origin;
    apiBaseURL.setPath(QStringLiteral("/api"));
    FakeWorkbenchPlatform platform;
    WorkbenchModel model(apiBaseURL, std::nullopt, token, HTTPSession(), *library.noteStore,
                         QStringLiteral("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001"), nullptr, *library.defaults,
                         platform);
    // The launch's refresh, and a first cycle: the timer's cycles come after both. The
    // refresh replaces nothing yet; the first cycle replaces the process's first listing.
    const double launchCpuBefore = threadCpuMs();
    runCoro(model.account().refreshWorkspace(), std::chrono::minutes(2));
    const double refreshMainMs = threadCpuMs() - launchCpuBefore;
    const double firstCycleCpuBefore = threadCpuMs();
    runCoro(model.recordings().reloadRecordings(false), std::chrono::minutes(2));
    const double firstCycleMainMs = threadCpuMs() - firstCycleCpuBefore;
    if (model.recordings().state().recordings.get().size() != std::size_t(std::max(cloudCount, localCount))) {
        state.SkipWithError("the library did not list in full");
        return;
    }

    double mainThreadTotalMs = 0;
    double mainThreadMaxMs = 0;
    double wallTotalMs = 0;
    double standInTotalMs = 0;
    for (auto _ : state) {
        const double standInBefore = processCpuMs(standIn.processId());
        const double cpuBefore = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        runCoro(model.recordings().reloadRecordings(true), std::chrono::minutes(2));
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        const double mainMs = threadCpuMs() - cpuBefore;
        standInTotalMs += processCpuMs(standIn.processId()) - standInBefore;
        state.SetIterationTime(wallMs / 1e3);
        mainThreadTotalMs += mainMs;
        mainThreadMaxMs = std::max(mainThreadMaxMs, mainMs);
        wallTotalMs += wallMs;
    }
    const auto iterations = double(state.iterations());
    state.counters["cloud"] = cloudCount;
    state.counters["local"] = localCount;
    state.counters["main_thread_ms"] = mainThreadTotalMs / iterations;
    state.counters["main_thread_max_ms"] = mainThreadMaxMs;
    state.counters["main_thread_goal_ms"] = mainThreadGoalMs;
    state.counters["cycle_ms"] = wallTotalMs / iterations;
    // The stand-in's own processor time in a cycle (to a clock tick), which the service
    // spends in its stead: none of it is the app's.
    state.counters["standin_cpu_ms"] = standInTotalMs / iterations;
    state.counters["launch_refresh_main_ms"] = refreshMainMs;
    state.counters["first_cycle_main_ms"] = firstCycleMainMs;
}
BENCHMARK(ListingCycle_OneTurn)
    ->ArgName("cloud")
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
