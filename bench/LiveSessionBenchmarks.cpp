// A live session's cost to the main thread, on the workbench model with a fake realtime
// socket and a fake microphone. The lecture: a caption every 1.2 s, each a source segment
// and its Spanish translation, so a three-hour lecture holds 18,000 segments.
//
//   TranscriptEvent/N: one server message, from the socket's text to the model's caption
//     rows updated (liveCaptionRows()) and their area's change announced, in a session that
//     holds N segments. Each caption arrives as six messages: the source segment's first
//     delta (a new segment), two longer deltas and its final text, then the translation's
//     first delta (a new segment) and its final text. A fixed 1,200 messages per run, so
//     the session grows by 400 segments at most. "p50_us", "p99_us" and "max_us" are
//     percentiles of one message. Five runs, each on a fresh session; compare the medians
//     (one run's mean can carry a single stall of a loaded machine, milliseconds long).
//     Goal: at most 100 µs at 18,000 segments, and at most 1.5 times the figure at 1,000.
//   TranscriptAutosave: the live transcript autosave of the three-hour transcript, from
//     the message that changes it to the file written. "main_ms" is the main thread's
//     processor time, "worker_ms" the rest of the process's (the store's save thread),
//     "wall_ms" the time to the file. SynchronousSave is the same save done on the calling
//     thread, for comparison.
//   LiveSecond: ten seconds of a live session at the end of a three-hour lecture, in real
//     time: a capture thread hands the fake microphone 100 ms of sound ten times a second
//     (each becomes a frame through the model's onFrame to the realtime session's
//     sendAudio), five server messages a second reach the socket and the caption rows are
//     read after each, and the autosave runs every 5 s as it does in a session.
//     "main_cpu_pct" is the main thread's processor time as a share of one core: the
//     model's share alone, with no window open. Goal: at most 2 %. The whole app's main
//     thread in a live session, with the windows that paint the captions, is measured by
//     LiveViewsSecond (build/bench/voxtide_live_views_bench).
#include "audio/AudioCaptureCoordinator.h"
#include "audio/AudioSnapshotBuilder.h"
#include "LectureMessages.h"
#include "notestore/LocalNoteStore.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "settings/UserDefaults.h"
#include "support/RunCoro.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/FakeWorkbenchPlatform.h"
#include "workspace/ModelTestAccess.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <time.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int threeHourSegments = 18000;

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double mainThreadSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

double processSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// Runs the event loop until `done` holds, sleeping while nothing happens.
template <typename Condition>
void spinUntil(Condition done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The workbench model on the fake platform in a home of its own, recording a live
// session whose realtime connection is ready and holds `segments` segments.
class LiveSession final
{
public:
    explicit LiveSession(int segments)
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        m_defaults = std::make_unique<UserDefaults>(m_home.filePath(QStringLiteral("Voxtide/Voxtide.json")));
        m_noteStore = std::make_unique<LocalNoteStore>(m_home.filePath(QStringLiteral("notes")));
        m_playback = std::make_unique<PlaybackController>(
            [](const QUrl &) { return std::make_shared<FakeAudioPlayer>(60); });
        platform.directory.setSnapshot(AudioSnapshotBuilder()
                                           .microphone(1, QStringLiteral("desk"), QStringLiteral("Desk"))
                                           .defaults(QStringLiteral("desk")));
        model = std::make_unique<WorkbenchModel>(
            QUrl(QStringLiteral("http://127.0.0.1:9/api")), std::nullopt, std::nullopt, HTTPSession(), *m_noteStore,
            QStringLiteral("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001"), m_playback.get(), *m_defaults, platform);
        ModelTestAccess::capture(model->live()).selectedOutput.set(LanguageCode::spanish);
        model->live().realtime().connect(RealtimeSessionConfiguration{QStringLiteral("session-1"), QStringLiteral("ticket"),
                                                               QUrl(QStringLiteral("https://api.example.com")),
                                                               {LanguageCode::spanish}, QStringLiteral("token"),
                                                               std::nullopt},
                                  false);
        socket = platform.sockets.last();
        socket->setAnswerPingsAutomatically(true);
        socket->receiveText(R"({"type":"session.ready"})");

        Recording recording;
        recording.id = QStringLiteral("live-lecture");
        recording.ownerId = QStringLiteral("local-user");
        recording.createdAt = QDateTime::currentDateTimeUtc();
        recording.targetLanguages = {LanguageCode::spanish};
        ModelTestAccess::bookkeeping(model->live()).activeRecordingID = recording.id;
        ModelTestAccess::bookkeeping(model->live()).activeRecording = recording;
        ModelTestAccess::session(model->live()).isRecording.set(true);

        // The lecture so far, untimed: final source and translation of each caption.
        for (int n = 0; n < segments / 2; ++n) {
            const std::vector<QByteArray> messages = lectureCaptionMessages(n);
            socket->receiveText(messages[3]);
            socket->receiveText(messages[5]);
        }
        m_nextCaption = segments / 2;
        (void)model->live().liveCaptionRows().rows();
        settleAutosave();
        QObject::connect(&model->live().captions(), &WorkbenchStateArea::changed, [this] { ++captionChanges; });
    }

    ~LiveSession()
    {
        model.reset();
        // An autosave under way must not find its folder gone.
        runCoro(LocalRecordingStore::waitForBackgroundSaves(), 1min);
        QCoreApplication::processEvents();
    }

    LiveSession(const LiveSession &) = delete;
    LiveSession &operator=(const LiveSession &) = delete;

    // Has the autosave that is waiting, if any, write now, and waits until it is written.
    void settleAutosave()
    {
        ModelTestAccess::bookkeeping(model->live()).liveTranscriptSaveTask.cancel();
        spinUntil([this] { return !ModelTestAccess::bookkeeping(model->live()).liveTranscriptSaveTask.isValid(); });
        runCoro(LocalRecordingStore::waitForBackgroundSaves(), 1min);
    }

    // The next `count` messages of the lecture from here on.
    std::vector<QByteArray> nextMessages(int count)
    {
        std::vector<QByteArray> messages;
        while (int(messages.size()) < count) {
            for (QByteArray &m : lectureCaptionMessages(m_nextCaption))
                messages.push_back(std::move(m));
            ++m_nextCaption;
        }
        messages.resize(size_t(count));
        return messages;
    }

    [[nodiscard]] qsizetype segments() const { return model->live().captions().transcriptSegments.get().size(); }

    FakeWorkbenchPlatform platform;
    std::unique_ptr<WorkbenchModel> model;
    FakeRealtimeSocket *socket = nullptr;
    qint64 captionChanges = 0;

private:
    QTemporaryDir m_home;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<LocalNoteStore> m_noteStore;
    std::unique_ptr<PlaybackController> m_playback;
    int m_nextCaption = 0;
};

void TranscriptEvent(benchmark::State &state)
{
    LiveSession session(int(state.range(0)));
    // No autosave comes due during the run: its cost is TranscriptAutosave's.
    ModelTestAccess::timings(*session.model).liveTranscriptSaveInterval = 1h;
    // The page has read the rows after every message so far: one message, untimed, takes
    // the rows from the whole pairing of the setup to their steady state (the first growth
    // after a whole pairing reallocates the rows once).
    const std::vector<QByteArray> messages = session.nextMessages(int(state.max_iterations) + 1);
    session.socket->receiveText(messages.front());
    (void)session.model->live().liveCaptionRows().rows();
    const qsizetype before = session.segments();
    std::vector<double> times;
    times.reserve(messages.size());

    size_t next = 1;
    for (auto _ : state) {
        const qint64 changes = session.captionChanges;
        const auto start = Clock::now();
        session.socket->receiveText(messages[next]);
        benchmark::DoNotOptimize(session.model->live().liveCaptionRows().rows().data());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        if (session.captionChanges == changes) {
            state.SkipWithError("the captions did not announce the change");
            break;
        }
        ++next;
    }
    std::sort(times.begin(), times.end());
    state.counters["segments_before"] = double(before);
    state.counters["segments_after"] = double(session.segments());
    if (!times.empty()) {
        state.counters["p50_us"] = times[times.size() / 2] * 1e6;
        state.counters["p99_us"] = times[times.size() * 99 / 100] * 1e6;
        state.counters["max_us"] = times.back() * 1e6;
    }
    session.model->live().audio().stop();
}

