// The first capture start of a process opens the capture module on a pool thread while the
// main thread goes on; a stop in that time cancels the start before anything is captured,
// and the next start finds the module open. A program of its own, so that nothing opens
// the module before this test does.
#include "AudioSnapshotBuilder.h"
#include "support/RunCoro.h"
#include "support/TestStrings.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/CaptureCancelled.h"
#include "audio/FakeAudioDeviceDirectory.h"
#include "audio/FakeCaptureBackend.h"
#include "audio/FakeWindowSystem.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(FirstCaptureStart, AStopWhileTheCaptureModuleOpensCancelsTheStartAndTheNextStartRuns)
{
    FakeAudioDeviceDirectory directory;
    // The computer's sound comes from the monitor of its one output.
    directory.setSnapshot(AudioSnapshotBuilder().sink(0, s("speakers"), 1).defaults(QString(), s("speakers")));
    FakeCaptureBackend backend;
    FakeWindowSystem windows;
    AudioCaptureCoordinator coordinator{directory, backend, windows};

    auto start = coordinator.start(AudioInputKind::system, std::nullopt);
    EXPECT_TRUE(coordinator.isStarting()) << "the start waits for the module without blocking this thread";
    coordinator.stop();
    EXPECT_THROW(runCoro(std::move(start), 10s), CaptureCancelled);
    EXPECT_FALSE(coordinator.isStarting());
    EXPECT_FALSE(coordinator.isRunning());
    EXPECT_EQ(backend.startCount(), 0) << "a monitor stream was opened for a cancelled start";

    runCoro(coordinator.start(AudioInputKind::system, std::nullopt), 10s);
    EXPECT_TRUE(coordinator.isRunning());
    EXPECT_EQ(backend.startCount(), 1);
    coordinator.stop();
}

} // namespace
