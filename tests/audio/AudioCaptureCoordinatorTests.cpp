/*
 * Drives the audio capture coordinator over fake devices, a fake capture backend and timers
 * advanced by hand, and checks what comes back through its callbacks. A test starts a capture,
 * hands buffers to the newest fake stream and then reads the frames, errors and moves the fixture
 * collected. Starts and rebuilds finish asynchronously, so tests await them with runCoro or
 * waitUntil, while a short real spin shows that nothing happens. The backend's start count runs on
 * across stops within one test, so expected counts include the earlier starts.
 */
#include "AudioSnapshotBuilder.h"
#include "CaptureTestSupport.h"
#include "support/RunCoro.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/AudioError.h"
#include "audio/CaptureCancelled.h"
#include "audio/FakeAudioDeviceDirectory.h"
#include "audio/FakeCaptureBackend.h"
#include "audio/FakeWindowSystem.h"
#include "audio/MicrophoneEngineError.h"
#include "audio/RecordingWriter.h"
#include "audio/ScreenCaptureSystemAudioSource.h"
#include "audio/SystemAudioStreamError.h"
#include "foundation/ManualDelayedCalls.h"
#include "support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Tests compare these with what the coordinator reports as the capturing microphone, so
// identifiers, names and labels have to agree with the device properties in devices() below.
const MicrophoneDevice usbMic{s("usb-mic"), s("USB Headset"), s("USB")};
const MicrophoneDevice builtInMic{s("internal-mic"), s("Internal Microphone"), s("Built-in")};
const MicrophoneDevice virtualMic{s("loopback"), s("Loopback"), s("Virtual")};

// The usual set of devices, with the USB headset as default input. The microphones differ in rate
// and channel count (48000 mono, 44100 stereo), so a stream's format shows which device it was
// opened for.
AudioSnapshotBuilder devices()
{
    return AudioSnapshotBuilder()
        .sink(0, s("speakers"), 1)
        .microphone(2, usbMic.id, usbMic.name, {{s("device.bus"), s("usb")}}, 48000, 1)
        .microphone(3, builtInMic.id, builtInMic.name, {{s("device.form_factor"), s("internal")}}, 44100, 2)
        .microphone(4, virtualMic.id, virtualMic.name, {{s("device.class"), s("filter")}}, 48000, 2)
        .defaults(usbMic.id, s("speakers"));
}

