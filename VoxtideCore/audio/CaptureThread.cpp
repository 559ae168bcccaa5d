/*
 * A bounded queue with one worker thread. push() adds a buffer and wakes run(), which works on it
 * with the mutex released; m_busy marks that time, and m_idle tells the waiting methods when it
 * ends.
 */
#include "audio/CaptureThread.h"

#include "audio/AudioLog.h"

#include <utility>

// m_thread is declared last, so the members run() uses exist before it starts.
CaptureThread::CaptureThread(Work work, std::size_t capacity)
    : m_work(std::move(work))
    , m_capacity(capacity)
    , m_thread([this] { run(); })
{
}

CaptureThread::~CaptureThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void CaptureThread::push(CapturedBuffer buffer)
{
    long long dropped = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= m_capacity)
            dropped = ++m_dropped;
        else
            m_queue.push_back(std::move(buffer));
    }
    if (dropped > 0) {
        qCWarning(audioLog, "The capture thread is behind; dropped a buffer (%lld so far)", dropped);
        return;
    }
    m_wake.notify_one();
}

// Must not be called from the work function, which would wait for itself.
void CaptureThread::discardPending()
{
    std::unique_lock lock(m_mutex);
    m_queue.clear();
    m_idle.wait(lock, [this] { return !m_busy; });
}

void CaptureThread::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy && m_queue.empty(); });
}

void CaptureThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            break;
        CapturedBuffer buffer = std::move(m_queue.front());
        m_queue.pop_front();
        // Set under the same lock as the pop, or a waiter could see an empty queue and take the
        // thread for idle.
        m_busy = true;
        lock.unlock();
        m_work(std::move(buffer));
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    m_busy = false;
    m_idle.notify_all();
}
