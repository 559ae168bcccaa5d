#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

// What an awaited task gave: its value, or what it threw. For the callers that look at a
// failure after checking that they still exist, instead of inside a catch block.
template <class T>
struct Attempted
{
    std::optional<T> value;
    std::exception_ptr failure;
};

template <class T>
[[nodiscard]] QCoro::Task<Attempted<T>> attempt(QCoro::Task<T> task)
{
    Attempted<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}