// One report of the capture going from one microphone to another. The flag is true where the
// coordinator moved by itself and false where the user chose the new device.
struct Move
{
    QString from;
    QString to;
    bool notify;
    friend bool operator==(const Move &, const Move &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Move;
// without it a failed comparison would print raw bytes.
void PrintTo(const Move &m, std::ostream *os)
{
    *os << m.from.toStdString() << " -> " << m.to.toStdString() << (m.notify ? " (notify)" : "");
}

class CoordinatorTest : public ::testing::Test
{
protected:
    CoordinatorTest()
    {
        // Set before the device callback is installed, so that this first snapshot isn't counted
        // and a test's own change is number 1.
        directory.setSnapshot(devices());
        coordinator.setOnFrame(frames.callback());
        coordinator.setOnCaptureError([this](std::exception_ptr e) { errors.push_back(e); });
        coordinator.setOnMicrophoneMoved([this](const MicrophoneDevice &from, const MicrophoneDevice &to, bool notify) {
            moves.push_back({from.id, to.id, notify});
        });
        coordinator.setOnInputDevicesChanged([this] { ++deviceChanges; });
        coordinator.setOnSilentInput([this](const QString &name) { silentInputs.push_back(name); });
    }

    // The callbacks write into the logs declared after the coordinator, which are destroyed before
    // it. Stopping here ends the capture while those logs still exist.
    ~CoordinatorTest() override { coordinator.stop(); }

    // Hands `frames` frames to the capture and waits until they went through the pipeline.
    void deliver(qint64 count, qint64 skip = 0)
    {
        // Looked up on each call because a rebuild or a new start replaces the stream; a pointer
        // kept from before would feed the old one.
        FakeCaptureStream *stream = backend.lastStream();
        ASSERT_NE(stream, nullptr);
        // The skip counts frames the device lost ahead of this buffer. The constant level of 0.25
        // lets a test tell delivered sound from filled-in silence.
        stream->deliver(count, 0.25f, skip);
        // Without this wait a test could read the frame log before the buffer has reached it.
        coordinator.waitForCapturedBuffers();
    }

    // A failed assertion in here returns from this helper, not from the calling test, which then
    // goes on with its next line.
    void startMicrophone(std::optional<QUrl> url = std::nullopt)
    {
        runCoro(coordinator.start(AudioInputKind::microphone, std::move(url)), 10s);
        ASSERT_TRUE(coordinator.isRunning());
    }

    FakeAudioDeviceDirectory directory;
    FakeCaptureBackend backend;
    FakeWindowSystem windows;
    // Delays kept here elapse when a test calls advance, so timeouts of several seconds are
    // checked without waiting for them.
    ManualDelayedCalls delayedCalls;
    // Built from the four fakes above, so it has to be declared after them: members are
    // initialised in order of declaration and destroyed in reverse.
    AudioCaptureCoordinator coordinator{directory, backend, windows, &delayedCalls};
    FrameLog frames;
    std::vector<std::exception_ptr> errors;
    std::vector<Move> moves;
    std::vector<QString> silentInputs;
    int deviceChanges = 0;
};

// Sequence numbers run from 0 without gaps and times never go backwards.
void expectContiguous(const std::vector<NormalizedAudioFrame> &frames)
{
    // Times are compared with "at least" because a gap in the timeline is allowed but an overlap
    // is not. With 2400 samples at 24 kHz, a frame at 100 ms lasts 2400 * 1000 / 24000 = 100 ms,
    // so the next may start at 200 ms or later.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].sequence, qint64(i));
        if (i > 0) {
            EXPECT_GE(frames[i].presentationTimeMs,
                      frames[i - 1].presentationTimeMs + frames[i - 1].sampleCount() * 1000 / 24000)
                << "frame " << i;
        }
    }
}

// System audio is timed by counting samples, so what arrives during a pause takes no room on the
// timeline. A stop ends the clock at once, while the numbering is reset by the next start.
TEST_F(CoordinatorTest, SystemAudioFramesFollowTheClockAcrossPauseResumeAndRestart)
{
    runCoro(coordinator.start(AudioInputKind::system, std::nullopt));
    ASSERT_TRUE(coordinator.isRunning());
    // System audio is recorded from the monitor of the default sink, not from an input device.
    EXPECT_EQ(backend.lastStream()->spec().sourceName, s("speakers.monitor"));

    deliver(4800); // 100 ms of 48 kHz stereo
    deliver(4800);
    coordinator.pause();
    deliver(4800); // dropped: no frame, no number
    coordinator.resume();
    deliver(4800);

    auto got = frames.frames();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].sequence, 0);
    EXPECT_EQ(got[0].presentationTimeMs, 0);
    // 4800 stereo frames at 48 kHz become 2400 mono samples at 24 kHz, and at two bytes each that
    // is 4800 bytes.
    EXPECT_EQ(got[0].pcm16le24KhzMono.size(), 4800);
    EXPECT_EQ(got[1].presentationTimeMs, 100);
    EXPECT_EQ(got[2].sequence, 2);
    EXPECT_EQ(got[2].presentationTimeMs, 200); // screen audio is timed by its samples
    // The media clock stands at the end of the last frame: 200 ms plus its 100 ms.
    EXPECT_EQ(coordinator.mediaClockMs(), 300);
    EXPECT_EQ(backend.startCount(), 1); // resume needs no new stream

    coordinator.stop();
    EXPECT_FALSE(coordinator.isRunning());
    EXPECT_EQ(coordinator.mediaClockMs(), 0);
    EXPECT_EQ(coordinator.sequence(), 3); // numbering starts again at the next start, not at the stop
    frames.clear();
    runCoro(coordinator.start(AudioInputKind::tab, std::nullopt));
    deliver(4800);
    got = frames.frames();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].sequence, 0);
    EXPECT_EQ(got[0].presentationTimeMs, 0);
}

