#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>

// Waits until `condition` holds, checking every `interval`; false when `timeout` passed
// first (a negative timeout never passes). Used instead of awaiting a signal where the
// signal may fire several times in a row: a queued wake-up left behind by a repeated
// signal must never reach a wait that is already over.
//
// The condition must be safe to call after its owner is gone (hold a QPointer). Pass
// it as a named std::function: g++ 12 destroys a lambda that is converted to a
// coroutine's parameter inside a co_await expression twice when the coroutine
// finishes without suspending.
[[nodiscard]] QCoro::Task<bool> pollUntil(std::function<bool()> condition, std::chrono::milliseconds timeout,
                                          std::chrono::milliseconds interval = std::chrono::milliseconds(5));
