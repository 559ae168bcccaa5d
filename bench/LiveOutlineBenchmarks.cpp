// The live outline in the inspector while a long session runs, offscreen and in process.
//
//   LiveOutlineNewPoint/500: the following outline (320 × 700, Reduce Motion on so each
//     step's scroll is its own) holds 500 points; one new point arrives and the outline is
//     laid out, scrolled to it and repainted. "main_cpu_us" is the main thread's processor
//     time per point (CLOCK_THREAD_CPUTIME_ID), "paints_per_step" the paint events per
//     point. Goal: at most 4 ms per point.
//   LiveOutlineNewPoint/500/motion: the same with motion on, as a student's outline runs:
//     each point is timed until its rows have come in and the scroll to it has settled, its
//     frames included ("frames_per_step" the outline window's repaints per point).
//   LiveCaptionHighlightsNewPoint/3000: the live page's caption highlights over 3,000
//     caption rows and an outline of 500 points; one new important point that marks a
//     caption arrives. Goal: far less than walking every caption row.
#include "captions/CaptionRowModel.h"
#include "captions/LiveCaptionHighlights.h"
#include "insights/LiveOutlineFixtures.h"
#include "insights/LiveOutlineFollowingView.h"
#include "insights/LiveOutlineRowModel.h"
#include "kit/ViewEnvironment.h"
#include "style/FixedDesktopAppearance.h"
#include "support/PaintCounter.h"

#include <QApplication>
#include <QEventLoop>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <time.h>

namespace {

using namespace OutlineFixture;

constexpr int outlinePoints = 500;
// The outline starts again from 500 points after this many new ones, outside the timing.
constexpr int pointsPerRound = 100;

double outlineBenchCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The rows that came in, and the scroll to them, at rest.
bool outlineSettled(const LiveOutlineFollowingView &view)
{
    const LiveOutlineView &outline = view.outlineView();
    for (int row = outline.model().rowCount() - 1; row >= 0; --row) {
        if (outline.rowAppearance(row) < 1)
            return false;
    }
    return !view.isScrolling();
}

void newPoints(benchmark::State &state, bool motion)
{
    FixedDesktopAppearance desktop;
    desktop.setReduceMotion(!motion);
    ViewEnvironment environment{desktop};
    QWidget window;
    window.setFixedSize(320, 700);
    environment.install(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new LiveOutlineFollowingView;
    view->setOnJump([](const LiveOutlinePoint &) {});
    layout->addWidget(view);
    const std::vector<LiveOutlinePoint> base = lecturePoints(outlinePoints);
    const std::vector<LiveOutlineTerm> terms = lectureTerms();
    view->setOutline(outline(base, terms));
    window.show();
    settle();

    PaintCounter counter;
    std::vector<LiveOutlinePoint> points = base;
    double cpu = 0;
    qint64 steps = 0;
    for (auto _ : state) {
        if (points.size() >= base.size() + pointsPerRound) {
            points = base;
            view->setOutline(outline(points, terms));
            settle();
        }
        std::vector<LiveOutlinePoint> more = lecturePoints(1, int(points.size()));
        points.push_back(std::move(more.front()));
        const LiveOutline next = outline(points, terms);
        const double start = outlineBenchCPUSeconds();
        view->setOutline(next);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        while (motion && !outlineSettled(*view))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double spent = outlineBenchCPUSeconds() - start;
        cpu += spent;
        ++steps;
        state.SetIterationTime(spent);
    }
    state.counters["main_cpu_us"] = steps > 0 ? cpu / double(steps) * 1e6 : 0;
    state.counters["paints_per_step"] = steps > 0 ? double(counter.inWindow(window)) / double(steps) : 0;
    if (motion)
        state.counters["frames_per_step"] = steps > 0 ? double(counter.flushesOf(window)) / double(steps) : 0;
}

void LiveOutlineNewPoint(benchmark::State &state)
{
    newPoints(state, false);
}

void LiveOutlineNewPointInMotion(benchmark::State &state)
{
    newPoints(state, true);
}

std::vector<CaptionTimelinePair> captionRows(int count)
{
    std::vector<CaptionTimelinePair> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        TranscriptSegment source;
        source.id = QStringLiteral("seg-%1").arg(i);
        source.text = QStringLiteral("What the lecturer said in sentence %1.").arg(i);
        source.startMs = qint64(i) * 2'500;
        TranscriptSegment translation = source;
        translation.id = QStringLiteral("tr-%1").arg(i);
        rows.push_back(CaptionTimelinePair{source.id, source.startMs, source, translation});
    }
    return rows;
}

void LiveCaptionHighlightsNewPoint(benchmark::State &state)
{
    CaptionRowModel rows;
    const std::vector<CaptionTimelinePair> pairs = captionRows(int(state.range(0)));
    rows.setRows(pairs);
    LiveCaptionHighlights highlights;
    highlights.setRows(&rows);
    const std::vector<LiveOutlinePoint> base = lecturePoints(outlinePoints);
    (void)highlights.update(outline(base));

    std::vector<LiveOutlinePoint> points = base;
    for (auto _ : state) {
        if (points.size() >= base.size() + pointsPerRound) {
            points = base;
            (void)highlights.update(outline(points));
        }
        const int index = int(points.size());
        points.push_back(point(QStringLiteral("p%1").arg(index), qint64(index) * 15'000, LiveOutlineLevel::high,
                               QStringLiteral("An important point."), std::nullopt,
                               {QStringLiteral("seg-%1").arg(index % int(pairs.size()))}));
        const LiveOutline next = outline(points);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(highlights.update(next));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

BENCHMARK(LiveOutlineNewPoint)->Name("LiveOutlineNewPoint/500")->UseManualTime()->Unit(benchmark::kMicrosecond);
// A point takes a quarter of a second to come in: a fixed number of them, each in full.
BENCHMARK(LiveOutlineNewPointInMotion)
    ->Name("LiveOutlineNewPoint/500/motion")
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(LiveCaptionHighlightsNewPoint)
    ->Name("LiveCaptionHighlightsNewPoint")
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
