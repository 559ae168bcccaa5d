// Runs the benchmarks, then sets each measured operation against its baseline: the
// bare Qt JSON work on the same bytes. A benchmark named "<group>/<what>" is
// compared with "<group>/<baseline>" when the group registers a pair (see
// BenchBaselines.h).
#include "BenchBaselines.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

class RecordingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the fastest run stands for the benchmark (the machine is
        // shared, and interference only ever adds time); otherwise its one run.
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            const double ns = run.GetAdjustedRealTime() * toNanoseconds(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                fastestRuns[name] = ns;
            else if (run.run_type == Run::RT_Iteration)
                nanosecondsPerIteration[name] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    [[nodiscard]] std::optional<double> time(const std::string &name) const
    {
        for (const auto *table : {&fastestRuns, &nanosecondsPerIteration}) {
            if (const auto it = table->find(name); it != table->end())
                return it->second;
        }
        return std::nullopt;
    }

private:
    std::map<std::string, double> fastestRuns;
    std::map<std::string, double> nanosecondsPerIteration;

    static double toNanoseconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1.0;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kSecond:
            return 1e9;
        }
        return 1.0;
    }
};

std::string human(double ns)
{
    char text[32];
    if (ns >= 1e6)
        std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    else if (ns >= 1e3)
        std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f ns", ns);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-44s %12s %12s %7s  %s\n", "operation", "ours", "baseline", "ratio", "goal");
    for (const BenchComparison &c : benchComparisons()) {
        const auto ours = reporter.time(c.measured);
        const auto base = reporter.time(c.baseline);
        if (!ours || !base)
            continue;
        const double ratio = *ours / *base;
        std::printf("%-32s %12s %12s %6.2fx  %s (within %.0fx of %s)\n", c.measured.c_str(), human(*ours).c_str(),
                    human(*base).c_str(), ratio, ratio <= c.goal ? "met" : "MISSED", c.goal, c.baseline.c_str());
    }
    return 0;
}
