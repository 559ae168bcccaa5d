// The entry point of benchmarks that need a Qt application and nothing else around
// Google Benchmark's own run. Benchmarks of views define VOXTIDE_BENCH_WIDGETS: they get a
// widget application that draws offscreen, in this process, with no display needed.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#ifdef VOXTIDE_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#else
using BenchApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
#ifdef VOXTIDE_BENCH_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
