#pragma once

#include "audio/NormalizedAudioFrame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

// Frames as onFrame hands them over, on the capture thread.
class FrameLog
{
public:
    std::function<void(const NormalizedAudioFrame &)> callback()
    {
        return [this](const NormalizedAudioFrame &frame) {
            std::lock_guard lock(m_mutex);
            m_frames.push_back(frame);
        };
    }
    [[nodiscard]] std::vector<NormalizedAudioFrame> frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    [[nodiscard]] std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames.size();
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_frames.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<NormalizedAudioFrame> m_frames;
};

// Runs the event loop until `done` holds or the timeout passes; says which.
inline bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for a while, for things that must not happen.
inline void spinFor(std::chrono::milliseconds duration)
{
    waitUntil([] { return false; }, duration);
}
