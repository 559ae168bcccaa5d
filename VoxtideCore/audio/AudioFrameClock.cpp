/*
 * Turns converted PCM into numbered frames on one millisecond timeline. makeFrame() derives a
 * start time from the host's sample clock or from the running sample count, holds it at or after
 * the media clock, then advances number, count and media clock together. One mutex guards this
 * state across makeFrame(), the resets and the getters.
 */
#include "audio/AudioFrameClock.h"

#include <algorithm>

AudioFrameClock::AudioFrameClock()
    : m_startedAt(QDateTime::currentDateTimeUtc())
{
}

std::optional<NormalizedAudioFrame> AudioFrameClock::makeFrame(QByteArray pcm, std::optional<qint64> hostSampleTime,
                                                               double inputSampleRate)
{
    const qint64 samples = pcm.size() / NormalizedAudioFrame::bytesPerSample;
    if (samples == 0)
        return std::nullopt;
    pcm.truncate(samples * NormalizedAudioFrame::bytesPerSample);

    constexpr double rate = NormalizedAudioFrame::sampleRate;
    const std::lock_guard lock(m_mutex);

    qint64 presentationTimeMs = 0;
    if (hostSampleTime) {
        // The first stamped buffer ties its host time to the current media time; later ones are
        // measured from that pair.
        if (!m_sampleClockOrigin) {
            m_sampleClockOrigin = *hostSampleTime;
            m_sampleClockBaseMs = m_mediaClockMs;
        }
        // A host clock that ran backwards (a device reset nobody re-anchored) counts as no
        // time passed; the media clock below keeps the timeline from going back.
        const qint64 elapsed = std::max<qint64>(*hostSampleTime - *m_sampleClockOrigin, 0);
        // For example, 4800 samples after the origin at 48000 per second is 100 ms; an input rate
        // of 0 adds nothing.
        const qint64 offsetMs = inputSampleRate > 0 ? qint64(double(elapsed) / inputSampleRate * 1000.0) : 0;
        presentationTimeMs = std::max(m_mediaClockMs, m_sampleClockBaseMs + offsetMs);
    } else {
        // Taken from the total count, because adding up truncated durations would drift: six
        // frames of 100 samples last 4 ms each when cut to whole milliseconds, 24 in all, but 600
        // samples give 25.
        presentationTimeMs = std::max(m_mediaClockMs, qint64(double(m_normalizedSampleCount) / rate * 1000.0));
    }

    NormalizedAudioFrame frame{m_sequence, presentationTimeMs, std::move(pcm)};
    ++m_sequence;
    m_normalizedSampleCount += samples;
    const qint64 durationMs = qint64(double(samples) / rate * 1000.0);
    m_mediaClockMs = std::max(m_mediaClockMs, presentationTimeMs + durationMs);
    return frame;
}

void AudioFrameClock::resetClock()
{
    const std::lock_guard lock(m_mutex);
    m_sequence = 0;
    m_mediaClockMs = 0;
    // m_sampleClockBaseMs can keep its old value: makeFrame() sets it anew along with the next
    // origin.
    m_sampleClockOrigin.reset();
    m_normalizedSampleCount = 0;
    m_startedAt = QDateTime::currentDateTimeUtc();
}

void AudioFrameClock::stopClock()
{
    const std::lock_guard lock(m_mutex);
    m_mediaClockMs = 0;
    m_sampleClockOrigin.reset();
    m_normalizedSampleCount = 0;
}

void AudioFrameClock::clearSampleClockOrigin()
{
    const std::lock_guard lock(m_mutex);
    m_sampleClockOrigin.reset();
}

qint64 AudioFrameClock::sequence() const
{
    const std::lock_guard lock(m_mutex);
    return m_sequence;
}

qint64 AudioFrameClock::mediaClockMs() const
{
    const std::lock_guard lock(m_mutex);
    return m_mediaClockMs;
}

qint64 AudioFrameClock::normalizedSampleCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_normalizedSampleCount;
}

std::optional<qint64> AudioFrameClock::sampleClockOrigin() const
{
    const std::lock_guard lock(m_mutex);
    return m_sampleClockOrigin;
}

qint64 AudioFrameClock::sampleClockBaseMs() const
{
    const std::lock_guard lock(m_mutex);
    return m_sampleClockBaseMs;
}

QDateTime AudioFrameClock::startedAt() const
{
    const std::lock_guard lock(m_mutex);
    return m_startedAt;
}
