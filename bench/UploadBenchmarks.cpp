// Memory of the cloud audio upload: the recording file must be streamed from disk, so the
// client's peak resident memory while uploading stays within a few MB of idle, whatever
// the file's size.
//
// The stand-in runs in this process on a thread of its own; its storage route hashes and
// drops what it receives, so the process's peak is the client's. Peak resident memory is
// VmHWM of /proc/self/status, reset before each upload by writing "5" to
// /proc/self/clear_refs.
#include "api/SessionAPIClient.h"
#include "support/StandInBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

// A field of /proc/self/status in kibibytes ("VmRSS", "VmHWM"), or -1.
qint64 statusKiB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1));
    }
    return -1;
}

bool resetPeak()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    return clearRefs.good();
}

// Writes `size` bytes in 1 MiB pieces, so that making the file does not raise the peak.
QString makeFile(const QTemporaryDir &directory, qint64 size)
{
    QFile file(directory.filePath(QStringLiteral("bench_%1.m4a").arg(size)));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray piece(mebibyte, Qt::Uninitialized);
    for (qint64 i = 0; i < piece.size(); ++i)
        piece[i] = char(i * 31);
    for (qint64 written = 0; written < size; written += piece.size())
        file.write(piece.constData(), std::min<qint64>(piece.size(), size - written));
    return file.fileName();
}

void BM_UploadRecordingFile(benchmark::State &state)
{
    const qint64 size = state.range(0) * mebibyte;
    QTemporaryDir directory;
    const QString path = makeFile(directory, size);
    StandInBackend backend;
    backend.acceptToken(QStringLiteral("bench-user"), QStringLiteral("bench-token"));
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const SessionAPIClient client{backend.apiBaseURL(), QStringLiteral("bench-user"), QStringLiteral("bench-token"),
                                  HTTPSession(&manager)};

    // Warm up: the network stack's threads and buffers exist before "idle" is measured.
    QTemporaryDir warmDirectory;
    QCoro::waitFor(client.uploadRecordingAudio(QStringLiteral("warm-up"),
                                               QUrl::fromLocalFile(makeFile(warmDirectory, 64 * 1024)),
                                               QStringLiteral("audio/mp4"), QStringLiteral("op-warm")));

    qint64 idleKiB = 0;
    qint64 peakOverIdleKiB = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!resetPeak()) {
            state.SkipWithError("cannot reset the peak resident size (/proc/self/clear_refs)");
            break;
        }
        const qint64 before = statusKiB("VmRSS");
        state.ResumeTiming();

        QCoro::waitFor(client.uploadRecordingAudio(QStringLiteral("bench"), QUrl::fromLocalFile(path),
                                                   QStringLiteral("audio/mp4"), QStringLiteral("op-%1").arg(run++)));

        state.PauseTiming();
        idleKiB = std::max(idleKiB, before);
        peakOverIdleKiB = std::max(peakOverIdleKiB, statusKiB("VmHWM") - before);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MiB"] = double(size) / double(mebibyte);
    state.counters["idle_RSS_MiB"] = double(idleKiB) / 1024.0;
    state.counters["peak_over_idle_MiB"] = double(peakOverIdleKiB) / 1024.0;
}

BENCHMARK(BM_UploadRecordingFile)->Arg(10)->Arg(100)->Arg(200)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
