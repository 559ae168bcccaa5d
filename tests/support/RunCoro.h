/*
 * Lets synchronous test code wait for a QCoro task and take its value or exception. runCoro wraps
 * the task in a capturing coroutine, which stores the outcome in runCoro's locals, sets `done` and
 * quits the loop. A single-shot timer quits the same loop when time runs out, so the flags tell
 * afterwards which of the two came.
 */
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Runs a coroutine to completion on a local event loop, with a watchdog, so that
// a hung coroutine fails the test instead of hanging CI. Exceptions thrown by the
// coroutine are rethrown here.
class CoroutineTimeout : public std::runtime_error
{
public:
    CoroutineTimeout()
        : std::runtime_error("coroutine did not finish in time")
    {
    }
};

namespace detail {

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, bool &done,
                          QEventLoop &loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

// A separate wrapper, because std::optional<void> does not exist: here `done` alone marks success.
inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

template <typename T>
T runCoro(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    watchdog.start(timeout);

    if constexpr (std::is_void_v<T>) {
        auto runner = detail::captureVoid(std::move(task), error, done, loop);
        // A task that never suspends has finished by now. Its quit() came before exec() and had no
        // effect, so entering the loop would wait for the watchdog.
        if (!done)
            loop.exec();
        if (timedOut && !done)
            throw CoroutineTimeout();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto runner = detail::capture(std::move(task), result, error, done, loop);
        if (!done)
            loop.exec();
        // A task that finished as the watchdog fired still counts as finished.
        if (timedOut && !done)
            throw CoroutineTimeout();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}
