// Listing the local recordings of a large library: 200 recordings of 5,000 transcript
// segments each, read from a warm disk. The workbench lists them every ten seconds on
// a timer, so the listing runs off the main thread and remembers what it decoded.
// Each benchmark runs three ways: "cold" (nothing remembered, the first listing after
// start), "unchanged" (a reload with nothing changed) and "one_changed" (a reload after
// one recording was saved again, as a live session does). The background benchmark
// reports how long the main thread's event loop went without a turn while the listing
// ran (goal: never more than one frame, 16 ms), beside what the shared machine alone
// costs it, and how long the main thread then takes to drop the listing it replaces.
#include "model/Recording.h"
#include "recordings/LocalRecordingStore.h"
#include "StallWatch.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int recordingCount = 200;
constexpr int segmentsPerRecording = 5000;
constexpr double stallGoalMs = 16;

const QString sentences[] = {
    QStringLiteral("So today we are going to look at how cells divide, and why the checkpoints matter so much."),
    QStringLiteral("所以今天我们要看看细胞是如何分裂的，以及检查点为什么如此重要。"),
    QStringLiteral("If you remember from last week, the spindle fibres attach to the kinetochores."),
    QStringLiteral("如果你还记得上周的内容，纺锤丝会附着在着丝粒上。"),
};

Recording lecture(int index)
{
    Recording r;
    r.id = QStringLiteral("6F1C2A9E-0B4D-4E55-9C3A-%1").arg(index, 12, 10, QLatin1Char('0'));
    r.ownerId = QStringLiteral("local-user");
    r.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).addSecs(3600LL * index);
    r.durationMs = 5'400'000;
    r.localFileName = r.id + QStringLiteral(".m4a");
    r.targetLanguages = {LanguageCode::mandarin};
    r.endedAt = r.createdAt.addMSecs(r.durationMs);
    r.title = QStringLiteral("Lecture %1").arg(index);
    r.transcriptSegments.reserve(segmentsPerRecording);
    for (int i = 0; i < segmentsPerRecording; ++i) {
        // Source lines and their translations, alternating, as a live session stores them.
        const bool translation = i % 2 == 1;
        const qint64 start = qint64(i / 2) * 2000;
        r.transcriptSegments.push_back({QStringLiteral("seg-%1").arg(i / 2, 6, 10, QLatin1Char('0')),
                                        translation ? LanguageCode::mandarin : LanguageCode::english,
                                        sentences[i % 4], start, start + 1900, true,
                                        translation ? std::optional(LanguageCode::mandarin) : std::nullopt});
    }
    return r;
}

enum class Reload
{
    cold,
    unchanged,
    oneChanged,
};

const char *nameOf(Reload reload)
{
    switch (reload) {
    case Reload::cold:
        return "cold";
    case Reload::unchanged:
        return "unchanged";
    case Reload::oneChanged:
        return "one_changed";
    }
    return "";
}

// A home of its own holding the library, written once for all benchmarks.
class Library final
{
public:
    Library()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        for (int i = 0; i < recordingCount; ++i)
            LocalRecordingStore::save(lecture(i));
        // Warm: every file has been read once before any timing.
        (void)LocalRecordingStore::ListingCache().loadAll(LocalRecordingStore::metadataDirectory());
        // A listing remembers only files last changed two seconds before it; the
        // library of earlier sessions is older than that.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }

private:
    QTemporaryDir m_home;
};

void ensureLibrary()
{
    static const Library library;
}

// Saves one recording again, as a live session does with its recording; always the
// same one, so that each reload has exactly one changed file.
void changeOneRecording()
{
    static int version = 0;
    Recording r = lecture(recordingCount - 1);
    r.durationMs += ++version;
    LocalRecordingStore::save(r);
}

// The cache a run lists through, made ready for one more listing of its kind.
void prepare(Reload reload, std::unique_ptr<LocalRecordingStore::ListingCache> &cache)
{
    if (reload == Reload::cold || !cache)
        cache = std::make_unique<LocalRecordingStore::ListingCache>();
    if (reload == Reload::oneChanged)
        changeOneRecording();
}

