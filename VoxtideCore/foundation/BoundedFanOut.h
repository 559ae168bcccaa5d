#pragma once

#include <QCoroTask>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace BoundedFanOutDetail {

template <class T>
struct Shared
{
    std::function<QCoro::Task<T>(std::size_t)> fetch;
    std::vector<std::optional<T>> results;
    std::size_t next = 0;
};

// Takes the next index until none is left; one request of its own at a time.
template <class T>
QCoro::Task<void> drain(std::shared_ptr<Shared<T>> shared)
{
    while (shared->next < shared->results.size()) {
        const std::size_t index = shared->next++;
        try {
            QCoro::Task<T> fetching = shared->fetch(index);
            shared->results[index] = co_await std::move(fetching);
        } catch (...) {
            // A failed item stays none; the others go on.
        }
    }
}

} // namespace BoundedFanOutDetail

// Runs fetch(0) … fetch(count - 1) with at most `limit` of them waiting at once (a limit of
// 0 counts as 1), started in index order; returns each one's result at its index, none for
// one that threw. For asking a server about many items without flooding it: every item
// still gets its own request, and a slow one holds up only its own worker.
//
// Runs on the calling thread's event loop; `fetch` is called there.
template <class T>
[[nodiscard]] QCoro::Task<std::vector<std::optional<T>>>
boundedFanOut(std::size_t count, std::size_t limit, std::function<QCoro::Task<T>(std::size_t)> fetch)
{
    auto shared = std::make_shared<BoundedFanOutDetail::Shared<T>>();
    shared->fetch = std::move(fetch);
    shared->results.resize(count);
    // The workers start at once (the tasks are eager) and run side by side.
    std::vector<QCoro::Task<void>> workers;
    const std::size_t workerCount = std::min(count, std::max<std::size_t>(limit, 1));
    workers.reserve(workerCount);
    for (std::size_t i = 0; i < workerCount; ++i)
        workers.push_back(BoundedFanOutDetail::drain(shared));
    for (QCoro::Task<void> &worker : workers)
        co_await worker;
    co_return std::move(shared->results);
}
