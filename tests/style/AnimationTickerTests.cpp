// The one frame clock of the process: its schedules, what one tick delivers, its silence
// while nothing moves, and Qt's animations advanced on it.
#include "style/AnimationClock.h"
#include "style/AnimationTicker.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Equality covers both the name and the date, so the tests can compare whole lists and count one
// exact delivery.
struct Delivery
{
    std::string schedule;
    QDateTime date;
    friend bool operator==(const Delivery &, const Delivery &) = default;
};

// Used by the failure messages. Milliseconds are printed because neighbouring ticks can be only 33
// ms apart.
std::ostream &operator<<(std::ostream &out, const Delivery &delivery)
{
    return out << delivery.schedule << " at " << delivery.date.toString(Qt::ISODateWithMs).toStdString();
}

// The clock on a test's time, from a tick that every schedule shares.
struct ManualClock
{
    // 60 s is a whole number of intervals for every schedule (100 of 0.6 s, 900 of 1/15 s, 1800 of
    // 1/30 s), so offsets from here fall on the same grid as offsets from the epoch.
    QDateTime start = AnimationClock::epoch().addSecs(60);
    // Must stay below start: members are initialised in the order of their declaration, and this
    // one reads it.
    AnimationTicker::ManualTime time{start};
    QObject context;
    std::vector<Delivery> deliveries;

    // The caller must keep the returned subscription, since deliveries end with it. The callback
    // holds a pointer to this object, so the clock is declared before its subscriptions and
    // outlives them. The name is captured by copy because the parameter is gone by the time a tick
    // comes.
    [[nodiscard]] AnimationTicker::Subscription record(AnimationTicker &schedule, std::string name)
    {
        return schedule.subscribe(&context, [this, name](const QDateTime &tick) { deliveries.push_back({name, tick}); });
    }
    [[nodiscard]] QDateTime at(qint64 ms) const { return start.addMSecs(ms); }
};

// Delivers the queued calls without running the event loop, so the test's time stands still
// meanwhile.
void settleQtAnimations()
{
    // Qt starts and stops its animation timers through queued calls.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

} // namespace

TEST(AnimationTicker, OneTickDeliversEveryDueScheduleTheSlowerFirst)
{
    ManualClock clock;
    const auto caret = clock.record(AnimationTicker::caretBlink(), "caret");
    const auto motion = clock.record(AnimationTicker::motion(), "motion");
    const auto frames = clock.record(AnimationTicker::frames(), "frames");
    EXPECT_EQ(AnimationTicker::nextTickDate(), clock.at(33)) << "the motion schedule's next tick";

    // 600 ms on is a tick of all three: one timer event delivers them all, at one date.
    clock.time.advanceTo(clock.at(600));
    // The order follows the intervals, not the order of subscription, in which motion came before
    // frames. The jump of 600 ms passes over 17 earlier motion ticks, which are not made up for:
    // each schedule delivers once.
    EXPECT_EQ(clock.deliveries, (std::vector<Delivery>{{"caret", clock.at(600)},
                                                       {"frames", clock.at(600)},
                                                       {"motion", clock.at(600)}}));

    // Between them, each schedule ticks on its own grid only.
    clock.deliveries.clear();
    // Steps of 1 ms let each tick be delivered on its own; one jump to 1200 would give a single
    // delivery per schedule.
    for (qint64 ms = 601; ms <= 1200; ++ms)
        clock.time.advanceTo(clock.at(ms));
    const auto count = [&](const std::string &name) {
        return std::ranges::count_if(clock.deliveries, [&](const Delivery &d) { return d.schedule == name; });
    };
    EXPECT_EQ(count("motion"), 18) << "30 a second";
    EXPECT_EQ(count("frames"), 9) << "15 a second";
    EXPECT_EQ(count("caret"), 1);
    for (const Delivery &delivery : clock.deliveries) {
        if (delivery.schedule != "frames")
            continue;
        // A frame interval is exactly two motion intervals, so both round to the same millisecond:
        // 667 is the first frame tick after 600 and the second motion tick.
        EXPECT_EQ(std::ranges::count(clock.deliveries, Delivery{"motion", delivery.date}), 1)
            << "a frame tick is a motion tick too: " << delivery;
    }
}

