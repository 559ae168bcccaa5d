/*
 * Collects the frames that a capture thread delivers so that a test thread can inspect them, and
 * measures how loud they are. One mutex guards the list on both sides.
 */
#pragma once

#include "audio/NormalizedAudioFrame.h"
#include "support/EventLoopWaits.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

// Frames as onFrame hands them over, on the capture thread.
class FrameLog
{
public:
    // The returned function refers to this log, so the log must outlive whatever may still call
    // it.
    std::function<void(const NormalizedAudioFrame &)> callback()
    {
        return [this](const NormalizedAudioFrame &frame) {
            std::lock_guard lock(m_mutex);
            m_frames.push_back(frame);
        };
    }
    // Returns a copy, so the caller can walk the frames without the lock while capture keeps
    // adding more.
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

// The loudest sample of the frames: 0 for digital silence.
inline int loudestSample(const std::vector<NormalizedAudioFrame> &frames)
{
    int loudest = 0;
    for (const NormalizedAudioFrame &frame : frames) {
        const auto *samples = reinterpret_cast<const qint16 *>(frame.pcm16le24KhzMono.constData());
        // Samples are widened to int first: -32768 then gives 32768, which 16 bits cannot hold.
        for (qint64 i = 0; i < frame.sampleCount(); ++i)
            loudest = std::max(loudest, std::abs(int(samples[i])));
    }
    return loudest;
}
