// The coalescing of a view's refreshes: one per turn of the event loop, however many
// changes ask for it.

#include "foundation/RefreshScheduler.h"
#include "support/PendingEvents.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the calls queued so far, and nothing they queue in turn.
void runQueuedCallsOnce()
{
    QCoreApplication::sendPostedEvents();
}

TEST(RefreshSchedulerTest, ManyRequestsInOneTurnMakeOneRefreshAndTheNextTurnAnother)
{
    QObject owner;
    int refreshes = 0;
    auto *scheduler = new RefreshScheduler(&owner, [&] { ++refreshes; });

    // Three requests before the event loop turns must share one queued call; with the single
    // request further down, four requests make a run count of 2.
    scheduler->schedule();
    scheduler->schedule();
    scheduler->schedule();
    EXPECT_EQ(refreshes, 0) << "never inside schedule()";
    EXPECT_TRUE(scheduler->isScheduled());
    processPendingEvents();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(scheduler->isScheduled());

    scheduler->schedule();
    processPendingEvents();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(scheduler->runCount(), 2);
}

TEST(RefreshSchedulerTest, AChangeTheRefreshMakesItselfAsksForTheNextTurn)
{
    QObject owner;
    int refreshes = 0;
    // Declared ahead of the object because the callback captures this variable by reference and
    // reads it only when a refresh runs, by which time it is set.
    RefreshScheduler *scheduler = nullptr;
    scheduler = new RefreshScheduler(&owner, [&] {
        // Only the first refresh asks again; without the condition each one would queue another,
        // without end.
        if (++refreshes == 1)
            scheduler->schedule();
    });

    scheduler->schedule();
    // A single pass, so that the state between the two refreshes can be seen. The request made
    // inside the callback must still be standing afterwards: clearing the mark after the callback
    // would lose it.
    runQueuedCallsOnce();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(scheduler->isScheduled());
    processPendingEvents();
    EXPECT_EQ(refreshes, 2);
}

TEST(RefreshSchedulerTest, AFlushRunsTheQueuedRefreshNowAndOnlyOnce)
{
    struct Case
    {
        const char *name;
        bool queued;
        int refreshesAfterFlush;
    };
    for (const Case &c : {Case{"a refresh queued", true, 1}, Case{"nothing queued", false, 0}}) {
        SCOPED_TRACE(c.name);
        QObject owner;
        int refreshes = 0;
        auto *scheduler = new RefreshScheduler(&owner, [&] { ++refreshes; });
        if (c.queued)
            scheduler->schedule();

        // No events are processed before the count is checked, so a count of 1 means the refresh
        // ran inside flush() itself. With nothing queued, a flush must not cause a refresh.
        scheduler->flush();
        EXPECT_EQ(refreshes, c.refreshesAfterFlush);
        EXPECT_FALSE(scheduler->isScheduled());
        processPendingEvents();
        EXPECT_EQ(refreshes, c.refreshesAfterFlush) << "the queue finds nothing left to run";
    }
}

TEST(RefreshSchedulerTest, ARefreshStillQueuedWhenItsOwnerGoesNeverRuns)
{
    // Declared before the owner, so the callback's reference stays valid when the owner goes.
    int refreshes = 0;
    auto owner = std::make_unique<QObject>();
    auto *scheduler = new RefreshScheduler(owner.get(), [&] { ++refreshes; });
    scheduler->schedule();

    // The request is already queued at this point, and the scheduler pointer is not used again.
    owner.reset();
    processPendingEvents();
    EXPECT_EQ(refreshes, 0);
}

} // namespace
