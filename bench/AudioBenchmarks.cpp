// Opening the capture module, as the first capture of a run does; normalising 48 kHz
// stereo float to 24 kHz mono 16-bit and encoding it in the recording writer, for one hour
// of audio, against ffmpeg doing the same from a raw file on the same core in the same run.
//
// The process pins itself to one core before anything runs, so the writer thread and
// the capture side share it, and ffmpeg (a child) inherits the same core. Both wall
// and CPU time are reported; CPU time is the fairer figure on a busy machine.
#include "audio/CaptureCodecs.h"
#include "audio/PCMNormalizer.h"
#include "audio/RecordingWriter.h"
#include "foundation/LazyModule.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <future>
#include <numbers>
#include <optional>
#include <random>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int inputRate = 48000;
constexpr int inputChannels = 2;
constexpr qint64 bufferFrames = inputRate / 10; // 100 ms, as a capture stream delivers
constexpr int patternSeconds = 60;              // the signal repeats after a minute
constexpr int hourSeconds = 3600;
const PCMBufferFormat inputFormat{PCMSampleFormat::float32, inputRate, inputChannels};

// A minute of lecture-like sound: a few drifting tones, a beat at syllable rate and
// some noise, different in the two channels.
const QByteArray &pattern()
{
    static const QByteArray bytes = [] {
        const qint64 frames = qint64(patternSeconds) * inputRate;
        QByteArray data(frames * inputChannels * qint64(sizeof(float)), Qt::Uninitialized);
        auto *out = reinterpret_cast<float *>(data.data());
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 0.03f);
        for (qint64 i = 0; i < frames; ++i) {
            const double t = double(i) / inputRate;
            const double voice = 0.25 * std::sin(2 * std::numbers::pi * (180 + 40 * std::sin(0.7 * t)) * t)
                + 0.12 * std::sin(2 * std::numbers::pi * 720 * t) + 0.06 * std::sin(2 * std::numbers::pi * 2400 * t);
            const double syllables = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
            out[2 * i] = float(voice * syllables) + noise(random);
            out[2 * i + 1] = float(0.8 * voice * syllables) + noise(random);
        }
        return data;
    }();
    return bytes;
}

void pinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    int core = sched_getcpu();
    if (core < 0 || !CPU_ISSET(core, &allowed))
        for (core = 0; core < CPU_SETSIZE && !CPU_ISSET(core, &allowed); ++core) {
        }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0)
        std::fprintf(stderr, "pinned to core %d\n", core);
}

double cpuSeconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

