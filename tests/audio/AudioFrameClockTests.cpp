/*
 * Drives an AudioFrameClock through lists of buffers and clock calls and checks the sequence
 * number, presentation time and sample count that result. The scenarios are data: each step holds
 * an action and the values expected after it, and one parameterised test body plays them in order
 * on the same clock, so a step's expectations build on the steps before it. Times are in
 * milliseconds, at 24 output samples each, while host times count samples at 48 kHz. A separate
 * test covers buffers that end in half a sample.
 */
#include "audio/AudioFrameClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Step
{
    enum class Action { buffer, resetClock, stopClock, clearSampleClockOrigin };
    Action action = Action::buffer;
    qint64 samples = 0;                   // 24 kHz samples the buffer normalised to
    std::optional<qint64> hostSampleTime; // absent for screen audio
    std::optional<qint64> sequence;       // expected frame; absent: no frame
    qint64 presentationTimeMs = 0;
    qint64 mediaClockAfter = 0;
};

Step buffer(qint64 samples, std::optional<qint64> host, std::optional<qint64> sequence, qint64 time, qint64 clock)
{
    return {Step::Action::buffer, samples, host, sequence, time, clock};
}
// A buffer that must yield nothing: the absent sequence makes the test require an empty result,
// and clock is the media time that must still stand.
Step noFrame(qint64 samples, std::optional<qint64> host, qint64 clock)
{
    return {Step::Action::buffer, samples, host, std::nullopt, 0, clock};
}
Step reset()
{
    Step step;
    step.action = Step::Action::resetClock;
    return step;
}
Step stop()
{
    Step step;
    step.action = Step::Action::stopClock;
    return step;
}
// Forgets the host origin but not the numbering or the media clock, so after 200 ms of audio a
// buffer at host time 100 is still expected at 200 ms.
Step reanchor()
{
    Step step;
    step.action = Step::Action::clearSampleClockOrigin;
    return step;
}

struct Scenario
{
    std::string name;
    std::vector<Step> steps;
};

void PrintTo(const Scenario &scenario, std::ostream *os)
{
    *os << scenario.name;
}

constexpr double micRate = 48000; // host sample clock of the microphone scenarios
// A scenario's first frame at this host time is still expected at 0 ms: host times count from the
// first one seen, not from zero.
constexpr qint64 hostStart = 9'000'000;

class FrameClockScenario : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(FrameClockScenario, NumbersAndTimesFrames)
{
    AudioFrameClock clock;
    int index = 0;
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.action) {
        case Step::Action::resetClock:
            clock.resetClock();
            EXPECT_EQ(clock.sequence(), 0);
            EXPECT_EQ(clock.mediaClockMs(), 0);
            EXPECT_EQ(clock.normalizedSampleCount(), 0);
            EXPECT_FALSE(clock.sampleClockOrigin().has_value());
            continue;
        // Unlike a reset, a stop keeps the sequence number while the media clock, the sample count
        // and the origin are cleared.
        case Step::Action::stopClock: {
            const qint64 sequenceBefore = clock.sequence();
            clock.stopClock();
            EXPECT_EQ(clock.sequence(), sequenceBefore);
            EXPECT_EQ(clock.mediaClockMs(), 0);
            EXPECT_EQ(clock.normalizedSampleCount(), 0);
            EXPECT_FALSE(clock.sampleClockOrigin().has_value());
            continue;
        }
        case Step::Action::clearSampleClockOrigin:
            clock.clearSampleClockOrigin();
            continue;
        case Step::Action::buffer:
            break;
        }
        const qint64 countBefore = clock.normalizedSampleCount();
        const qint64 sequenceBefore = clock.sequence();
        // Two bytes make one 16-bit mono sample, so 2400 samples are 4800 bytes and last 100 ms.
        const auto frame = clock.makeFrame(QByteArray(step.samples * 2, '\x01'), step.hostSampleTime, micRate);
        // Has to end the test on a mismatch: the lines below dereference both optionals, and later
        // steps would run against a clock in the wrong state.
        ASSERT_EQ(frame.has_value(), step.sequence.has_value());
        if (frame) {
            EXPECT_EQ(frame->sequence, *step.sequence);
            EXPECT_EQ(frame->presentationTimeMs, step.presentationTimeMs);
            EXPECT_EQ(frame->sampleCount(), step.samples);
            EXPECT_EQ(clock.sequence(), sequenceBefore + 1);
            EXPECT_EQ(clock.normalizedSampleCount(), countBefore + step.samples);
        } else {
            EXPECT_EQ(clock.sequence(), sequenceBefore);
            EXPECT_EQ(clock.normalizedSampleCount(), countBefore);
        }
        EXPECT_EQ(clock.mediaClockMs(), step.mediaClockAfter);
    }
}

