#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace RunOnPoolDetail {

// What the pool's thread hands back. The result is moved out by the awaiting thread, never
// copied: a large list copied (and freed) there would cost what the pool was to spare it.
template <class Work, class Result>
struct Exchange
{
    std::optional<Work> work;
    std::optional<Result> result;
    std::exception_ptr failure;
    QPromise<void> done;
};

template <class Work>
struct Exchange<Work, void>
{
    std::optional<Work> work;
    std::exception_ptr failure;
    QPromise<void> done;
};

} // namespace RunOnPoolDetail

// Runs `work` on a thread of the global pool; the awaiting coroutine resumes on its own
// thread with the result, or with the exception `work` threw. For work the main thread
// must not spend its frames on: decoding a large answer, merging a large list. The work
// object itself is destroyed on the pool's thread. The pool is waited for when the
// application object goes, so the work never outlives the process's statics.
template <class Work>
QCoro::Task<std::invoke_result_t<Work &>> runOnPool(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    // Shared: the pool's task must be copyable, and the work may hold move-only state.
    auto exchange = std::make_shared<RunOnPoolDetail::Exchange<Work, Result>>();
    exchange->work.emplace(std::move(work));
    QFuture<void> done = exchange->done.future();
    exchange->done.start();
    QThreadPool::globalInstance()->start([exchange] {
        try {
            if constexpr (std::is_void_v<Result>)
                (*exchange->work)();
            else
                exchange->result.emplace((*exchange->work)());
        } catch (...) {
            exchange->failure = std::current_exception();
        }
        exchange->work.reset();
        exchange->done.finish();
    });
    co_await done;
    if (exchange->failure)
        std::rethrow_exception(exchange->failure);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*exchange->result);
}

// Frees `value` on a pool thread: taking a large list of records apart stays off the
// calling thread. Its elements must be safe to destroy on another thread (Qt's implicitly
// shared values are).
template <class Value>
void releaseOnPool(Value value)
{
    auto held = std::make_shared<std::optional<Value>>(std::move(value));
    QThreadPool::globalInstance()->start([held] { held->reset(); });
}
