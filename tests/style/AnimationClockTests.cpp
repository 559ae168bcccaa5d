// The arithmetic of the animated indicators: the shared schedules, the pulse and breath
// curves, and the frames of the rolling clock.

#include "style/AnimationClock.h"
#include "style/RollingClockFrames.h"

#include <gtest/gtest.h>

namespace {

using Frame = RollingClockFrames::Frame;

// The trailing Z in the strings makes the result UTC, so the expected values do not depend on the
// time zone of the machine.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

TEST(AnimationClock, TimeIsCountedFromTheStartOf2001)
{
    EXPECT_DOUBLE_EQ(AnimationClock::referenceSeconds(at("2001-01-01T00:00:00Z")), 0);
    EXPECT_DOUBLE_EQ(AnimationClock::referenceSeconds(at("2001-01-01T00:00:01.500Z")), 1.5);
    // Times before the epoch count as negative seconds; they are not clamped to zero.
    EXPECT_DOUBLE_EQ(AnimationClock::referenceSeconds(at("2000-12-31T23:59:59Z")), -1);
}

TEST(AnimationClock, TicksFallOnTheEpochPlusWholeIntervals)
{
    const QDateTime epoch = AnimationClock::epoch();
    EXPECT_EQ(AnimationClock::epoch(), epoch) << "never changes";
    EXPECT_EQ(AnimationClock::nextTick(0.6, epoch), epoch.addMSecs(600));
    EXPECT_EQ(AnimationClock::nextTick(0.6, epoch.addMSecs(599)), epoch.addMSecs(600));
    // A time that is itself a tick yields the following one, so asking again from a tick moves on
    // by a whole interval instead of returning the same instant.
    EXPECT_EQ(AnimationClock::nextTick(0.6, epoch.addMSecs(600)), epoch.addMSecs(1200)) << "strictly after";
    // A frame lasts 1/15 s. 1000 ms is the 15th tick, and the 16th falls at 1066.67 ms, rounded to
    // 1067.
    EXPECT_EQ(AnimationClock::nextTick(AnimationClock::frameInterval, epoch.addMSecs(1000)), epoch.addMSecs(1067));
    // Before the epoch the count of intervals must round down, not toward zero: 10 ms early lies
    // in interval -1, so the next tick is number 0, the epoch itself.
    EXPECT_EQ(AnimationClock::nextTick(AnimationClock::frameInterval, epoch.addMSecs(-10)), epoch);
}

TEST(AnimationClock, PulseAndBreathStayWithinTheirBounds)
{
    EXPECT_DOUBLE_EQ(AnimationClock::recordingDotOpacity(0), 1);
    EXPECT_DOUBLE_EQ(AnimationClock::recordingDotOpacity(4), 1) << "opaque at even seconds";
    EXPECT_NEAR(AnimationClock::recordingDotOpacity(1), 0.30, 1e-12);
    EXPECT_NEAR(AnimationClock::recordingDotOpacity(-1), 0.30, 1e-12);
    EXPECT_NEAR(AnimationClock::breathingOpacity(1.6), 0.45, 1e-12);
    EXPECT_NEAR(AnimationClock::breathingOpacity(3.2), 1.0, 1e-12);
    // The sweep starts below zero because the curves must keep their bounds for times before the
    // epoch too. The 1e-12 allows for rounding at the extremes.
    for (double t = -5; t < 5; t += 0.01) {
        EXPECT_GE(AnimationClock::recordingDotOpacity(t), 0.30 - 1e-12);
        EXPECT_GE(AnimationClock::breathingOpacity(t), 0.45 - 1e-12);
        EXPECT_LE(AnimationClock::breathingOpacity(t), 1.0 + 1e-12);
    }
}

TEST(RollingClockFrames, CellsCountFromTheRightEnd)
{
    const auto cells = RollingClockFrames::cells(u"9:59");
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], (RollingClockFrames::Cell{4, u'9'}));
    EXPECT_EQ(cells[3], (RollingClockFrames::Cell{1, u'9'}));
}

TEST(RollingClockFrames, OnlyChangedDigitsRoll)
{
    // 00:59 → 01:00 at the start of the roll: three digits roll, the first and the colon stand.
    const auto frames = RollingClockFrames::frames(u"00:59", u"01:00", 0);
    // The fields are place from the right, character, outgoing character, offset and opacity. A
    // rolling digit starts 12 away and invisible; a standing one has no outgoing character, offset
    // 0 and opacity 1.
    const std::vector<Frame> expected{
        {5, u'0', std::nullopt, 0, 1},
        {4, u'1', u'0', 12, 0},
        {3, u':', std::nullopt, 0, 1},
        {2, u'0', u'5', 12, 0},
        {1, u'0', u'9', 12, 0},
    };
    EXPECT_EQ(frames, expected);

    // Half way the eased progress is 0.75.
    const auto half = RollingClockFrames::frames(u"00:59", u"01:00", 0.5);
    // The easing gives 1 - (1 - 0.5)² = 0.75, so a quarter of the 12 remains as offset.
    EXPECT_DOUBLE_EQ(half[1].offset, 3);
    EXPECT_DOUBLE_EQ(half[1].opacity, 0.75);

    // Done: everything stands.
    for (const Frame &frame : RollingClockFrames::frames(u"00:59", u"01:00", 1)) {
        EXPECT_EQ(frame.outgoing, std::nullopt);
        EXPECT_EQ(frame.offset, 0);
    }
}

TEST(RollingClockFrames, ANewLeadingDigitShowsAtOnce)
{
    // Places counted from the right keep the colons aligned at place 3 although the text grows.
    // Place 4 then compares 9 with 0, and place 5 has nothing to compare with.
    const auto frames = RollingClockFrames::frames(u"9:59", u"10:00", 0);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], (Frame{5, u'1', std::nullopt, 0, 1})) << "no previous character at its place";
    EXPECT_EQ(frames[1].outgoing, u'9');
    EXPECT_EQ(frames[2].outgoing, std::nullopt) << "the colon";
    EXPECT_EQ(frames[3].outgoing, u'5');
    EXPECT_EQ(frames[4].outgoing, u'9');
}

TEST(RollingClockFrames, ProgressOfTheRoll)
{
    const QDateTime change = at("2026-03-01T10:00:00Z");
    EXPECT_EQ(RollingClockFrames::progress(std::nullopt, change), 1) << "a newly shown clock does not roll";
    EXPECT_EQ(RollingClockFrames::progress(change, change), 0);
    // The roll lasts four frames of 1/15 s, 266.67 ms, and progress is linear here: 133 / 266.67 =
    // 0.49875. Easing is applied later, when the frames are made.
    EXPECT_NEAR(RollingClockFrames::progress(change, change.addMSecs(133)), 0.49875, 1e-9);
    EXPECT_EQ(RollingClockFrames::progress(change, change.addMSecs(267)), 1);
    EXPECT_EQ(RollingClockFrames::progress(change, change.addSecs(-5)), 0) << "the clock was set back";
}

} // namespace
