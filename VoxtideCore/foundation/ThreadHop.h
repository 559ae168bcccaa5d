#pragma once

#include <QMetaObject>
#include <QObject>

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

// Awaiting work that runs on another object's thread.
//
// `co_await ThreadHop::Call<R>(target, work)` hands `work` to the thread of `target`
// (which must run an event loop), and resumes the awaiting coroutine on its own thread
// with the result, or rethrows there what `work` threw. Two queued calls and nothing
// else: no future, no watcher, and the result is moved, not copied.
namespace ThreadHop {

// Where the coroutines of one thread are resumed: an object of that thread, made on first
// use and deleted when the thread ends. Work on another thread may still finish after
// that (a thread that ended while its coroutine awaited a store call): its resumption is
// then dropped, because nothing can run on a thread that is gone, instead of being posted
// to a deleted object.
class ThreadResumer final
{
public:
    // Any thread.
    void resume(std::coroutine_handle<> awaiting);
    // The owning thread, as it ends.
    void retire();

    explicit ThreadResumer(QObject *object)
        : m_object(object)
    {
    }

private:
    std::mutex m_mutex;
    QObject *m_object; // lives on its thread; null once the thread has ended
};
using Resumer = std::shared_ptr<ThreadResumer>;

[[nodiscard]] Resumer resumerForCurrentThread();

template <typename R>
struct Outcome
{
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
    std::exception_ptr error;
};

// Resumes `awaiting` on the thread of `resumer`, unless that thread has ended.
inline void resumeOn(const Resumer &resumer, std::coroutine_handle<> awaiting)
{
    resumer->resume(awaiting);
}

template <typename R>
R take(Outcome<R> &outcome)
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>)
        return std::move(*outcome.value);
}

// Runs `work` to its end, keeping its result or what it threw in `outcome`.
template <typename R, typename Work>
void runInto(Outcome<R> &outcome, Work &work)
{
    try {
        if constexpr (std::is_void_v<R>) {
            work();
            outcome.value = true;
        } else {
            outcome.value.emplace(work());
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

// What both kinds of hand-over hold: the target, the work and the shared outcome.
template <typename R, typename Work>
class Hop
{
public:
    Hop(QObject *target, Work work)
        : m_target(target)
        , m_work(std::move(work))
        , m_outcome(std::make_shared<Outcome<R>>())
    {
    }

    bool await_ready() const noexcept { return false; }
    R await_resume() { return take(*m_outcome); }

protected:
    QObject *m_target;
    Work m_work;
    std::shared_ptr<Outcome<R>> m_outcome;
};

// Plain work: a callable returning R, run to its end on the target's thread.
template <typename R>
class Call final : public Hop<R, std::function<R()>>
{
public:
    using Hop<R, std::function<R()>>::Hop;

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        Resumer resumer = resumerForCurrentThread();
        QMetaObject::invokeMethod(
            this->m_target,
            [work = std::move(this->m_work), outcome = this->m_outcome, resumer, awaiting]() mutable {
                runInto(*outcome, work);
                resumeOn(resumer, awaiting);
            },
            Qt::QueuedConnection);
    }
};

// Coroutine work: a callable returning QCoro::Task<R>, started on the target's thread
// and awaited there to its end, however often it suspends in between.
template <typename R>
class CoroutineCall final : public Hop<R, std::function<QCoro::Task<R>()>>
{
public:
    using Hop<R, std::function<QCoro::Task<R>()>>::Hop;

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        Resumer resumer = resumerForCurrentThread();
        QMetaObject::invokeMethod(
            this->m_target,
            [work = std::move(this->m_work), outcome = this->m_outcome, resumer, awaiting]() mutable {
                // Runs on by itself; the outcome and the resumption carry its end back.
                QCoro::Task<void> started = runThenResume(std::move(work), outcome, resumer, awaiting);
                Q_UNUSED(started);
            },
            Qt::QueuedConnection);
    }

private:
    static QCoro::Task<void> runThenResume(std::function<QCoro::Task<R>()> work, std::shared_ptr<Outcome<R>> outcome,
                                           Resumer resumer, std::coroutine_handle<> awaiting)
    {
        try {
            QCoro::Task<R> task = work();
            if constexpr (std::is_void_v<R>) {
                co_await task;
                outcome->value = true;
            } else {
                outcome->value.emplace(co_await task);
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        resumeOn(resumer, awaiting);
    }
};

} // namespace ThreadHop
