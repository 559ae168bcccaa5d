/*
 * Checks how a system audio source lists what can be captured, turns a chosen target into a
 * monitor stream and handles that stream's pause, stop or loss. The fixture fills a fake device
 * directory and a fake window system, and the source resolves targets against both before it asks
 * the fake capture backend for a stream. Tests then push buffers or an end through that fake
 * stream and read what came out of the callbacks in two vectors, one for buffers and one for
 * stops. The later parameterised tests change the directory's snapshot and advance a manual clock
 * to see whether a capture follows its application to a new stream.
 */
#include "AudioSnapshotBuilder.h"
#include "support/RunCoro.h"

#include "audio/AudioError.h"
#include "audio/FakeAudioDeviceDirectory.h"
#include "audio/FakeCaptureBackend.h"
#include "audio/FakeWindowSystem.h"
#include "audio/ScreenCaptureSystemAudioSource.h"
#include "audio/SystemAudioStreamError.h"
#include "foundation/ManualDelayedCalls.h"
#include "support/TestStrings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class SystemAudioSourceTest : public ::testing::Test
{
protected:
    SystemAudioSourceTest()
    {
        // The playback entries tie the fixture together: the first number is the sink input index,
        // the second the sink it plays into. Alpha's input 11 goes to sink 2, so capturing it must
        // use headphones.monitor, while beta's input 10 goes to sink 0 and needs speakers.monitor.
        // Input 13 carries neither an application name nor an id, so it yields no entry in the
        // listing.
        directory.setSnapshot(AudioSnapshotBuilder()
                                  .sink(0, s("speakers"), 1)
                                  .sink(2, s("headphones"), 3)
                                  .microphone(4, s("mic"), s("Mic"))
                                  .playback(10, 0, {{s("application.name"), s("beta")},
                                                    {s("application.process.id"), s("500")}})
                                  .playback(11, 2, {{s("application.name"), s("Alpha")},
                                                    {s("application.id"), s("org.example.Alpha")},
                                                    {s("application.process.id"), s("600")}})
                                  // A second stream of the same application is one entry.
                                  .playback(12, 0, {{s("application.name"), s("beta")},
                                                    {s("application.process.id"), s("500")}})
                                  .playback(13, 0, {{s("media.name"), s("anonymous")}})
                                  // Our own sound is never offered.
                                  .playback(14, 0, {{s("application.name"), s("Voxtide")},
                                                    {s("application.process.id"),
                                                     QString::number(QCoreApplication::applicationPid())}})
                                  .defaults(s("mic"), s("speakers")));
        windows.displayIDs = {1, 2};
        // Each entry is a window id, a title and the owning process. The untitled window and the
        // one with id 0 are left out of the listing; the one without a process is still listed,
        // but cannot be captured.
        windows.windowList = {
            {0x200, s("notes.txt"), 700},
            {0x300, s("Lecture video"), 600},
            {0x400, QString(), 600},
            {0, s("Zero"), 600},
            {0x500, s("about:blank"), std::nullopt},
        };
        source.setOnBuffer([this](CapturedBuffer b) { received.push_back(std::move(b)); });
        source.setOnStop([this](std::exception_ptr e) { stops.push_back(e); });
    }

    FakeAudioDeviceDirectory directory;
    FakeCaptureBackend backend;
    FakeWindowSystem windows;
    ManualDelayedCalls delayedCalls;
    // Must stay below the four fakes: members are initialised in declaration order, and the source
    // is built from them.
    ScreenCaptureSystemAudioSource source{directory, backend, windows, delayedCalls};
    std::vector<CapturedBuffer> received;
    std::vector<std::exception_ptr> stops;
};

TEST_F(SystemAudioSourceTest, ListsDisplaysThenPlayingApplicationsThenWindows)
{
    const QList<ScreenAudioTargetInfo> targets = runCoro(source.availableTargets());
    QStringList ids, titles;
    for (const auto &t : targets) {
        ids << t.id;
        titles << t.title;
    }
    // Alpha comes before beta although beta's input has the lower index, so applications are not
    // listed in snapshot order. An application is identified by its application.id when it has
    // one, otherwise by its name. Window ids appear in decimal: 0x500 is 1280, 0x300 is 768 and
    // 0x200 is 512.
    EXPECT_EQ(ids.join(u'|').toStdString(),
              "display:1|display:2|application:org.example.Alpha|application:beta|window:1280|window:768|window:512");
    // Sorted by the window's own title; the owner is the application playing from its process.
    EXPECT_EQ(titles.join(u'|').toStdString(),
              "Display 1|Display 2|Alpha|beta|Window: about:blank|Alpha: Lecture video|Window: notes.txt");
    // Index 2 is the first application, after the two displays; index 5 is the second of the three
    // windows.
    EXPECT_EQ(targets[2].kind, ScreenAudioTargetInfo::Kind::application);
    EXPECT_EQ(targets[2].target, ScreenAudioCaptureTarget::application(s("org.example.Alpha")));
    EXPECT_EQ(targets[5].target, ScreenAudioCaptureTarget::window(0x300));
    EXPECT_EQ(rawValue(ScreenAudioTargetInfo::Kind::window), s("window"));
}

