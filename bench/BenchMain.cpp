// Runs the benchmarks, then lists every paired one (see PairedBenchmark.h) with
// its two figures, their ratio and whether the ratio meets its goal.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Both times are in milliseconds; goal is the largest ratio that still counts as met.
struct Figures
{
    double ours = 0;
    double baseline = 0;
    double ratio = 0;
    double goal = 0;
};

class PairedReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the median stands for the benchmark; otherwise its one run.
        for (const Run &run : runs) {
            const auto ratio = run.counters.find("ratio");
            // Only a benchmark that sets a "ratio" counter is listed, and it must also set
            // ours_ms, baseline_ms and goal, since at() throws on a missing one.
            if (run.error_occurred || ratio == run.counters.end())
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.str();
            // Once a median is stored, a single run of the same name no longer replaces it; until
            // then the latest run wins.
            if (!median && medians.count(name))
                continue;
            if (median)
                medians[name] = true;
            // The library takes the median of each counter separately, so ratio need not equal
            // ours / baseline: times 10, 20, 30 against 10, 10, 30 give medians 20 and 10, but a
            // median ratio of 1.
            figures[name] = Figures{run.counters.at("ours_ms"), run.counters.at("baseline_ms"), ratio->second,
                                    run.counters.at("goal")};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, Figures> figures;

private:
    std::map<std::string, bool> medians;
};

std::string duration(double milliseconds)
{
    char text[32];
    // 1.5 gives "1.50 ms", while 0.00025 gives "250 ns".
    if (milliseconds >= 1)
        std::snprintf(text, sizeof text, "%.2f ms", milliseconds);
    else
        std::snprintf(text, sizeof text, "%.0f ns", milliseconds * 1e6);
    return text;
}

std::string withoutSuffix(std::string name)
{
    // The library appends this to the name of a benchmark that uses manual time.
    const std::string suffix = "/manual_time";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    PairedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-52s %10s %10s %7s\n", "operation vs baseline", "ours", "baseline", "ratio");
    for (const auto &[name, f] : reporter.figures) {
        // The verdict uses the unrounded ratio: 1.004 against a goal of 1.0 prints as 1.00x, yet
        // MISSED.
        std::printf("%-52s %10s %10s %6.2fx  %s (goal: within %.1fx)\n", withoutSuffix(name).c_str(),
                    duration(f.ours).c_str(), duration(f.baseline).c_str(), f.ratio,
                    f.ratio <= f.goal ? "met" : "MISSED", f.goal);
    }
    return 0;
}
