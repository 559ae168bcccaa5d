#pragma once

#include <benchmark/benchmark.h>
#include <chrono>

// Times an operation against its baseline (the bare Qt JSON work on the same
// bytes) in alternation, iteration by iteration. The machine is shared: load that
// comes and goes then slows both sides alike, and their ratio stays meaningful even
// when the absolute figures wander.
//
// Reports the counters "ours_ms", "baseline_ms", "ratio" and "goal" (the largest
// acceptable ratio); the benchmark's own time is that of our operation.
// `prepare`, when given, runs before each pair and is timed with neither side: what the
// baseline is handed ready, as the bytes a bare insert writes.
template <typename Ours, typename Baseline, typename Prepare = void (*)()>
void runPaired(benchmark::State &state, double goal, Ours ours, Baseline baseline, Prepare prepare = [] {})
{
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0;
    double baselineSeconds = 0;
    bool baselineFirst = true;
    for (auto _ : state) {
        prepare();
        // Alternate which side runs first so that neither always finds warm caches.
        const auto t0 = Clock::now();
        if (baselineFirst)
            baseline();
        else
            ours();
        const auto t1 = Clock::now();
        if (baselineFirst)
            ours();
        else
            baseline();
        const auto t2 = Clock::now();
        const double first = std::chrono::duration<double>(t1 - t0).count();
        const double second = std::chrono::duration<double>(t2 - t1).count();
        const double oursTime = baselineFirst ? second : first;
        oursSeconds += oursTime;
        baselineSeconds += baselineFirst ? first : second;
        state.SetIterationTime(oursTime);
        baselineFirst = !baselineFirst;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursSeconds * 1e3 / n;
    state.counters["baseline_ms"] = baselineSeconds * 1e3 / n;
    state.counters["ratio"] = baselineSeconds > 0 ? oursSeconds / baselineSeconds : 0;
    state.counters["goal"] = goal;
}