struct StartCase
{
    std::string name;
    // Empty means the whole system, which is recorded from the default sink's monitor.
    std::optional<ScreenAudioCaptureTarget> target;
    QString sourceName;
    // Empty when the entire sink is monitored; otherwise the one sink input the monitor stream is
    // narrowed to.
    std::optional<AudioObjectID> sinkInput;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of its raw bytes.
void PrintTo(const StartCase &c, std::ostream *os)
{
    *os << c.name;
}

class SystemAudioStart : public SystemAudioSourceTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(SystemAudioStart, RecordsTheRightStream)
{
    runCoro(source.start(GetParam().target));
    FakeCaptureStream *stream = backend.lastStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(source.hasStream());
    EXPECT_EQ(stream->spec().kind, CaptureStreamSpec::Kind::monitor);
    EXPECT_EQ(stream->spec().sourceName, GetParam().sourceName);
    EXPECT_EQ(stream->spec().monitorSinkInput, GetParam().sinkInput);
    // The extra parentheses keep the commas of the braced initialiser from being read as macro
    // argument separators.
    EXPECT_EQ(stream->spec().format, (PCMBufferFormat{PCMSampleFormat::float32, 48000, 2}));
}

// The window case takes the longest path: window 0x300 belongs to process 600, that process plays
// through input 11, and input 11 is on sink 2, hence headphones.monitor. A display has no sound of
// its own, so display 2 gives the same stream as the whole system. Beta owns inputs 10 and 12, and
// the first one is taken.
INSTANTIATE_TEST_SUITE_P(
    SystemAudio, SystemAudioStart,
    ::testing::Values(
        StartCase {"wholeSystem", std::nullopt, s("speakers.monitor"), std::nullopt},
        StartCase {"secondDisplay", ScreenAudioCaptureTarget::display(2), s("speakers.monitor"), std::nullopt},
        StartCase {"applicationById", ScreenAudioCaptureTarget::application(s("org.example.Alpha")),
                   s("headphones.monitor"), 11},
        StartCase {"applicationByNameFirstStream", ScreenAudioCaptureTarget::application(s("beta")),
                   s("speakers.monitor"), 10},
        StartCase {"windowThroughItsProcess", ScreenAudioCaptureTarget::window(0x300), s("headphones.monitor"), 11}),
    [](const auto &info) { return info.param.name; });

TEST_F(SystemAudioSourceTest, MissingTargetsAreNoInput)
{
    const std::vector<ScreenAudioCaptureTarget> missing{
        ScreenAudioCaptureTarget::display(9),
        ScreenAudioCaptureTarget::application(s("org.example.Quit")),
        ScreenAudioCaptureTarget::application(s("Voxtide")), // our own sound
        ScreenAudioCaptureTarget::window(0x999),
        ScreenAudioCaptureTarget::window(0x500), // names no process
        ScreenAudioCaptureTarget::window(0x200), // its process plays nothing
    };
    for (const auto &target : missing) {
        try {
            runCoro(source.start(target));
            // Reached only if start returned normally. An exception of another type is not caught
            // here and fails the test by leaving it.
            ADD_FAILURE() << "start did not fail";
        } catch (const AudioError &e) {
            EXPECT_EQ(e.kind(), AudioError::Kind::noInput);
        }
        EXPECT_FALSE(source.hasStream());
    }
    // Without a default sink name there is no monitor to record, so even a whole-system start has
    // to fail.
    AudioDeviceSnapshot noOutput = directory.snapshot();
    noOutput.defaultSinkName.clear();
    directory.setSnapshot(noOutput);
    EXPECT_THROW(runCoro(source.start(std::nullopt)), AudioError);
    // Covers every failed start above: each target is rejected before the backend is asked for a
    // stream.
    EXPECT_EQ(backend.startCount(), 0);
}

TEST_F(SystemAudioSourceTest, AStreamTheServerRefusesIsNotKept)
{
    // Queues a failure for the next start. The backend's own error type must reach the caller, not
    // be turned into an AudioError.
    backend.startOutcomes.push_back(std::make_exception_ptr(SystemAudioStreamError(5, s("No such entity"))));
    EXPECT_THROW(runCoro(source.start(std::nullopt)), SystemAudioStreamError);
    EXPECT_FALSE(source.hasStream());
}

TEST_F(SystemAudioSourceTest, PausedBuffersAreDroppedAtTheSourceAndResumeNeedsNoRestart)
{
    runCoro(source.start(std::nullopt));
    FakeCaptureStream *stream = backend.lastStream();
    stream->deliver(4800);
    source.setPaused(true);
    stream->deliver(4800);
    source.setPaused(false);
    stream->deliver(4800);
    // Three buffers were delivered and the middle one fell in the pause, so two arrive. The pause
    // discards instead of queueing, and a start count of one shows that the same stream carried
    // on.
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(backend.startCount(), 1);
    EXPECT_EQ(received[0].sampleTime, std::nullopt);
}

TEST_F(SystemAudioSourceTest, TheStreamEndingIsReportedOnceAndForgotten)
{
    runCoro(source.start(std::nullopt));
    // Paused before the end so that the checks below can tell the pause flag's lifetime apart from
    // the stream's.
    source.setPaused(true);
    FakeCaptureStream *stream = backend.lastStream();
    stream->end(std::make_exception_ptr(SystemAudioStreamError(12, s("Entity killed"))));
    // A whole-system capture has no application to follow, so its end is reported at once, without
    // advancing the clock.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(stops[0]), SystemAudioStreamError);
    EXPECT_FALSE(source.hasStream());
    EXPECT_TRUE(source.isPaused()); // kept until the next start or stop
    source.stop();
    EXPECT_FALSE(source.isPaused());
    // Stopping after the stream has already ended must not report a second stop.
    EXPECT_EQ(stops.size(), 1u);
}

TEST_F(SystemAudioSourceTest, StopReleasesTheStream)
{
    source.stop(); // without a stream: nothing to do
    runCoro(source.start(std::nullopt));
    // QPointer turns null if the stream is destroyed, so the assertion after the stop guards the
    // calls made on it from there on.
    QPointer<FakeCaptureStream> stream = backend.lastStream();
    source.stop();
    EXPECT_FALSE(source.hasStream());
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->isStopped());
    // A buffer that arrives after the stop must not reach the receiver. A stop the caller asked
    // for is not reported through the stop callback either.
    stream->deliver(4800);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(stops.empty());
}

