// Building the workbench model on the real services, as the application does at start-up:
// the sound server (a private one when it is installed), the note database, the user
// defaults, the realtime websocket, Qt's network information and logind's sleep signal.
// Once on an empty data folder, once on a library of 200 recordings and 2,000 notes.
// The goal is 50 ms for the construction itself: it loads nothing (the workspace is
// loaded afterwards, off the main thread), so the library must not change the figure.
// The time to tear the model down is reported beside it.
#include "LibrarySeed.h"
#include "audio/PrivatePulseAudio.h"
#include "model/Recording.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "settings/UserDefaults.h"
#include "workspace/SystemWorkbenchPlatform.h"
#include "workbench/WorkbenchModel.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr double goalMs = 50;

// Construction reads no recording, so what the seeded library holds does not matter.
using LibrarySeed::noteCount;
using LibrarySeed::recordingCount;

// A home of its own: the user defaults, the note database and the recordings folder.
class DataFolder final
{
public:
    explicit DataFolder(bool withLibrary)
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        defaults = std::make_unique<UserDefaults>(m_home.filePath(QStringLiteral("Voxtide/Voxtide.json")));
        noteStore = std::make_unique<LocalNoteStore>(m_home.filePath(QStringLiteral("Voxtide")));
        if (!withLibrary)
            return;
        for (int i = 0; i < recordingCount; ++i)
            LocalRecordingStore::save(LibrarySeed::lecture(i));
        LibrarySeed::writeNotes(*noteStore);
    }

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalNoteStore> noteStore;

private:
    QTemporaryDir m_home;
};

void spin(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

void Workbench_ConstructWithRealServices(benchmark::State &state)
{
    const bool withLibrary = state.range(0) != 0;
    DataFolder folder(withLibrary);
    PrivatePulseAudio pulse;
    SystemWorkbenchPlatform::Options options;
    if (PrivatePulseAudio::isAvailable() && !pulse.start())
        options.pulseServer = pulse.serverAddress();
    SystemWorkbenchPlatform platform(options);
    spin(std::chrono::milliseconds(200)); // the platform's connection to the sound server settles

    double longestMs = 0;
    double longestTeardownMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto model = std::make_unique<WorkbenchModel>(
            QUrl(QStringLiteral("http://127.0.0.1:9/api")), std::nullopt, std::nullopt, HTTPSession(),
            *folder.noteStore, QStringLiteral("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001"), nullptr,
            *folder.defaults, platform);
        const double constructionMs = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(constructionMs / 1e3);
        longestMs = std::max(longestMs, constructionMs);

        // What follows the construction on the main thread (the device list arriving, the
        // first network report) runs outside the timing, then the model goes.
        spin(std::chrono::milliseconds(20));
        clock.restart();
        model.reset();
        longestTeardownMs = std::max(longestTeardownMs, double(clock.nsecsElapsed()) / 1e6);
        spin(std::chrono::milliseconds(20));
    }
    state.counters["max_construction_ms"] = longestMs;
    state.counters["goal_ms"] = goalMs;
    state.counters["max_teardown_ms"] = longestTeardownMs;
    state.counters["recordings"] = withLibrary ? recordingCount : 0;
    state.counters["notes"] = withLibrary ? noteCount : 0;
    pulse.stop();
}
BENCHMARK(Workbench_ConstructWithRealServices)
    ->ArgName("library")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace
