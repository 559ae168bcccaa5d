#pragma once

#include "audio/NormalizedAudioFrame.h"

#include <QDateTime>

#include <mutex>
#include <optional>

// Numbers and times the normalised buffers of one capture.
//
// Frames are numbered from 0 without gaps and their presentation times never go
// backwards. Microphone buffers carry the host's sample time and are placed by it, so
// time the device lost shows as a gap; screen-audio buffers carry none and follow the
// count of samples already emitted. A buffer that normalised to no samples gets no
// frame and no number: a frame with an empty payload is one the frame codec refuses.
//
// Thread-safe: the capture thread makes frames while the main thread resets the clock
// between captures and reads the media clock.
class AudioFrameClock final
{
public:
    AudioFrameClock();
    Q_DISABLE_COPY_MOVE(AudioFrameClock)

    // The frame for one normalised buffer, or nothing when `pcm` holds no whole sample.
    // `hostSampleTime` is the host sample clock at the buffer's start, when the source
    // has one; `inputSampleRate` is that clock's rate (the rate before normalisation).
    [[nodiscard]] std::optional<NormalizedAudioFrame> makeFrame(QByteArray pcm, std::optional<qint64> hostSampleTime,
                                                                 double inputSampleRate);

    // A new capture: numbering and the media clock start again from 0.
    void resetClock();

    // A stopped capture: the media clock and the sample count go back to 0 and the host
    // clock's origin is dropped, but the sequence keeps the next number until the next
    // start resets it.
    void stopClock();

    // A restarted microphone: its host sample clock starts over, so the next stamped
    // buffer is anchored at the current media clock; numbering and the media clock go on.
    void clearSampleClockOrigin();

    [[nodiscard]] qint64 sequence() const;              // the number of the next frame
    [[nodiscard]] qint64 mediaClockMs() const;          // end of the last frame on the media timeline
    [[nodiscard]] qint64 normalizedSampleCount() const; // 24 kHz samples emitted since the reset
    [[nodiscard]] std::optional<qint64> sampleClockOrigin() const;
    [[nodiscard]] qint64 sampleClockBaseMs() const;
    [[nodiscard]] QDateTime startedAt() const;

private:
    mutable std::mutex m_mutex;
    qint64 m_sequence = 0;
    qint64 m_mediaClockMs = 0;
    std::optional<qint64> m_sampleClockOrigin;
    qint64 m_sampleClockBaseMs = 0;
    qint64 m_normalizedSampleCount = 0;
    QDateTime m_startedAt;
};
