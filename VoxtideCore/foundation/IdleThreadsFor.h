#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstddef>

// Runs `work(i)` for every i below `count`, spread over the global pool's idle threads:
// the calling thread works too, and a helper starts only where a thread is free, so a busy
// pool never holds the caller up (nor does a caller that is itself on the pool). One
// helper is asked for every `perHelper` items. `work` must be safe to run on several
// threads at once for different i; it returns before this does.
template <typename Work>
void forEachOnIdleThreads(std::size_t count, std::size_t perHelper, const Work &work)
{
    std::atomic<std::size_t> next{0};
    const auto drain = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    const int wanted = int(std::min<std::size_t>(std::size_t(pool->maxThreadCount()), count / std::max<std::size_t>(perHelper, 1)));
    QSemaphore finished;
    int started = 0;
    for (int helper = 0; helper < wanted; ++helper) {
        if (!pool->tryStart([&] {
                drain();
                finished.release();
            }))
            break;
        ++started;
    }
    drain();
    finished.acquire(started);
}
