// The gate that keeps work off the way to the main window's first frame: work waits while
// the gate is held, runs in order once it opens, never inside the call that hands it over,
// and a gate nobody opens still opens by itself.

#include "foundation/AfterFirstPaint.h"
#include "support/EventLoopWaits.h"

#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A limit no test reaches unless it waits for it.
constexpr auto farLimit = std::chrono::milliseconds(std::chrono::hours(1));

class AfterFirstPaintTest : public ::testing::Test
{
protected:
    // The gate is the process's; no test leaves it held for the next.
    void TearDown() override
    {
        AfterFirstPaint::open();
        processPendingEvents();
    }
};

TEST_F(AfterFirstPaintTest, AnOpenGateRunsWorkOnALaterTurnNeverInsideTheCall)
{
    QObject context;
    int runs = 0;
    ASSERT_FALSE(AfterFirstPaint::isHeld());
    AfterFirstPaint::run(&context, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    processPendingEvents();
    EXPECT_EQ(runs, 1);
}

TEST_F(AfterFirstPaintTest, AHeldGateKeepsWorkUntilItOpensAndThenRunsItInOrder)
{
    QObject context;
    std::vector<int> order;
    AfterFirstPaint::hold(farLimit);
    AfterFirstPaint::run(&context, [&] { order.push_back(1); });
    AfterFirstPaint::run(&context, [&] { order.push_back(2); });
    processPendingEvents();
    EXPECT_TRUE(order.empty()) << "ran before the first paint";

    AfterFirstPaint::open();
    EXPECT_TRUE(order.empty()) << "ran inside open()";
    processPendingEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // Work handed over once the gate is open does not wait for another paint.
    AfterFirstPaint::run(&context, [&] { order.push_back(3); });
    processPendingEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(AfterFirstPaintTest, WorkWhoseContextIsGoneBeforeTheGateOpensIsDropped)
{
    auto gone = std::make_unique<QObject>();
    QObject kept;
    int goneRuns = 0;
    int keptRuns = 0;
    AfterFirstPaint::hold(farLimit);
    AfterFirstPaint::run(gone.get(), [&] { ++goneRuns; });
    AfterFirstPaint::run(&kept, [&] { ++keptRuns; });
    gone.reset();
    AfterFirstPaint::open();
    processPendingEvents();
    EXPECT_EQ(goneRuns, 0);
    EXPECT_EQ(keptRuns, 1);
}

TEST_F(AfterFirstPaintTest, AGateNobodyOpensOpensByItselfAfterItsLimit)
{
    QObject context;
    bool ran = false;
    AfterFirstPaint::hold(20ms);
    AfterFirstPaint::run(&context, [&] { ran = true; });
    EXPECT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_FALSE(AfterFirstPaint::isHeld());
}

TEST_F(AfterFirstPaintTest, AnEarlierLimitDoesNotOpenALaterHold)
{
    QObject context;
    bool ran = false;
    AfterFirstPaint::hold(10ms);
    AfterFirstPaint::open();
    AfterFirstPaint::hold(farLimit);
    AfterFirstPaint::run(&context, [&] { ran = true; });
    spinFor(60ms); // bounded: proves the first hold's limit never fires
    EXPECT_FALSE(ran);
    EXPECT_TRUE(AfterFirstPaint::isHeld());
}

// What the test programs do before each test, so that one test's hold never reaches the next.
TEST_F(AfterFirstPaintTest, AResetOpensTheGateDropsWhatWaitedAndStopsTheLimit)
{
    QObject context;
    bool dropped = false;
    bool ran = false;
    AfterFirstPaint::hold(10ms);
    AfterFirstPaint::run(&context, [&] { dropped = true; });
    AfterFirstPaint::reset();
    EXPECT_FALSE(AfterFirstPaint::isHeld());

    AfterFirstPaint::hold(farLimit);
    AfterFirstPaint::run(&context, [&] { ran = true; });
    spinFor(60ms); // bounded: proves the reset hold's limit never fires
    EXPECT_TRUE(AfterFirstPaint::isHeld());
    EXPECT_FALSE(ran);

    AfterFirstPaint::open();
    EXPECT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_FALSE(dropped);
}

} // namespace
