// A recording's page replaying a three-hour lecture (18,000 segments: sources in English,
// each followed by its Spanish translation, 9,000 rows), offscreen and in process, the stage
// and its playback bar at 1180 × 700 on the page background, over the fake player.
//
//   PositionTick: one step of the player while playing (it moves 1/30 s on): the controller
//     publishes the position, the stage finds the playing row by binary search and marks it,
//     the bar moves its slider and time, and the window repaints what changed. Timed from the
//     step to the end of the repaint, on the main thread. Against 1 ms. Counters: rows, and the
//     caption texts laid out per step (0 unless the playing row changed).
//   OpenToFirstFrame: opening the page of that recording: its transcript taken from the
//     recording, paired into the page's rows, the stage built and shown, and its first frame
//     painted. Against 100 ms.
#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageView.h"
#include "kit/ViewEnvironment.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackBar.h"
#include "recordings/PlaybackController.h"
#include "recordings/RecordingDetailStage.h"
#include "style/FixedDesktopAppearance.h"
#include "LectureTranscript.h"

#include <QApplication>
#include <QList>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using PageClock = std::chrono::steady_clock;

TranscriptSegment replaySegment(qsizetype n)
{
    const int caption = int(n / 2);
    const bool translated = n % 2 == 1;
    TranscriptSegment s;
    s.id = (translated ? QStringLiteral("replay:translation:%1") : QStringLiteral("replay:source:%1")).arg(caption);
    s.language = translated ? LanguageCode::spanish : LanguageCode::english;
    if (translated)
        s.targetLanguage = LanguageCode::spanish;
    s.text = translated ? QStringLiteral("La glucólisis divide la glucosa en dos moléculas de piruvato, frase %1.").arg(caption)
                        : QStringLiteral("Glycolysis splits glucose into two molecules of pyruvate, sentence %1.").arg(caption);
    // 9,000 captions over three hours: one every 1.2 s.
    s.startMs = qint64(caption) * 1200;
    s.endMs = s.startMs + 1100;
    s.isFinal = true;
    return s;
}

constexpr qsizetype lectureSegments = 18000;
constexpr qint64 lectureMs = 3 * 60 * 60 * 1000;

QList<TranscriptSegment> recordingSegments()
{
    QList<TranscriptSegment> segments;
    segments.reserve(lectureSegments);
    for (qsizetype n = 0; n < lectureSegments; ++n)
        segments.append(replaySegment(n));
    return segments;
}

// The window the page stands in, with its environment.
struct PageWindow
{
    FixedDesktopAppearance desktop;
    QWidget window;
    ViewEnvironment environment{desktop};
    PlaybackController playback{[](const QUrl &) { return std::make_shared<FakeAudioPlayer>(lectureMs / 1000.0); }};

    PageWindow()
    {
        environment.install(&window);
        window.resize(1180, 700);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
};

std::unique_ptr<RecordingDetailStage> openStage(PageWindow &page, CaptionRowModel &rows)
{
    auto stage = std::make_unique<RecordingDetailStage>(page.playback, &page.window);
    page.window.layout()->addWidget(stage.get());
    RecordingDetailStage::State state;
    state.recordingID = QStringLiteral("lecture");
    state.recordingDurationMs = lectureMs;
    state.isPlayable = true;
    stage->setState(state);
    stage->captions()->setLanguages(LanguageCode::english, LanguageCode::spanish);
    stage->captions()->setFollowingLatest(true);
    stage->setRowModel(&rows);
    page.window.show();
    QApplication::processEvents();
    return stage;
}

void PositionTick(benchmark::State &state)
{
    PageWindow page;
    CaptionRowModel rows;
    const QList<TranscriptSegment> segments = recordingSegments();
    rows.setTranscript(CaptionTranscript(std::vector<TranscriptSegment>(segments.cbegin(), segments.cend())),
                       LanguageCode::spanish);
    std::unique_ptr<RecordingDetailStage> stage = openStage(page, rows);
    page.playback.load(QStringLiteral("lecture"), QUrl::fromLocalFile(QStringLiteral("/lecture.m4a")));
    // An hour in, where a reader replays a passage.
    qint64 position = 60 * 60 * 1000;
    if (!page.playback.play(position))
        state.SkipWithError("the player did not play");
    QApplication::processEvents();
    const qint64 layoutsBefore = stage->captions()->textLayoutCount();
    qint64 ticks = 0;
    for (auto _ : state) {
        position += 33;
        const auto start = PageClock::now();
        // The step the controller's timer makes: the player's position, published.
        page.playback.seek(position);
        page.window.repaint();
        state.SetIterationTime(std::chrono::duration<double>(PageClock::now() - start).count());
        ++ticks;
        if (ticks % 300 == 0) {
            // Untimed: the stage's scroll toward the playing row settles as it does on screen.
            stage->captions()->advanceMotion();
            QApplication::processEvents();
        }
    }
    state.counters["rows"] = double(rows.size());
    state.counters["layoutsPerTick"] =
        double(stage->captions()->textLayoutCount() - layoutsBefore) / double(std::max<qint64>(ticks, 1));
    state.counters["loaded"] = stage->isPlaybackLoaded() ? 1 : 0;
}
BENCHMARK(PositionTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

void OpenToFirstFrame(benchmark::State &state)
{
    const QList<TranscriptSegment> segments = recordingSegments();
    for (auto _ : state) {
        PageWindow page;
        CaptionRowModel rows;
        const auto start = PageClock::now();
        // What the page does with the recording it opens.
        CaptionTranscript transcript(std::vector<TranscriptSegment>(segments.cbegin(), segments.cend()));
        rows.setTranscript(transcript, LanguageCode::spanish);
        std::unique_ptr<RecordingDetailStage> stage = openStage(page, rows);
        page.window.repaint();
        state.SetIterationTime(std::chrono::duration<double>(PageClock::now() - start).count());
        benchmark::DoNotOptimize(stage->captions()->rowCount());
        state.PauseTiming();
        stage.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