// Expected times divide the running sample count by 24 and truncate. After 2401 + 2401 samples the
// third frame starts at 4802 / 24 = 200 ms and its 2398 samples add 99, giving 299, yet the fourth
// starts at 7200 / 24 = 300. A host time gives the distance from the origin instead, so 48000
// samples on is 1000 ms, unless that lies behind the media clock. Scenario names become test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, FrameClockScenario,
    ::testing::Values(
        Scenario{"screenAudioIsTimedBySamples",
                 {buffer(2400, {}, 0, 0, 100), buffer(2400, {}, 1, 100, 200), buffer(1200, {}, 2, 200, 250)}},
        Scenario{"truncationNeverDrifts",
                 // 2401 samples last 100.04 ms: the frame's duration truncates, the next start
                 // comes from the whole count.
                 {buffer(2401, {}, 0, 0, 100), buffer(2401, {}, 1, 100, 200), buffer(2398, {}, 2, 200, 299),
                  buffer(2400, {}, 3, 300, 400)}},
        Scenario{"emptyBuffersTakeNoNumber",
                 {buffer(2400, {}, 0, 0, 100), noFrame(0, {}, 100), noFrame(0, hostStart, 100),
                  buffer(2400, {}, 1, 100, 200)}},
        Scenario{"microphoneGapShowsOnTheTimeline",
                 // the host clock moves 1 s while only 100 ms of samples arrived
                 {buffer(2400, hostStart, 0, 0, 100), buffer(2400, hostStart + 48000, 1, 1000, 1100),
                  buffer(2400, hostStart + 52800, 2, 1100, 1200)}},
        Scenario{"hostClockRunningBackwardsStaysAtTheMediaClock",
                 {buffer(2400, hostStart, 0, 0, 100), buffer(2400, hostStart - 48000, 1, 100, 200)}},
        Scenario{"restartedMicrophoneContinuesWithoutAJumpBack",
                 {buffer(2400, hostStart, 0, 0, 100), buffer(2400, hostStart + 4800, 1, 100, 200), reanchor(),
                  // the new device's clock starts near zero
                  buffer(2400, 100, 2, 200, 300), buffer(2400, 100 + 4800, 3, 300, 400)}},
        Scenario{"samplesNeverOutrunAHostClockAhead",
                 {buffer(2400, hostStart, 0, 0, 100), buffer(2400, hostStart + 96000, 1, 2000, 2100),
                  buffer(2400, {}, 2, 2100, 2200)}},
        Scenario{"stopKeepsTheNumberingUntilTheNextReset",
                 {buffer(2400, hostStart, 0, 0, 100), buffer(2400, hostStart + 4800, 1, 100, 200), stop(), reset(),
                  buffer(2400, 777, 0, 0, 100)}},
        Scenario{"resetStartsAgainFromZero",
                 {buffer(2400, hostStart, 0, 0, 100), buffer(2400, hostStart + 4800, 1, 100, 200), reset(),
                  buffer(2400, 777, 0, 0, 100), buffer(2400, 777 + 4800, 1, 100, 200)}}),
    [](const ::testing::TestParamInfo<Scenario> &info) { return info.param.name; });

// Five bytes hold two whole samples, so four bytes remain. The lone byte before them yields no
// frame and takes no number, which leaves 0 for the next frame.
TEST(AudioFrameClock, ATrailingOddByteIsDropped)
{
    AudioFrameClock clock;
    EXPECT_FALSE(clock.makeFrame(QByteArray(1, '\x7f'), std::nullopt, 48000).has_value());
    const auto frame = clock.makeFrame(QByteArray(5, '\x7f'), std::nullopt, 48000);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->pcm16le24KhzMono.size(), 4);
    EXPECT_EQ(frame->sequence, 0);
}

} // namespace
