// The live session's course as a value: one session at a time starts, runs and stops, and a
// stop that has handed its recording on finishes behind the next session.

#include "live/LiveSessionLifecycle.h"

#include <gtest/gtest.h>

namespace {

using Stage = LiveSessionLifecycle::Stage;

// Follows one lifecycle through idle, starting, running, stopping and back to idle, trying at each
// busy stage the calls that must be refused there.
TEST(LiveSessionLifecycleTest, OneSessionAtATimeStartsRunsAndStops)
{
    LiveSessionLifecycle lifecycle;
    EXPECT_EQ(lifecycle.stage(), Stage::idle);

    ASSERT_TRUE(lifecycle.beginStart());
    EXPECT_TRUE(lifecycle.isStarting());
    EXPECT_FALSE(lifecycle.beginStart()) << "a second start while one starts";
    // The refused second beginStart() is not counted; only an accepted start raises the number.
    EXPECT_EQ(lifecycle.starts(), 1);
    lifecycle.endStart(true);
    EXPECT_EQ(lifecycle.stage(), Stage::running);
    EXPECT_FALSE(lifecycle.beginStart()) << "a start while a session runs";

    ASSERT_TRUE(lifecycle.beginStop());
    EXPECT_TRUE(lifecycle.isStopping());
    EXPECT_TRUE(lifecycle.hasStopSettling());
    EXPECT_FALSE(lifecycle.beginStop()) << "a second stop while one stops";
    EXPECT_FALSE(lifecycle.beginStart()) << "a start while a session stops";
    // A start can report its end after a stop has begun. Were this late failure to set the stage
    // to idle, a new session could start while the old one is still stopping.
    lifecycle.endStart(false);
    EXPECT_TRUE(lifecycle.isStopping()) << "the end of a start that a stop overtook changes nothing";

    // Handing over frees the stage for the next start, but leaves two marks behind, which settle()
    // and wrapUp() clear separately.
    lifecycle.handOver();
    EXPECT_EQ(lifecycle.stage(), Stage::idle);
    EXPECT_TRUE(lifecycle.hasStopSettling());
    EXPECT_TRUE(lifecycle.hasStopWrappingUp());
    lifecycle.settle();
    EXPECT_FALSE(lifecycle.hasStopSettling());
    lifecycle.wrapUp();
    EXPECT_FALSE(lifecycle.hasStopWrappingUp());
    EXPECT_EQ(lifecycle.starts(), 1);
}

TEST(LiveSessionLifecycleTest, AStartThatFailsLeavesTheSessionIdle)
{
    LiveSessionLifecycle lifecycle;
    ASSERT_TRUE(lifecycle.beginStart());
    lifecycle.endStart(false);
    EXPECT_EQ(lifecycle.stage(), Stage::idle);
    EXPECT_FALSE(lifecycle.hasStopSettling());
    EXPECT_TRUE(lifecycle.beginStart());
    // The failed start counts too, so the accepted retry makes two.
    EXPECT_EQ(lifecycle.starts(), 2);
}

TEST(LiveSessionLifecycleTest, TheNextSessionStartsWhileTheLastStopStillFinishesBehindIt)
{
    LiveSessionLifecycle lifecycle;
    lifecycle.beginStart();
    lifecycle.endStart(true);
    lifecycle.beginStop();
    lifecycle.handOver();

    ASSERT_TRUE(lifecycle.beginStart());
    lifecycle.endStart(true);
    ASSERT_TRUE(lifecycle.beginStop());
    lifecycle.handOver();
    EXPECT_EQ(lifecycle.starts(), 2);

    // Two stops behind: the session counts as settled only once both have.
    lifecycle.settle();
    // Both marks are counts, not flags: two handovers make 2, the first settle() leaves 1, the
    // second 0. A flag would already be clear here.
    EXPECT_TRUE(lifecycle.hasStopSettling());
    lifecycle.settle();
    EXPECT_FALSE(lifecycle.hasStopSettling());
    lifecycle.wrapUp();
    EXPECT_TRUE(lifecycle.hasStopWrappingUp());
    lifecycle.wrapUp();
    EXPECT_FALSE(lifecycle.hasStopWrappingUp());
}

} // namespace
