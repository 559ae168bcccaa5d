#pragma once

#include "audio/CapturedBuffer.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The capture thread: runs the frame pipeline for every buffer the sound server's
// thread hands over, one at a time, in order. Handing over only queues a copy, so the
// sound server's thread never waits for normalisation, the recording or onFrame.
class CaptureThread final
{
public:
    using Work = std::function<void(CapturedBuffer)>;

    // Buffers waiting beyond `capacity` (100 ms each) are dropped with a log line rather
    // than let a stalled consumer eat memory.
    explicit CaptureThread(Work work, std::size_t capacity = 100);
    ~CaptureThread();
    CaptureThread(const CaptureThread &) = delete;
    CaptureThread &operator=(const CaptureThread &) = delete;

    // Any thread; returns at once.
    void push(CapturedBuffer buffer);
    // Drops what waits and returns once the buffer in hand is through the pipeline:
    // afterwards nothing of an earlier capture is still on its way.
    void discardPending();
    // Returns once every buffer handed over so far is through the pipeline.
    void waitUntilIdle();

private:
    void run();

    Work m_work;
    std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<CapturedBuffer> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    long long m_dropped = 0;
    std::thread m_thread;
};
