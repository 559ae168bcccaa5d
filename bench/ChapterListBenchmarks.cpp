// The chapter list of a recording's inspector while the recording plays: 60 chapters (one a
// minute of an hour's lecture) in the inspector's scrolled column, 300 × 700, offscreen and in
// process, with the playback controller publishing its position 30 times a second.
//
//   ChapterListTick/steady: one step of playback (the position 33 ms further on, as the
//     controller's timer publishes it) to the list repainted, on the main thread; the
//     position runs through the whole lecture, so most steps stay within a chapter and one
//     in about 1,800 enters the next. "main_cpu_us" is the main thread's processor time per
//     step (CLOCK_THREAD_CPUTIME_ID), "paints_per_step" the paint events per step. Goal: a
//     small part of the page's 1 ms per step.
//   ChapterListTick/crossing: every step enters the next chapter (a seek), the worst step:
//     two rows repaint and the announcement is made. Reduce Motion is on, so the mark does
//     not fade over later frames and each step's cost is its own.
#include "insights/ChapterListView.h"
#include "kit/ViewEnvironment.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackController.h"
#include "style/FixedDesktopAppearance.h"
#include "support/PaintCounter.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <time.h>

namespace {

constexpr int chapterCount = 60;
constexpr qint64 chapterSpacingMs = 60'000;
constexpr qint64 tickMs = 33;

double chapterBenchCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::vector<RecordingChapter> lectureOfChapters()
{
    std::vector<RecordingChapter> chapters;
    for (int i = 0; i < chapterCount; ++i) {
        chapters.push_back(RecordingChapter{QStringLiteral("c%1").arg(i),
                                            QStringLiteral("Part %1 of the lecture: a heading of usual length").arg(i + 1),
                                            5'000 + i * chapterSpacingMs, QStringLiteral("seg-%1").arg(i)});
    }
    return chapters;
}

struct ChapterListWindow
{
    explicit ChapterListWindow(bool reduceMotion)
    {
        desktop.setReduceMotion(reduceMotion);
        window.setFixedSize(300, 700);
        environment.install(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        list = new ChapterListView(playback);
        list->setChapters(lectureOfChapters(), QStringLiteral("r1"));
        list->setCanPlay(true);
        scroll->setWidget(list);
        layout->addWidget(scroll);
        playback.load(QStringLiteral("r1"), QUrl::fromLocalFile(QStringLiteral("/recordings/r1.m4a")));
        window.show();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    FixedDesktopAppearance desktop;
    ViewEnvironment environment{desktop};
    QWidget window;
    PlaybackController playback{
        [](const QUrl &) { return std::make_shared<FakeAudioPlayer>(double(chapterCount * chapterSpacingMs) / 1000); }};
    ChapterListView *list = nullptr;
};

void runTicks(benchmark::State &state, bool crossing)
{
    ChapterListWindow scene(crossing);
    // The list has been laid out and drawn once; a step costs what follows.
    QCoreApplication::processEvents();
    PaintCounter counter;
    qint64 position = 0;
    int chapter = 0;
    double cpu = 0;
    qint64 steps = 0;
    for (auto _ : state) {
        const double start = chapterBenchCPUSeconds();
        if (crossing) {
            chapter = (chapter + 1) % chapterCount;
            scene.playback.seek(5'000 + chapter * chapterSpacingMs + 10);
        } else {
            position = (position + tickMs) % (chapterCount * chapterSpacingMs);
            scene.playback.seek(position);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const double spent = chapterBenchCPUSeconds() - start;
        cpu += spent;
        ++steps;
        state.SetIterationTime(spent);
    }
    state.counters["main_cpu_us"] = steps > 0 ? cpu / double(steps) * 1e6 : 0;
    state.counters["paints_per_step"] = steps > 0 ? double(counter.inWindow(scene.window)) / double(steps) : 0;
}

void ChapterListTick_steady(benchmark::State &state)
{
    runTicks(state, false);
}

void ChapterListTick_crossing(benchmark::State &state)
{
    runTicks(state, true);
}

} // namespace

BENCHMARK(ChapterListTick_steady)->Name("ChapterListTick/steady")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ChapterListTick_crossing)->Name("ChapterListTick/crossing")->UseManualTime()->Unit(benchmark::kMicrosecond);