void TranscriptAutosave(benchmark::State &state)
{
    LiveSession session(threeHourSegments);
    ModelTestAccess::timings(*session.model).liveTranscriptSaveInterval = 0ms;
    const QString file = LocalRecordingStore::metadataURL(QStringLiteral("live-lecture")).toLocalFile();
    const std::vector<QByteArray> messages = session.nextMessages(int(state.max_iterations));
    double mainSeconds = 0;
    double workerSeconds = 0;
    double wallSeconds = 0;
    qint64 bytes = 0;
    size_t next = 0;
    for (auto _ : state) {
        QFile::remove(file);
        const double main0 = mainThreadSeconds();
        const double process0 = processSeconds();
        const auto start = Clock::now();

        session.socket->receiveText(messages[next++]);
        session.settleAutosave();

        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double main = mainThreadSeconds() - main0;
        const double worker = processSeconds() - process0 - main;
        state.SetIterationTime(wall);
        if (!QFile::exists(file)) {
            state.SkipWithError("the autosave wrote nothing");
            break;
        }
        mainSeconds += main;
        workerSeconds += worker;
        wallSeconds += wall;
        bytes = QFile(file).size();
    }
    const double runs = double(state.iterations());
    state.counters["segments"] = double(session.segments());
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["main_ms"] = mainSeconds / runs * 1e3;
    state.counters["worker_ms"] = workerSeconds / runs * 1e3;
    state.counters["wall_ms"] = wallSeconds / runs * 1e3;
    session.model->live().audio().stop();
}

void SynchronousSave(benchmark::State &state)
{
    LiveSession session(threeHourSegments);
    const Recording recording = *ModelTestAccess::bookkeeping(session.model->live()).activeRecording;
    for (auto _ : state)
        LocalRecordingStore::save(recording);
    state.counters["segments"] = double(recording.transcriptSegments.size());
    session.model->live().audio().stop();
}

void LiveSecond(benchmark::State &state)
{
    constexpr auto runFor = 10s;
    constexpr int framesPerSecond = 10;
    constexpr int eventsPerSecond = 5;
    LiveSession session(threeHourSegments);
    runCoro(session.model->live().audio().start(AudioInputKind::microphone, std::nullopt), 20s);
    FakeCaptureStream *stream = session.platform.backend.lastStream();
    if (!stream || !session.model->live().audio().isRunning()) {
        state.SkipWithError("the microphone did not start");
        return;
    }
    const std::vector<QByteArray> messages = session.nextMessages(int(eventsPerSecond * 12));

    for (auto _ : state) {
        const qsizetype framesBefore = session.socket->sentBinaries().size();
        std::atomic<bool> capturing{true};
        size_t nextMessage = 0;
        int autosaves = 0;
        bool savePending = false;
        QTimer events;
        events.setTimerType(Qt::PreciseTimer);
        events.setInterval(1000 / eventsPerSecond);
        QObject::connect(&events, &QTimer::timeout, [&] {
            const TaskHandle &save = ModelTestAccess::bookkeeping(session.model->live()).liveTranscriptSaveTask;
            autosaves += savePending && !save.isValid() ? 1 : 0;
            session.socket->receiveText(messages[nextMessage++ % messages.size()]);
            benchmark::DoNotOptimize(session.model->live().liveCaptionRows().rows().data());
            savePending = save.isValid();
        });
        QEventLoop loop;
        QTimer::singleShot(runFor, &loop, &QEventLoop::quit);

        const double main0 = mainThreadSeconds();
        const auto start = Clock::now();
        // The capture thread: 100 ms of sound (4,800 frames at 48 kHz) every 100 ms.
        std::thread capture([&] {
            auto due = Clock::now();
            while (capturing.load()) {
                stream->deliver(4800);
                due += std::chrono::milliseconds(1000 / framesPerSecond);
                std::this_thread::sleep_until(due);
            }
        });
        events.start();
        loop.exec();
        capturing = false;
        capture.join();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double main = mainThreadSeconds() - main0;
        state.SetIterationTime(wall);

        session.model->live().audio().waitForCapturedBuffers();
        QCoreApplication::processEvents();
        state.counters["main_cpu_pct"] = main / wall * 100;
        state.counters["main_ms_per_s"] = main / wall * 1e3;
        state.counters["frames_sent"] = double(session.socket->sentBinaries().size() - framesBefore);
        state.counters["events"] = double(nextMessage);
        state.counters["autosaves"] = double(autosaves);
    }
    state.counters["segments"] = double(session.segments());
    session.model->live().audio().stop();
}

} // namespace

BENCHMARK(TranscriptEvent)
    ->Arg(1000)
    ->Arg(threeHourSegments)
    ->Iterations(1200)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(TranscriptAutosave)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SynchronousSave)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(LiveSecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
