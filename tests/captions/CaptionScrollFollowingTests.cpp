// When a caption list follows the newest or the playing caption, and when it comes back
// to following after the reader scrolled away.
#include "captions/CaptionReaderScroll.h"
#include "captions/CaptionScrollPosition.h"
#include "captions/CaptionScrollRequest.h"
#include "captions/ResumesFollowingWhenIdle.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(CaptionScrollFollowing, GeometryRulesDecide)
{
    struct Case
    {
        const char *name;
        CaptionScrollPosition previous;
        CaptionScrollPosition current;
        // Live rule for a flag that is true, then false; playback rule for a true flag
        // (for a false flag it never follows).
        bool liveFromFollowing;
        bool liveFromNotFollowing;
        bool playbackKeeps;
    };
    const Case cases[] = {
        {"down to 40 from the end", {500, 1000, 400}, {560, 1000, 400}, true, true, false},
        {"down, still 100 from the end", {400, 1000, 400}, {500, 1000, 400}, true, false, false},
        {"up by 1.5", {560, 1000, 400}, {558.5, 1000, 400}, false, false, false},
        {"up by 0.5", {560, 1000, 400}, {559.5, 1000, 400}, true, false, true},
        {"down by 2 near the end", {590, 1000, 400}, {592, 1000, 400}, true, true, false},
        {"overscroll past the end", {600, 1000, 400}, {700, 1000, 400}, true, false, true},
        {"content shrank under the offset", {600, 1000, 400}, {300, 700, 400}, true, false, true},
        {"content shorter than the viewport", {-20, 300, 400}, {15, 300, 400}, true, false, true},
        {"rubber band above the top", {0, 300, 400}, {-40, 300, 400}, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.current.reconcile(c.previous, true), c.liveFromFollowing);
        EXPECT_EQ(c.current.reconcile(c.previous, false), c.liveFromNotFollowing);
        EXPECT_EQ(c.current.keepsFollowing(c.previous, true), c.playbackKeeps);
        EXPECT_FALSE(c.current.keepsFollowing(c.previous, false));
    }
    const CaptionScrollPosition first{560, 1000, 400};
    EXPECT_TRUE(first.reconcile(std::nullopt, true));
    EXPECT_FALSE(first.reconcile(std::nullopt, false));
}

class IdleResume : public ::testing::Test
{
protected:
    using Clock = ResumesFollowingWhenIdle::Clock;
    Clock::time_point at(double seconds) const
    {
        return shown + std::chrono::round<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    const Clock::time_point shown = Clock::now();
    ResumesFollowingWhenIdle idle{true, true, shown};
};

TEST_F(IdleResume, ComesBackFiveSecondsAfterTheLastScrollActivity)
{
    // The reader drags the list up, lets go at 11 s, and it coasts for 0.6 s.
    idle.phaseChanged(CaptionScrollPhase::interacting, at(10));
    idle.offsetChanged(600, 590, at(10.1)); // still following: the host has not decided yet
    idle.setFollowing(false, at(10.1));
    idle.offsetChanged(590, 400, at(10.9));
    idle.phaseChanged(CaptionScrollPhase::decelerating, at(11));
    idle.offsetChanged(400, 350, at(11.3));
    EXPECT_EQ(idle.resumeAt(), std::nullopt); // never during a gesture or its coasting
    idle.phaseChanged(CaptionScrollPhase::idle, at(11.6));
    EXPECT_EQ(idle.resumeAt(), at(16.6));

    // A twitch of a point is no move; a real one starts the wait again.
    idle.offsetChanged(350, 350.5, at(13));
    EXPECT_EQ(idle.resumeAt(), at(16.6));
    idle.offsetChanged(350, 330, at(14));
    EXPECT_EQ(idle.resumeAt(), at(19));

    idle.setFollowing(true, at(19));
    EXPECT_EQ(idle.resumeAt(), std::nullopt);
}

TEST_F(IdleResume, NeverWhileHeldDisabledOrFollowing)
{
    // A finger resting on the trackpad: tracking, no movement.
    idle.setFollowing(false, at(1));
    idle.phaseChanged(CaptionScrollPhase::tracking, at(2));
    EXPECT_EQ(idle.resumeAt(), std::nullopt);
    idle.phaseChanged(CaptionScrollPhase::idle, at(60));
    EXPECT_EQ(idle.resumeAt(), at(65));

    idle.setEnabled(false, at(61));
    EXPECT_EQ(idle.resumeAt(), std::nullopt);
    // Enabling again waits afresh.
    idle.setEnabled(true, at(70));
    EXPECT_EQ(idle.resumeAt(), at(75));

    ResumesFollowingWhenIdle following(true, true, shown);
    following.offsetChanged(0, 500, at(1));
    EXPECT_EQ(following.lastMove(), shown); // new captions moved the list, not the reader
    EXPECT_EQ(following.resumeAt(), std::nullopt);
}

TEST(CaptionScrollFollowing, ReaderScrollRecordsWhenHandScrollingEnded)
{
    using Clock = CaptionReaderScroll::Clock;
    const Clock::time_point now = Clock::now();
    CaptionReaderScroll reader;
    EXPECT_GT(now - reader.endedAt, std::chrono::hours(24 * 365)); // the distant past, and no overflow

    reader.phaseChanged(CaptionScrollPhase::animating, now);
    EXPECT_FALSE(reader.scrolling);
    EXPECT_EQ(reader.endedAt, CaptionReaderScroll::distantPast); // it was not scrolling
    reader.phaseChanged(CaptionScrollPhase::tracking, now + 1s);
    reader.phaseChanged(CaptionScrollPhase::decelerating, now + 2s);
    EXPECT_TRUE(reader.scrolling);
    reader.phaseChanged(CaptionScrollPhase::idle, now + 3s);
    EXPECT_FALSE(reader.scrolling);
    EXPECT_EQ(reader.endedAt, now + 3s);
}

TEST(CaptionScrollFollowing, RequestsForOneRowStayDistinct)
{
    const CaptionScrollRequest first = CaptionScrollRequest::next(QStringLiteral("seg-4"), std::nullopt);
    const CaptionScrollRequest second = CaptionScrollRequest::next(QStringLiteral("seg-4"), first);
    EXPECT_EQ(first.serial, 1);
    EXPECT_EQ(second.serial, 2);
    EXPECT_NE(first, second);
}

} // namespace
