// The two windows that show a live session's captions at once, offscreen and in process:
// the main window on its live page (1180 × 760) and the floating captions window
// (520 × 180), both on one workbench model whose session holds a lecture of English
// sources each followed by its Spanish translation.
//
//   TranscriptEventBothWindows/N: one segment appended to the model's transcript of N
//     segments, then the main thread's turn that brings both windows up to date (the first
//     brings the shared caption row model up to date, and both stages hear of the changed
//     row) and the repaint of both
//     stages; timed from the append to the end of the second repaint. The sessions grow by
//     one segment per event. Goal: at most 12 ms at 18,000 segments.
#include "CaptionWindows.h"
#include "captions/CaptionsPanelContent.h"
#include "captions/CaptionStageView.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

void TranscriptEventBothWindows(benchmark::State &state)
{
    TwoWindows windows(state.range(0));
    for (auto _ : state) {
        const auto start = Clock::now();
        windows.event();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["page_rows"] = double(windows.page->stage()->rowCount());
    state.counters["panel_rows"] = double(windows.panel->content().stage()->rowCount());
    state.counters["panel_following"] = windows.panel->content().stage()->isFollowingLatest() ? 1 : 0;
}
BENCHMARK(TranscriptEventBothWindows)->Arg(1000)->Arg(18000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