void checkListing(benchmark::State &state, const std::vector<Recording> &recordings)
{
    // A listing carries no transcripts: they are read when a recording is opened.
    if (recordings.size() != std::size_t(recordingCount))
        state.SkipWithError("the listing is incomplete");
}

// The processor time of one listing on the calling thread.
void RecordingStore_LoadAll(benchmark::State &state)
{
    const auto reload = Reload(state.range(0));
    state.SetLabel(nameOf(reload));
    ensureLibrary();
    const QString folder = LocalRecordingStore::metadataDirectory();
    std::unique_ptr<LocalRecordingStore::ListingCache> cache;
    if (reload != Reload::cold) {
        prepare(Reload::cold, cache);
        (void)cache->loadAll(folder);
    }
    LocalRecordingStore::ListingCache::Counts counts;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(reload, cache);
        state.ResumeTiming();
        std::vector<Recording> recordings = cache->loadAll(folder, &counts);
        state.PauseTiming();
        checkListing(state, recordings);
        recordings = {};
        state.ResumeTiming();
    }
    state.counters["files_read"] = double(counts.read);
    state.counters["files_reused"] = double(counts.reused);
    state.counters["segments"] = double(recordingCount) * segmentsPerRecording;
}
BENCHMARK(RecordingStore_LoadAll)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Arg(int(Reload::cold))
    ->Arg(int(Reload::unchanged))
    ->Arg(int(Reload::oneChanged));

QCoro::Task<void> loadInto(LocalRecordingStore::ListingCache *cache, std::vector<Recording> *out, QEventLoop *loop)
{
    *out = co_await cache->loadAllInBackground(LocalRecordingStore::metadataDirectory());
    loop->quit();
}

// The longest wait between two turns of the main thread's event loop while the listing
// runs, up to and including the hand-over of its result, and the main thread's time to
// drop the listing the new one replaces. The machine is shared, so after each listing
// the same watch runs as long again with nothing else going on: "baseline_stall_ms" is
// what the machine alone costs the main thread. A cold listing's predecessor came from
// a cache that is gone, so dropping it frees every text: the cost every reload had
// before listings remembered their recordings.
void RecordingStore_LoadAllInBackground_MainThreadStall(benchmark::State &state)
{
    const auto reload = Reload(state.range(0));
    state.SetLabel(nameOf(reload));
    ensureLibrary();
    std::unique_ptr<LocalRecordingStore::ListingCache> cache;
    prepare(Reload::cold, cache);
    std::vector<Recording> previous = cache->loadAll(LocalRecordingStore::metadataDirectory());
    double longestStallMs = 0;
    double longestBaselineMs = 0;
    double longestDropMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(reload, cache);
        state.ResumeTiming();

        QEventLoop loop;
        std::vector<Recording> recordings;
        qint64 listingMs = 0;
        {
            StallWatch watch;
            QCoro::Task<void> listing = loadInto(cache.get(), &recordings, &loop);
            if (!listing.isReady())
                loop.exec();
            longestStallMs = std::max(longestStallMs, watch.longestMs());
            listingMs = watch.elapsedMs();
        }

        state.PauseTiming();
        checkListing(state, recordings);
        // What the caller pays on its own thread when the new listing takes the old
        // one's place.
        QElapsedTimer dropping;
        dropping.start();
        previous = std::move(recordings);
        longestDropMs = std::max(longestDropMs, double(dropping.nsecsElapsed()) / 1e6);

        StallWatch idle;
        QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(listingMs, 50)), &loop, &QEventLoop::quit);
        loop.exec();
        longestBaselineMs = std::max(longestBaselineMs, idle.longestMs());
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = longestStallMs;
    state.counters["baseline_stall_ms"] = longestBaselineMs;
    state.counters["stall_goal_ms"] = stallGoalMs;
    state.counters["drop_previous_ms"] = longestDropMs;
}
BENCHMARK(RecordingStore_LoadAllInBackground_MainThreadStall)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime()
    ->Arg(int(Reload::cold))
    ->Arg(int(Reload::unchanged))
    ->Arg(int(Reload::oneChanged));

} // namespace
