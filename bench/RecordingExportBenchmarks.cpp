// The PDF of a three-hour lecture (4,320 captions with their translations, 500 notes) made as
// the recordings model makes it: the payload put together on the main thread, the document
// laid out and written on a thread of the pool. Reports the export's time (the benchmark's
// own), "main_thread_ms" the main thread's processor time meanwhile (less what the stall
// watch's own ticks cost it, "watch_share" of its time) and "main_share" its part of the
// export's time, and "max_stall_ms" the longest the main thread's event loop went
// without a turn while it ran (goal: never more than one frame, 16 ms) beside
// "baseline_stall_ms", what the shared machine alone costs it; "start_ms" is the longest the
// main thread spent in one go before the work left for the pool.
//
// RecordingExport_ThreeHourLectureTranscriptFetch: what the export asks the service for
// first, the lecture's 8,640 segments (its captions and their translations, about 2 MB of
// JSON) fetched from the stand-in on loopback and decoded, with the same "max_stall_ms"
// beside "baseline_stall_ms" (goal: 16 ms).
// Run: build/bench/voxtide_recording_export_bench
#include "api/SessionAPIClient.h"
#include "foundation/RunOnPool.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "insights/LectureExport.h"
#include "insights/RecordingExport.h"
#include "StallWatch.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

namespace {

constexpr double stallGoalMs = 16;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What RecordingsModel::exportRecording does once it holds the recording, its segments and
// its notes. A failure is kept for the benchmark to report.
QCoro::Task<void> exportPDF(RecordingExportPayload parts, QString path, QString *failure, QEventLoop *loop)
{
    try {
        const auto payload = std::make_shared<const RecordingExportPayload>(
            RecordingExportPayload::make(std::move(parts.recording), std::move(parts.segments),
                                         std::move(parts.notes), std::nullopt, std::nullopt));
        auto work = [payload, path] { RecordingExporter::write(*payload, RecordingExportFormat::pdf, path); };
        co_await runOnPool(std::move(work));
    } catch (const std::exception &error) {
        *failure = QString::fromUtf8(error.what());
    }
    loop->quit();
}

void RecordingExport_ThreeHourLecturePDF(benchmark::State &state)
{
    const RecordingExportPayload lecture = LectureExport::threeHourLecture();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lecture.pdf"));
    double mainMs = 0;
    double wallMs = 0;
    double longestStallMs = 0;
    double longestBaselineMs = 0;
    double longestStartMs = 0;
    // What the watch's own ticks cost the main thread, measured while nothing else runs.
    double watchCpuMs = 0;
    double watchWallMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RecordingExportPayload parts = lecture;
        QEventLoop loop;
        QString failure;
        state.ResumeTiming();

        const double cpuBefore = threadCpuMs();
        StallWatch watch;
        QCoro::Task<void> running = exportPDF(std::move(parts), path, &failure, &loop);
        // What runs before the work leaves for the pool, in one go on the main thread.
        longestStartMs = std::max(longestStartMs, double(watch.elapsedNs()) / 1e6);
        if (!running.isReady())
            loop.exec();
        longestStallMs = std::max(longestStallMs, watch.longestMs());
        const qint64 exportMs = watch.elapsedMs();
        wallMs += double(exportMs);
        mainMs += threadCpuMs() - cpuBefore;

        state.PauseTiming();
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            break;
        }
        const double idleCpuBefore = threadCpuMs();
        StallWatch idle;
        QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(exportMs, 50)), &loop, &QEventLoop::quit);
        loop.exec();
        longestBaselineMs = std::max(longestBaselineMs, idle.longestMs());
        watchCpuMs += threadCpuMs() - idleCpuBefore;
        watchWallMs += double(idle.elapsedMs());
        state.ResumeTiming();
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double watchShare = watchWallMs > 0 ? watchCpuMs / watchWallMs : 0;
    const double exportMainMs = std::max(0.0, mainMs - watchShare * wallMs);
    state.counters["main_thread_ms"] = exportMainMs / runs;
    state.counters["main_share"] = wallMs > 0 ? exportMainMs / wallMs : 0;
    state.counters["watch_share"] = watchShare;
    state.counters["max_stall_ms"] = longestStallMs;
    state.counters["start_ms"] = longestStartMs;
    state.counters["baseline_stall_ms"] = longestBaselineMs;
    state.counters["stall_goal_ms"] = stallGoalMs;
    state.counters["pdf_kb"] = double(QFileInfo(path).size()) / 1024;
}
BENCHMARK(RecordingExport_ThreeHourLecturePDF)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void RecordingExport_ThreeHourLectureTranscriptFetch(benchmark::State &state)
{
    const RecordingExportPayload lecture = LectureExport::threeHourLecture();
    const QString owner = QStringLiteral("bench-user");
    const QString session = QStringLiteral("lecture-1");
    StandInBackend backend;
    backend.acceptToken(owner, QStringLiteral("bench-token"));
    backend.onServerThread([&](StandInServer &, StandInState &standIn) {
        TranscriptState::Transcript &transcript = standIn.transcripts.byOwner[owner][session];
        for (const TranscriptSegment &segment : lecture.segments)
            transcript.push_back({segment.id, rawValue(segment.language),
                                  segment.targetLanguage ? QStringLiteral("translation") : QStringLiteral("source"),
                                  segment.text, segment.startMs, segment.endMs, QDateTime::currentDateTimeUtc()});
    });
    QNetworkAccessManager manager;
    const SessionAPIClient client{backend.apiBaseURL(), owner, QStringLiteral("bench-token"), HTTPSession(&manager)};
    double longestStallMs = 0;
    double longestBaselineMs = 0;
    std::size_t fetched = 0;
    for (auto _ : state) {
        StallWatch watch;
        QElapsedTimer wall;
        wall.start();
        fetched = runCoro(client.fetchTranscriptSegments(session), std::chrono::minutes(1)).size();
        longestStallMs = std::max(longestStallMs, watch.longestMs());

        state.PauseTiming();
        StallWatch idle;
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(wall.elapsed(), 50)), &loop, &QEventLoop::quit);
        loop.exec();
        longestBaselineMs = std::max(longestBaselineMs, idle.longestMs());
        state.ResumeTiming();
    }
    if (fetched != lecture.segments.size())
        state.SkipWithError("the transcript came back short");
    state.counters["segments"] = double(fetched);
    state.counters["max_stall_ms"] = longestStallMs;
    state.counters["baseline_stall_ms"] = longestBaselineMs;
    state.counters["stall_goal_ms"] = stallGoalMs;
}
BENCHMARK(RecordingExport_ThreeHourLectureTranscriptFetch)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