// The first start is held open in the backend, which gives the second one something to run into.
// The later calls return without an error and without opening a stream, even when they ask for
// another kind of input.
TEST_F(CoordinatorTest, ASecondStartWhileStartingOrRunningReturnsAtOnce)
{
    backend.holdStarts = true;
    auto first = coordinator.start(AudioInputKind::microphone, std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return backend.startCount() == 1; }));
    EXPECT_TRUE(coordinator.isStarting());
    // Must return while the first start is still held; if it waited for that one, it would run
    // into the 2 s limit.
    runCoro(coordinator.start(AudioInputKind::system, std::nullopt), 2s);
    backend.releaseStarts();
    runCoro(std::move(first));
    runCoro(coordinator.start(AudioInputKind::microphone, std::nullopt), 2s);
    EXPECT_EQ(backend.startCount(), 1);
    EXPECT_TRUE(coordinator.isRunning());
}

TEST_F(CoordinatorTest, MicrophoneFramesAreTimedByTheDeviceClock)
{
    startMicrophone();
    FakeCaptureStream *stream = backend.lastStream();
    EXPECT_EQ(stream->spec().sourceName, usbMic.id);
    EXPECT_EQ(stream->spec().format, (PCMBufferFormat{PCMSampleFormat::float32, 48000, 1}));
    // 4800 frames at 48 kHz make buffers of 100 ms.
    EXPECT_EQ(stream->spec().framesPerBuffer, 4800);
    EXPECT_EQ(coordinator.capturingMicrophone(), usbMic);

    deliver(4800);
    deliver(4800, 48000); // the device lost a second: the gap shows on the timeline
    const auto got = frames.frames();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].presentationTimeMs, 0);
    EXPECT_EQ(got[1].sequence, 1);
    // The second buffer begins after 4800 delivered and 48000 lost frames: 52800 / 48000 = 1.1 s.
    // The sequence number still goes up by one, because lost frames were never numbered.
    EXPECT_EQ(got[1].presentationTimeMs, 1100);
    EXPECT_EQ(coordinator.mediaClockMs(), 1200);
}

// The preferred microphone decides both the source and the format of the stream. A preferred one
// that isn't connected gives way to the default.
TEST_F(CoordinatorTest, StartFollowsThePreferredMicrophoneElseTheDefault)
{
    coordinator.setPreferredMicrophoneID(builtInMic.id);
    startMicrophone();
    EXPECT_EQ(backend.lastStream()->spec().sourceName, builtInMic.id);
    EXPECT_EQ(backend.lastStream()->spec().format, (PCMBufferFormat{PCMSampleFormat::float32, 44100, 2}));
    coordinator.stop();

    coordinator.setPreferredMicrophoneID(s("unplugged"));
    startMicrophone();
    EXPECT_EQ(backend.lastStream()->spec().sourceName, usbMic.id);
    // Falling back at the start is not a move, since no capture was running on another device.
    EXPECT_TRUE(moves.empty());
}

TEST_F(CoordinatorTest, NoMicrophoneAtAllIsNoInput)
{
    // The default input here is the monitor of the speakers, so following the default blindly
    // would record system audio as a microphone.
    directory.setSnapshot(
        AudioSnapshotBuilder().sink(0, s("speakers"), 1).defaults(s("speakers.monitor"), s("speakers")));
    try {
        runCoro(coordinator.start(AudioInputKind::microphone, std::nullopt));
        FAIL() << "start did not fail";
    } catch (const AudioError &e) {
        EXPECT_EQ(e.kind(), AudioError::Kind::noInput);
    }
    EXPECT_FALSE(coordinator.isRunning());
    EXPECT_FALSE(coordinator.isStarting());
    EXPECT_EQ(backend.startCount(), 0); // a monitor is never taken for a microphone
}

