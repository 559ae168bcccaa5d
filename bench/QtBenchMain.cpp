// The entry point of benchmarks that need a Qt application and nothing else around
// Google Benchmark's own run. Benchmarks of views define VOXTIDE_BENCH_WIDGETS: they get a
// widget application that draws offscreen, in this process, with no display needed; those
// of logic that draws (a PDF's layout) define VOXTIDE_BENCH_GUI for a GUI application alike.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#ifdef VOXTIDE_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#elif defined(VOXTIDE_BENCH_GUI)
#include <QGuiApplication>
using BenchApplication = QGuiApplication;
#else
using BenchApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
#if defined(VOXTIDE_BENCH_WIDGETS) || defined(VOXTIDE_BENCH_GUI)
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
