// The entry point of benchmarks that rebuild large arrays on every iteration.
//
// Freed memory stays in the heap: otherwise each iteration maps its arrays afresh, and
// on a virtual machine the first-touch page faults swamp the work measured.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <malloc.h>

int main(int argc, char **argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