// Two ways for a start to end at the permission question: a refusal throws AudioError, and a stop
// throws CaptureCancelled even though the answer that follows is yes.
TEST_F(CoordinatorTest, PermissionRefusedOrStopWhileAsking)
{
    backend.permissionGranted = false;
    EXPECT_THROW(runCoro(coordinator.start(AudioInputKind::microphone, std::nullopt)), AudioError);
    // A start that failed must also clear the starting state, or the next start would be taken for
    // a second one and return at once.
    EXPECT_FALSE(coordinator.isStarting());

    backend.holdPermission = true;
    auto start = coordinator.start(AudioInputKind::microphone, std::nullopt);
    coordinator.stop();
    backend.answerPermission(true);
    EXPECT_THROW(runCoro(std::move(start)), CaptureCancelled);
    EXPECT_FALSE(coordinator.isRunning());
    // Neither attempt may have opened a stream.
    EXPECT_EQ(backend.streams.size(), 0);
}

TEST_F(CoordinatorTest, AStopWhileSystemAudioConnectsLeavesNothingRunning)
{
    backend.holdStarts = true;
    auto start = coordinator.start(AudioInputKind::system, std::nullopt);
    // Waits until the start has reached the backend, so that the stop falls into the connecting
    // and not before it.
    EXPECT_TRUE(waitUntil([&] { return backend.startCount() == 1; }));
    coordinator.stop();
    backend.releaseStarts();
    EXPECT_THROW(runCoro(std::move(start)), CaptureCancelled);
    EXPECT_FALSE(coordinator.isRunning());
    // The backend finishes its start after the stop, so the source has to let go of a stream that
    // arrives late.
    EXPECT_FALSE(coordinator.systemAudioSource().hasStream());
}

TEST_F(CoordinatorTest, PauseBeforeStartIsClearedAndPauseDuringStartPausesTheStream)
{
    // A pause is not remembered from idle: the start that follows runs unpaused.
    coordinator.pause();
    startMicrophone();
    EXPECT_FALSE(coordinator.isPaused());
    coordinator.stop();

    backend.holdStarts = true;
    auto start = coordinator.start(AudioInputKind::microphone, std::nullopt);
    // The count is 2 because the first start of this test was number 1.
    EXPECT_TRUE(waitUntil([&] { return backend.startCount() == 2; }));
    coordinator.pause();
    backend.releaseStarts();
    runCoro(std::move(start));
    EXPECT_TRUE(coordinator.isPaused());
    EXPECT_TRUE(backend.lastStream()->isPaused());

    coordinator.resume();
    EXPECT_FALSE(backend.lastStream()->isPaused());
    deliver(4800);
    EXPECT_EQ(frames.size(), 1u);
}

TEST_F(CoordinatorTest, AStreamEndedByTheServerIsACaptureError)
{
    runCoro(coordinator.start(AudioInputKind::system, std::nullopt));
    backend.lastStream()->end(std::make_exception_ptr(SystemAudioStreamError(12, s("Entity killed"))));
    ASSERT_EQ(errors.size(), 1u);
    // An exception pointer can't be looked into, so the type is checked by throwing it again.
    EXPECT_THROW(std::rethrow_exception(errors[0]), SystemAudioStreamError);
    EXPECT_FALSE(coordinator.isRunning());
}

TEST_F(CoordinatorTest, FormatChangesWhileOpeningAreRetriedThenThrown)
{
    const auto formatChanged = [] {
        return std::make_exception_ptr(MicrophoneEngineError(MicrophoneEngineError::formatChangedWhileOpening, s("x")));
    };
    // Each attempt follows the change once on the same device, then retries on a fresh stream.
    for (int i = 0; i < 3; ++i)
        backend.startOutcomes.push_back(formatChanged());
    startMicrophone();
    // Attempt one uses starts 1 and 2, both failing; attempt two fails with start 3 and succeeds
    // with start 4.
    EXPECT_EQ(backend.startCount(), 4);

    coordinator.stop();
    // Six failures use up three attempts of two starts each. After the third the error goes to the
    // caller instead of into another retry.
    for (int i = 0; i < 6; ++i)
        backend.startOutcomes.push_back(formatChanged());
    try {
        runCoro(coordinator.start(AudioInputKind::microphone, std::nullopt), 10s);
        FAIL() << "start did not fail";
    } catch (const MicrophoneEngineError &e) {
        EXPECT_EQ(e.code(), MicrophoneEngineError::formatChangedWhileOpening);
    }
    EXPECT_EQ(backend.startCount(), 4 + 6);
    EXPECT_FALSE(coordinator.isRunning());
}