struct Timing
{
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

std::optional<Timing> ours;
std::optional<Timing> theirs;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// One 100 ms buffer of the pattern, as the capture stream would hand it over.
QByteArrayView inputBuffer(qint64 index)
{
    const qint64 bufferBytes = bufferFrames * inputFormat.bytesPerFrame();
    const qint64 perPattern = qint64(patternSeconds) * 10;
    return {pattern().constData() + (index % perPattern) * bufferBytes, bufferBytes};
}

// What the first capture of a run waits for: the capture module and the FFmpeg libraries
// it needs, mapped and relocated, and its entry found (the page cache warm after the first
// iteration). Each iteration closes the module again, which unmaps FFmpeg as long as nothing
// else in the process holds it: registered first, so that it runs before the benchmarks
// below open the module for good.
void BM_OpenCaptureModule(benchmark::State &state)
{
    QString path;
    for (const QString &folder : LazyModule::defaultFolders()) {
        if (const QString candidate = QDir(folder).filePath(QString::fromLatin1(captureCodecsModuleFile));
            QFile::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        state.SkipWithError("the capture module is not built");
        return;
    }
    const QByteArray nativePath = QFile::encodeName(path);
    for (auto _ : state) {
        void *handle = ::dlopen(nativePath.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle || !::dlsym(handle, captureCodecsEntryName)) {
            state.SkipWithError(::dlerror());
            break;
        }
        ::dlclose(handle);
    }
}
BENCHMARK(BM_OpenCaptureModule)->Unit(benchmark::kMillisecond);

void BM_NormalizeTenthSecond(benchmark::State &state)
{
    // Opening the module is the benchmark above, and the minute of sound is made once:
    // either would make the first iteration stand for thousands.
    (void)pattern();
    if (!CaptureCodecs::load()) {
        state.SkipWithError("the capture module cannot be opened");
        return;
    }
    PCMNormalizer normalizer;
    qint64 index = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(normalizer.normalize({inputFormat, inputBuffer(index++)}));
    state.SetItemsProcessed(state.iterations() * bufferFrames);
    state.counters["realTimeFactor"] =
        benchmark::Counter(double(state.iterations()) * 0.1, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NormalizeTenthSecond);

Timing recordOneHourOurselves()
{
    const QString path = workDir().filePath(QStringLiteral("ours.m4a"));
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        PCMNormalizer normalizer;
        RecordingWriter writer(QUrl::fromLocalFile(path));
        for (qint64 i = 0; i < qint64(hourSeconds) * 10; ++i)
            writer.write(normalizer.normalize({inputFormat, inputBuffer(i)}));
        writer.write(normalizer.flush());
        std::promise<void> finished;
        writer.finish([&finished] { finished.set_value(); });
        finished.get_future().wait();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QFile::remove(path);
    return {wall, processCpuSeconds() - cpuBefore};
}

// The same hour as a raw file, written once, for the ffmpeg command line.
const QString &rawHour()
{
    static const QString path = [] {
        const QString raw = workDir().filePath(QStringLiteral("in.raw"));
        QFile file(raw);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        for (int minute = 0; minute < hourSeconds / patternSeconds; ++minute)
            file.write(pattern());
        return raw;
    }();
    return path;
}

std::optional<Timing> recordOneHourWithFFmpeg()
{
    const QByteArray rawPath = QFile::encodeName(rawHour());
    const QByteArray outPath = QFile::encodeName(workDir().filePath(QStringLiteral("out.m4a")));
    if (rawPath.isEmpty())
        return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "f32le", "-ar", "48000", "-ac", "2", "-i",
               rawPath.constData(), "-ar", "24000", "-ac", "1", "-c:a", "aac", "-b:a", "32k", "-threads", "1",
               "-filter_threads", "1", outPath.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QFile::remove(QFile::decodeName(outPath));
    return Timing{wall, cpuSeconds(usage)};
}

// Ours and ffmpeg's in turn, so that both see the same load on a shared machine; the
// summary takes the best run of each.
void BM_OneHourAgainstFFmpeg(benchmark::State &state)
{
    (void)pattern();
    for (auto _ : state) {
        const Timing mine = recordOneHourOurselves();
        const std::optional<Timing> reference = recordOneHourWithFFmpeg();
        if (!reference) {
            state.SkipWithError("ffmpeg failed (is the ffmpeg package installed?)");
            break;
        }
        state.SetIterationTime(mine.wallSeconds);
        state.counters["realTimeFactor"] = hourSeconds / mine.wallSeconds;
        state.counters["ffmpegRealTimeFactor"] = hourSeconds / reference->wallSeconds;
        state.counters["ratioWall"] = mine.wallSeconds / reference->wallSeconds;
        state.counters["ratioCPU"] = mine.cpuSeconds / reference->cpuSeconds;
        if (!ours || mine.cpuSeconds < ours->cpuSeconds)
            ours = mine;
        if (!theirs || reference->cpuSeconds < theirs->cpuSeconds)
            theirs = reference;
    }
}
BENCHMARK(BM_OneHourAgainstFFmpeg)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    pinToOneCore();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (ours && theirs) {
        std::printf("\none hour of 48 kHz stereo float -> 24 kHz mono AAC 32 kbit/s, one core, best run of each\n");
        std::printf("  voxtide normaliser + recording writer: %7.2f s wall (%.0fx real time), %7.2f s CPU\n",
                    ours->wallSeconds, hourSeconds / ours->wallSeconds, ours->cpuSeconds);
        std::printf("  ffmpeg command line:                   %7.2f s wall (%.0fx real time), %7.2f s CPU\n",
                    theirs->wallSeconds, hourSeconds / theirs->wallSeconds, theirs->cpuSeconds);
        std::printf("  ratio voxtide / ffmpeg:                %7.2f wall, %.2f CPU (goal: at most 1.25)\n",
                    ours->wallSeconds / theirs->wallSeconds, ours->cpuSeconds / theirs->cpuSeconds);
    }
    return 0;
}