// How a captured application's playback stream goes: the server ends the monitor stream
// with it, or drops it and leaves the monitor stream hearing nothing.
enum class StreamLoss { endedByTheServer, droppedSilently };

struct FollowCase
{
    std::string name;
    ScreenAudioCaptureTarget target;
    StreamLoss loss;
};

void PrintTo(const FollowCase &c, std::ostream *os)
{
    *os << c.name;
}

class FollowingTheApplication : public SystemAudioSourceTest, public ::testing::WithParamInterface<FollowCase>
{
protected:
    // Alpha (identity org.example.Alpha, process 600) plays through sink input 11.
    void loseAlphasStream()
    {
        // When the server ends the stream, the source hears of that first and sees the changed
        // directory afterwards. In the silent case the snapshot without input 11 is the only sign
        // of the loss.
        FakeCaptureStream *stream = backend.lastStream();
        ASSERT_EQ(stream->spec().monitorSinkInput, AudioObjectID(11));
        if (GetParam().loss == StreamLoss::endedByTheServer)
            stream->end(std::make_exception_ptr(SystemAudioStreamError(12, s("Entity killed"))));
        setAlphaPlaying({});
    }

    void setAlphaPlaying(std::optional<AudioObjectID> sinkInput)
    {
        // Only input 11 is removed, so an empty argument leaves Alpha silent, while 20 gives it a
        // new input with the same identity. The new input is on sink 0, not 2, so a capture that
        // follows it must also switch to speakers.monitor.
        AudioDeviceSnapshot next = directory.snapshot();
        next.sinkInputs.removeIf([](const SinkInputInfo &input) { return input.index == 11; });
        if (sinkInput) {
            SinkInputInfo input;
            input.index = *sinkInput;
            input.sinkIndex = 0;
            input.properties = {{s("application.name"), s("Alpha")},
                                {s("application.id"), s("org.example.Alpha")},
                                {s("application.process.id"), s("600")}};
            next.sinkInputs.append(input);
        }
        directory.setSnapshot(next);
    }