TEST_F(CoordinatorTest, AnInterruptedMicrophoneIsRebuiltOnTheSameDeviceAndTheTimelineGoesOn)
{
    startMicrophone();
    deliver(4800);
    deliver(4800);
    backend.lastStream()->interrupt();
    // The count goes up when the start is asked for, so the second condition is needed before the
    // new stream can take buffers.
    ASSERT_TRUE(waitUntil([&] { return backend.startCount() == 2 && backend.lastStream()->isRunning(); }));
    EXPECT_EQ(backend.lastStream()->spec().sourceName, usbMic.id);
    deliver(4800); // the new stream's clock starts over; the timeline does not
    deliver(4800);

    const auto got = frames.frames();
    ASSERT_EQ(got.size(), 4u);
    expectContiguous(got);
    // Two buffers of 100 ms came before the interruption, so the rebuilt stream goes on at 200 ms.
    EXPECT_EQ(got[2].presentationTimeMs, 200);
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(CoordinatorTest, AVanishedMicrophoneFallsBackToTheBuiltInOneWithNotice)
{
    startMicrophone();
    deliver(4800);
    // The headset is gone, and the virtual device is now both the default and the first in the
    // list. The built-in microphone must be chosen all the same.
    directory.setSnapshot(AudioSnapshotBuilder()
                              .sink(0, s("speakers"), 1)
                              .microphone(4, virtualMic.id, virtualMic.name, {{s("device.class"), s("filter")}})
                              .microphone(3, builtInMic.id, builtInMic.name, {{s("device.form_factor"), s("internal")}},
                                          44100, 2)
                              .defaults(virtualMic.id, s("speakers")));
    EXPECT_EQ(deviceChanges, 1);
    ASSERT_TRUE(waitUntil([&] { return !moves.empty() && backend.lastStream()->isRunning(); }, 5s));
    EXPECT_EQ(moves, (std::vector<Move>{{usbMic.id, builtInMic.id, true}}));
    EXPECT_EQ(coordinator.capturingMicrophone(), builtInMic);
    EXPECT_EQ(backend.lastStream()->spec().sourceName, builtInMic.id);
    // 4410 frames at the built-in microphone's 44100 Hz are again 100 ms.
    deliver(4410);
    expectContiguous(frames.frames());
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_TRUE(errors.empty());
}

// Each interruption is answered by a rebuild on the same device, up to five times. The sixth makes
// the coordinator give the device up and move to the built-in one.
TEST_F(CoordinatorTest, ADeviceThatKeepsFailingIsAbandoned)
{
    startMicrophone();
    for (int rebuild = 1; rebuild <= 5; ++rebuild) {
        backend.lastStream()->interrupt();
        // The first start counts too, so rebuild 1 is start 2 and rebuild 5 is start 6.
        ASSERT_TRUE(
            waitUntil([&] { return backend.startCount() == rebuild + 1 && backend.lastStream()->isRunning(); }));
        EXPECT_EQ(backend.lastStream()->spec().sourceName, usbMic.id);
    }
    backend.lastStream()->interrupt(); // the sixth within a minute
    ASSERT_TRUE(waitUntil([&] { return backend.startCount() == 7 && backend.lastStream()->isRunning(); }));
    EXPECT_EQ(moves, (std::vector<Move>{{usbMic.id, builtInMic.id, true}}));
    EXPECT_EQ(backend.lastStream()->spec().sourceName, builtInMic.id);

    // The user choosing it again lifts the abandonment.
    coordinator.setPreferredMicrophoneID(usbMic.id);
    ASSERT_TRUE(waitUntil([&] { return moves.size() == 2 && backend.lastStream()->isRunning(); }));
    // No notice this time, because the user made the move.
    EXPECT_EQ(moves.back(), (Move{builtInMic.id, usbMic.id, false}));
}

// Same course as with several devices, but the sixth interruption finds no other microphone, so
// the capture ends with an error instead of a move.
TEST_F(CoordinatorTest, WithNowhereLeftToGoCaptureStopsWithNoInput)
{
    directory.setSnapshot(AudioSnapshotBuilder().microphone(2, usbMic.id, usbMic.name).defaults(usbMic.id));
    startMicrophone();
    for (int rebuild = 1; rebuild <= 5; ++rebuild) {
        backend.lastStream()->interrupt();
        ASSERT_TRUE(
            waitUntil([&] { return backend.startCount() == rebuild + 1 && backend.lastStream()->isRunning(); }));
    }
    backend.lastStream()->interrupt();
    ASSERT_TRUE(waitUntil([&] { return !errors.empty(); }));
    EXPECT_FALSE(coordinator.isRunning());
    try {
        std::rethrow_exception(errors[0]);
    } catch (const AudioError &e) {
        EXPECT_EQ(e.kind(), AudioError::Kind::noInput);
    }
}

// An interruption during a pause is kept for later: the stream is rebuilt when capture resumes,
// and once, not once for the interruption and again for the resume.
TEST_F(CoordinatorTest, AChangeWhilePausedRebuildsOnResume)
{
    startMicrophone();
    coordinator.pause();
    EXPECT_TRUE(backend.lastStream()->isPaused());
    backend.lastStream()->interrupt();
    spinFor(100ms); // bounded: proves that nothing is rebuilt while paused
    EXPECT_EQ(backend.startCount(), 1);

    coordinator.resume();
    EXPECT_FALSE(coordinator.isPaused());
    ASSERT_TRUE(waitUntil([&] { return backend.startCount() == 2 && backend.lastStream()->isRunning(); }));
    spinFor(100ms); // bounded: proves that it is rebuilt only once
    EXPECT_EQ(backend.startCount(), 2);
}

TEST_F(CoordinatorTest, MovingToTheChosenMicrophone)
{
    coordinator.setPreferredMicrophoneID(virtualMic.id); // while idle: nothing happens
    spinFor(50ms); // bounded: proves that nothing starts
    EXPECT_EQ(backend.startCount(), 0);

    startMicrophone();
    EXPECT_EQ(coordinator.capturingMicrophone(), virtualMic);
    coordinator.setPreferredMicrophoneID(virtualMic.id); // already there
    spinFor(50ms); // bounded: proves that nothing restarts
    EXPECT_EQ(backend.startCount(), 1);

    coordinator.setPreferredMicrophoneID(builtInMic.id);
    ASSERT_TRUE(waitUntil([&] { return moves.size() == 1; }));
    EXPECT_EQ(moves[0], (Move{virtualMic.id, builtInMic.id, false}));
    EXPECT_EQ(backend.lastStream()->spec().sourceName, builtInMic.id);

    // A device that refuses to start sends capture back where it was, with notice.
    backend.startOutcomes.push_back(std::make_exception_ptr(MicrophoneEngineError(5, s("No such entity"))));
    coordinator.setPreferredMicrophoneID(usbMic.id);
    ASSERT_TRUE(waitUntil([&] { return moves.size() == 2 && backend.lastStream()->isRunning(); }));
    // The report names the headset as the origin although it never ran, and the move towards it is
    // not reported separately.
    EXPECT_EQ(moves[1], (Move{usbMic.id, builtInMic.id, true}));
    EXPECT_EQ(coordinator.capturingMicrophone(), builtInMic);
    EXPECT_EQ(backend.lastStream()->spec().sourceName, builtInMic.id);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CoordinatorTest, MicrophoneNames)
{
    EXPECT_EQ(coordinator.currentMicrophoneName(), usbMic.name); // idle: the default
    coordinator.setPreferredMicrophoneID(builtInMic.id);
    EXPECT_EQ(coordinator.currentMicrophoneName(), builtInMic.name);
    startMicrophone();
    coordinator.setPreferredMicrophoneID(builtInMic.id);
    // With no microphone left in the snapshot, the name can come neither from the preferred device
    // nor from the default.
    directory.setSnapshot(AudioSnapshotBuilder().sink(0, s("speakers"), 1));
    EXPECT_EQ(coordinator.currentMicrophoneName(), builtInMic.name); // running: the one in use
    coordinator.stop();
    // Idle, with no device to name, a fixed text stands in.
    EXPECT_EQ(coordinator.currentMicrophoneName(), s("Default microphone"));
}

TEST_F(CoordinatorTest, AMicrophoneThatDeliversNothingIsReportedOnce)
{
    startMicrophone();
    // Stops one millisecond short of the limit, so that the two steps together pin the exact
    // moment of the report.
    delayedCalls.advance(AudioCaptureCoordinator::silentInputAfter - 1ms);
    EXPECT_TRUE(silentInputs.empty()) << "reported before the microphone had time to deliver";
    delayedCalls.advance(1ms);
    EXPECT_EQ(silentInputs, (std::vector<QString>{usbMic.name}));
    delayedCalls.advance(10 * AudioCaptureCoordinator::silentInputAfter);
    EXPECT_EQ(silentInputs.size(), 1u) << "reported again";
}

TEST_F(CoordinatorTest, AMicrophoneThatDeliversIsNotReportedSilent)
{
    startMicrophone();
    // A single buffer is enough to keep the report away, even when nothing follows for twice the
    // limit.
    deliver(4800);
    delayedCalls.advance(2 * AudioCaptureCoordinator::silentInputAfter);
    EXPECT_TRUE(silentInputs.empty());
}

TEST_F(CoordinatorTest, FramesReachTheRecordingAndTheFileIsFinishedAfterStop)
{
    QTemporaryDir folder;
    // The subfolder does not exist yet; the recording has to create it.
    const QString path = folder.filePath(s("recordings/take.m4a"));
    runCoro(coordinator.start(AudioInputKind::system, QUrl::fromLocalFile(path)));
    for (int i = 0; i < 20; ++i)
        deliver(4800);
    // Stopping ends the capture but not the file, which is complete once the wait below returns.
    // Reading it earlier could find it unfinished.
    coordinator.stop();
    runCoro(coordinator.waitForRecordingFinish(), 20s);
    const QFileInfo file(path);
    ASSERT_TRUE(file.exists());
    EXPECT_GT(file.size(), 1000);
    // Recordings are private to their owner: no group or other user may read or write the file.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

    // A capture without a recording leaves nothing to finish.
    runCoro(coordinator.start(AudioInputKind::system, std::nullopt));
    deliver(4800);
    coordinator.stop();
    runCoro(coordinator.waitForRecordingFinish(), 1s);
}

TEST_F(CoordinatorTest, AWriterFailureReachesTheOwner)
{
    QTemporaryDir folder;
    // An ordinary file stands where the recording's folder would have to be, so the folder can't
    // be created and writing fails.
    QFile blocker(folder.filePath(s("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::vector<QString> failures;
    coordinator.setOnRecordingFailure([&](const RecordingWriteError &e) { failures.push_back(e.errorDescription()); });

    runCoro(
        coordinator.start(AudioInputKind::system, QUrl::fromLocalFile(folder.filePath(s("not-a-folder/take.m4a")))));
    deliver(4800);
    deliver(4800);
    ASSERT_TRUE(waitUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(frames.size(), 2u); // capture goes on
    EXPECT_TRUE(coordinator.isRunning());
    coordinator.stop();
    runCoro(coordinator.waitForRecordingFinish(), 10s);
    // Two buffers were delivered and the file was closed, yet the failure is reported a single
    // time.
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(CoordinatorTest, SystemAudioThatFallsSilentIsSilenceOnTheTimelineButAPauseIsNot)
{
    runCoro(coordinator.start(AudioInputKind::system, std::nullopt));
    deliver(4800);
    // Seen by the first look at 500 ms; silence counts from there.
    delayedCalls.advance(AudioCaptureCoordinator::systemAudioWatchInterval
                         + AudioCaptureCoordinator::systemAudioSilenceAfter - 1ms);
    coordinator.waitForCapturedBuffers();
    // 3499 ms have passed on the manual clock, but the media clock still ends with the 100 ms of
    // sound.
    EXPECT_EQ(coordinator.mediaClockMs(), 100);

    delayedCalls.advance(1ms);
    coordinator.waitForCapturedBuffers();
    // The last millisecond completes 500 + 3000 ms, and silence fills the timeline from 100 to
    // 3500 ms in one go. From then on it keeps up with the time that passes.
    EXPECT_EQ(coordinator.mediaClockMs(), 3500); // as long as the capture has run
    delayedCalls.advance(1000ms);
    coordinator.waitForCapturedBuffers();
    EXPECT_EQ(coordinator.mediaClockMs(), 4500);

    coordinator.pause();
    delayedCalls.advance(10s);
    coordinator.resume();
    coordinator.waitForCapturedBuffers();
    // The ten seconds of the pause are not filled, neither while paused nor after the resume.
    EXPECT_EQ(coordinator.mediaClockMs(), 4500);
    deliver(4800);
    delayedCalls.advance(AudioCaptureCoordinator::systemAudioSilenceAfter);
    coordinator.waitForCapturedBuffers();
    EXPECT_EQ(coordinator.mediaClockMs(), 4600); // sound came within the last 3 s

    const auto got = frames.frames();
    expectContiguous(got);
    EXPECT_EQ(got.back().presentationTimeMs, 4500);
    // Past the resampler's tail of the sound before it.
    EXPECT_EQ(loudestSample({got.begin() + 2, got.end() - 1}), 0);
    EXPECT_TRUE(errors.empty());
}

// Capture follows the application and not one of its streams. When a stream ends, the coordinator
// waits a while for the application's next one and fills the time between with silence; an error
// is reported when none comes.
TEST_F(CoordinatorTest, AnApplicationBetweenTwoStreamsKeepsItsCaptureAndItsTimeline)
{
    // The two streams share the application's name and process and differ in their index, so the
    // name is what links the new one to the target.
    const auto lecture = [](AudioObjectID index) {
        SinkInputInfo input;
        input.index = index;
        input.sinkIndex = 0;
        input.properties = {{s("application.name"), s("lecture")}, {s("application.process.id"), s("700")}};
        return input;
    };
    AudioDeviceSnapshot snapshot = devices();
    snapshot.sinkInputs = {lecture(10)};
    directory.setSnapshot(snapshot);
    coordinator.setScreenAudioTarget(ScreenAudioCaptureTarget::application(s("lecture")));
    runCoro(coordinator.start(AudioInputKind::system, std::nullopt));
    deliver(4800);

    // The tab reloads: its stream goes, and a new one comes 4 s later.
    backend.lastStream()->end(std::make_exception_ptr(SystemAudioStreamError(12, s("Entity killed"))));
    snapshot.sinkInputs = {};
    directory.setSnapshot(snapshot);
    delayedCalls.advance(4000ms);
    snapshot.sinkInputs = {lecture(12)};
    directory.setSnapshot(snapshot);
    // Checked without waiting: the new snapshot alone must have opened the stream on the new
    // index.
    ASSERT_EQ(backend.lastStream()->spec().monitorSinkInput, AudioObjectID(12));
    deliver(4800);
    EXPECT_TRUE(coordinator.isRunning());
    EXPECT_TRUE(errors.empty());
    const auto got = frames.frames();
    expectContiguous(got);
    // Delivering a buffer takes no time on the manual clock, so the new sound starts at the 4000
    // ms that have passed and not at 4100.
    EXPECT_EQ(got.back().presentationTimeMs, 4000); // the gap is silence in between
    EXPECT_EQ(coordinator.mediaClockMs(), 4100);

    // It closes: nothing comes within the grace, and capture ends as a lost source does.
    backend.lastStream()->end(std::make_exception_ptr(SystemAudioStreamError(12, s("Entity killed"))));
    delayedCalls.advance(ScreenCaptureSystemAudioSource::followGrace);
    ASSERT_EQ(errors.size(), 1u);
    // The owner gets an AudioError, not the stream error that began the wait.
    EXPECT_THROW(std::rethrow_exception(errors[0]), AudioError);
    EXPECT_FALSE(coordinator.isRunning());
}

} // namespace
