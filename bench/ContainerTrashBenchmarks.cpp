// Moving a course with 500 recordings and 1,000 notes to Recently Deleted, against an
// in-process stand-in on its own thread, from a model that has loaded the whole library
// (the lectures were recorded on this computer, so their files with transcripts are here):
// the whole move (request, note sync, trash and container listings), the requests it
// sends, and the longest wait between two turns of the main thread's event loop meanwhile
// (goal: 16 ms, one frame); "baseline_stall_ms" is the longest wait of an idle loop
// watched as long right after, the machine's own noise.
#include "auth/AuthManagerTestSupport.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "settings/UserDefaults.h"
#include "standin/StandInLibrarySeed.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/FakeWorkbenchPlatform.h"

#include "StallWatch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double stallGoalMs = 16;
constexpr int segmentsPerLecture = 400;
const QString owner = QStringLiteral("user-1");

// This computer's copy of a seeded lecture: recorded here, so its metadata file with its
// transcript is in the recordings folder.
Recording localCopy(const RemoteRecording &remote)
{
    Recording r;
    r.id = remote.id;
    r.ownerId = owner;
    r.createdAt = remote.createdAt;
    r.durationMs = remote.durationMs;
    r.localFileName = r.id + QStringLiteral(".m4a");
    r.courseSpaceId = remote.courseSpaceId;
    r.notebookId = remote.notebookId;
    r.endedAt = r.createdAt.addMSecs(r.durationMs);
    r.transcriptSyncedAt = r.endedAt;
    r.title = remote.title;
    for (int i = 0; i < segmentsPerLecture; ++i)
        r.transcriptSegments.push_back({QStringLiteral("seg-%1").arg(i), LanguageCode::english,
                                        QStringLiteral("So today we look at how cells divide."), i * 2000LL,
                                        i * 2000LL + 1900, true, std::nullopt});
    return r;
}

void ContainerTrash_CourseWithItsLectures(benchmark::State &state)
{
    const StandInLibrarySeed::Counts counts{1, 3, 500, 1000};
    double longestStallMs = 0;
    double longestBaselineMs = 0;
    double wallTotalMs = 0;
    qsizetype requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        UserDefaults defaults(home.filePath(QStringLiteral("Voxtide/Voxtide.json")));
        LocalNoteStore noteStore(home.filePath(QStringLiteral("notes")));
        StandInBackend backend;
        std::vector<RemoteRecording> seeded;
        backend.onServerThread([&](StandInServer &, StandInState &standIn) {
            StandInLibrarySeed::seed(standIn, owner, counts);
            for (const RecordingState::Stored &stored : std::as_const(standIn.recordings.byId))
                seeded.push_back(stored.record);
        });
        for (const RemoteRecording &remote : seeded)
            LocalRecordingStore::save(localCopy(remote));
        const QString token = backend.acceptToken(owner, AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), owner}}));
        FakeWorkbenchPlatform platform;
        auto model = std::make_unique<WorkbenchModel>(
            backend.apiBaseURL(), std::nullopt, token, HTTPSession(), noteStore,
            QStringLiteral("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001"), nullptr, defaults, platform);
        runCoro(model->account().refreshWorkspace(), std::chrono::minutes(2));
        if (model->recordings().state().recordings.get().size() != std::size_t(counts.recordings)
            || !model->library().state().supportsContainerTrash.get()) {
            state.SkipWithError("the library did not load in full");
            return;
        }
        backend.clearRequests();
        state.ResumeTiming();

        StallWatch watch;
        QElapsedTimer wall;
        wall.start();
        const bool moved = runCoro(
            model->library().trashContainer({LibraryContainerKind::courseSpace, StandInLibrarySeed::courseID(0)}),
            std::chrono::minutes(2));
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        longestStallMs = std::max(longestStallMs, watch.longestMs());

        state.PauseTiming();
        // The machine is shared: the same watch as long again with nothing going on.
        {
            StallWatch idle;
            QEventLoop loop;
            QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(qint64(wallMs), 50)), &loop,
                               &QEventLoop::quit);
            loop.exec();
            longestBaselineMs = std::max(longestBaselineMs, idle.longestMs());
        }
        if (!moved || model->library().state().trashedRecordings.get().size() != std::size_t(counts.recordings)) {
            state.SkipWithError("the course did not move with its recordings");
            return;
        }
        state.SetIterationTime(wallMs / 1e3);
        wallTotalMs += wallMs;
        requests = backend.requests().size();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["move_ms"] = wallTotalMs / double(state.iterations());
    state.counters["requests"] = double(requests);
    state.counters["max_stall_ms"] = longestStallMs;
    state.counters["baseline_stall_ms"] = longestBaselineMs;
    state.counters["stall_goal_ms"] = stallGoalMs;
}
BENCHMARK(ContainerTrash_CourseWithItsLectures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
