#include "foundation/ThreadHop.h"

#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QCoro::Task<void> awaitBlockedWork(QObject *context, QSemaphore *release, std::atomic<bool> *resumed)
{
    co_await ThreadHop::Call<void>(context, [release] { release->acquire(); });
    resumed->store(true);
}

// A thread whose coroutine awaits work on another thread may end before the work does
// (the note sync's thread ends with the model while a store call still runs): the work's
// end must not resume anything on the thread that is gone.
TEST(ThreadHop, WorkThatOutlivesTheAwaitingThreadResumesNothing)
{
    QThread worker;
    auto *context = new QObject;
    context->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, context, &QObject::deleteLater);
    worker.start();

    QThread caller;
    auto *callerContext = new QObject;
    callerContext->moveToThread(&caller);
    QObject::connect(&caller, &QThread::finished, callerContext, &QObject::deleteLater);
    caller.start();

    QSemaphore release;
    std::atomic<bool> resumed{false};
    QMetaObject::invokeMethod(
        callerContext, [&] { (void)awaitBlockedWork(context, &release, &resumed); }, Qt::BlockingQueuedConnection);
    caller.quit();
    ASSERT_TRUE(caller.wait(10'000));

    release.release();
    // The work has ended and handed its resumption over once this call returns.
    QMetaObject::invokeMethod(context, [] {}, Qt::BlockingQueuedConnection);
    worker.quit();
    ASSERT_TRUE(worker.wait(10'000));
    EXPECT_FALSE(resumed.load());
}

} // namespace