    void addOtherApplication()
    {
        AudioDeviceSnapshot next = directory.snapshot();
        SinkInputInfo input;
        input.index = 30;
        input.sinkIndex = 0;
        input.properties = {{s("application.name"), s("gamma")}, {s("application.process.id"), s("900")}};
        next.sinkInputs.append(input);
        directory.setSnapshot(next);
    }
};

TEST_P(FollowingTheApplication, ItsNextStreamWithinTheGraceIsCaptured)
{
    runCoro(source.start(GetParam().target));
    loseAlphasStream();
    // While waiting there is no stream, yet the capture still counts as running.
    EXPECT_FALSE(source.hasStream());
    EXPECT_TRUE(source.isFollowing());
    EXPECT_TRUE(source.isCapturing());

    // Stops one millisecond short of the deadline, so the wait is still open when Alpha plays
    // again.
    delayedCalls.advance(ScreenCaptureSystemAudioSource::followGrace - 1ms);
    addOtherApplication(); // someone else's sound is never taken for it
    EXPECT_TRUE(source.isFollowing());
    setAlphaPlaying(20);
    ASSERT_TRUE(source.hasStream());
    EXPECT_FALSE(source.isFollowing());
    FakeCaptureStream *next = backend.lastStream();
    EXPECT_EQ(next->spec().monitorSinkInput, AudioObjectID(20));
    EXPECT_EQ(next->spec().sourceName, s("speakers.monitor"));
    next->deliver(4800);
    EXPECT_EQ(received.size(), 1u);

    // The original deadline was only one millisecond away, so advancing a full grace would end the
    // capture if finding the new stream had not cancelled the wait.
    delayedCalls.advance(ScreenCaptureSystemAudioSource::followGrace);
    EXPECT_TRUE(stops.empty());
    EXPECT_TRUE(source.hasStream());
}

TEST_P(FollowingTheApplication, WithoutANextStreamTheCaptureEndsWithNoInput)
{
    runCoro(source.start(GetParam().target));
    loseAlphasStream();
    addOtherApplication();
    delayedCalls.advance(ScreenCaptureSystemAudioSource::followGrace);
    // One stop in both loss cases: when the server ended the stream, its error is not passed on
    // separately, and the expired wait reports noInput instead.
    ASSERT_EQ(stops.size(), 1u);
    try {
        std::rethrow_exception(stops[0]);
    } catch (const AudioError &e) {
        EXPECT_EQ(e.kind(), AudioError::Kind::noInput);
    }
    EXPECT_FALSE(source.isCapturing());
    // Taken after the capture is over, so the comparison shows that Alpha's return starts nothing
    // more.
    const int starts = backend.startCount();
    setAlphaPlaying(20); // too late: the capture is over
    EXPECT_EQ(backend.startCount(), starts);
    EXPECT_EQ(stops.size(), 1u);
}

TEST_P(FollowingTheApplication, AStopEndsTheWait)
{
    runCoro(source.start(GetParam().target));
    loseAlphasStream();
    source.stop();
    EXPECT_FALSE(source.isCapturing());
    // Tries both ways a leftover wait could show itself: a matching stream appearing, then the
    // deadline passing. Neither may start a stream or report a stop.
    setAlphaPlaying(20);
    delayedCalls.advance(ScreenCaptureSystemAudioSource::followGrace);
    EXPECT_FALSE(source.hasStream());
    EXPECT_TRUE(stops.empty());
}

// Crosses both kinds of target with both kinds of loss. Window 0x300 leads to process 600, so the
// window cases lose and regain the same input as the application cases.
INSTANTIATE_TEST_SUITE_P(
    SystemAudio, FollowingTheApplication,
    ::testing::Values(
        FollowCase{"applicationEnded", ScreenAudioCaptureTarget::application(s("org.example.Alpha")),
                   StreamLoss::endedByTheServer},
        FollowCase{"applicationDropped", ScreenAudioCaptureTarget::application(s("org.example.Alpha")),
                   StreamLoss::droppedSilently},
        FollowCase{"windowEnded", ScreenAudioCaptureTarget::window(0x300), StreamLoss::endedByTheServer},
        FollowCase{"windowDropped", ScreenAudioCaptureTarget::window(0x300), StreamLoss::droppedSilently}),
    [](const auto &info) { return info.param.name; });

} // namespace