TEST(AnimationTicker, TheClockWaitsForNothingWhileNothingMoves)
{
    ManualClock clock;
    EXPECT_EQ(AnimationTicker::nextTickDate(), std::nullopt);
    clock.time.advanceTo(clock.at(1000));
    EXPECT_TRUE(clock.deliveries.empty());

    {
        auto motion = clock.record(AnimationTicker::motion(), "motion");
        auto frames = clock.record(AnimationTicker::frames(), "frames");
        // Both schedules tick at 1067. The motion tick at 1033 is passed over by the jump, which
        // leaves two deliveries, not three.
        clock.time.advanceTo(clock.at(1067));
        EXPECT_EQ(clock.deliveries.size(), 2);
        motion.reset();
        EXPECT_EQ(AnimationTicker::nextTickDate(), clock.at(1133)) << "the frame schedule's next tick alone";
        // 1100 is on the motion grid but not on the frame grid, so a delivery here could only come
        // from the subscription just reset.
        clock.time.advanceTo(clock.at(1100));
        EXPECT_EQ(clock.deliveries.size(), 2) << "no motion tick without a subscriber";
    }
    // The frame subscription ended with the block above, which leaves the clock nothing to wait
    // for.
    EXPECT_EQ(AnimationTicker::nextTickDate(), std::nullopt);
    clock.time.advanceTo(clock.at(3000));
    EXPECT_EQ(clock.deliveries.size(), 2);
}

TEST(AnimationTicker, QtAnimationsAdvanceOnMotionTicksAndStopTheClockWhenDone)
{
    AnimationTicker::driveAnimations();
    ManualClock clock;
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(250);
    animation.setEasingCurve(QEasingCurve::OutQuad);
    std::vector<double> values;
    QObject::connect(&animation, &QVariantAnimation::valueChanged,
                     [&](const QVariant &value) { values.push_back(value.toDouble()); });
    animation.start();
    // The start is queued, so the animation appears among the subscribers only after this.
    settleQtAnimations();
    ASSERT_EQ(AnimationTicker::motion().subscriberCount(), 1) << "the animation runs on the motion schedule";
    // Drops whatever start() itself reported, so that the loop sees only values made by ticks.
    values.clear();

    // Ticks every 1/30 s; nothing happens between them.
    int ticks = 0;
    for (qint64 ms = 1; ms <= 400 && animation.state() == QAbstractAnimation::Running; ++ms) {
        const std::size_t before = values.size();
        clock.time.advanceTo(clock.at(ms));
        if (values.size() == before)
            continue;
        ++ticks;
        ASSERT_EQ(values.size(), before + 1) << "one value per tick";
        // lastTick returns its argument only when that time lies on the grid.
        EXPECT_EQ(AnimationClock::lastTick(AnimationClock::motionFrameInterval, clock.at(ms)), clock.at(ms))
            << "a value only on a tick of the motion schedule";
        // The tick that ends the animation comes after its 250 ms, at 267, so the progress is
        // capped at 1.
        const double progress = std::min(1.0, double(ms) / 250);
        EXPECT_NEAR(values.back(), QEasingCurve(QEasingCurve::OutQuad).valueForProgress(progress), 0.01) << ms;
    }
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(values.back(), 1.0) << "the animation ends where it ends";
    // The ticks fall at 33, 67, 100, 133, 167, 200, 233 and 267 ms. The seventh is still short of
    // 250, so the eighth ends the animation.
    EXPECT_EQ(ticks, 8) << "a quarter of a second at 30 frames a second";

    // The stop is queued like the start, so the subscription goes only once these calls are
    // delivered.
    settleQtAnimations();
    EXPECT_EQ(AnimationTicker::motion().subscriberCount(), 0);
    EXPECT_EQ(AnimationTicker::nextTickDate(), std::nullopt) << "no ticks once nothing moves";
}
