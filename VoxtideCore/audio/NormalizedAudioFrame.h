#pragma once

#include <QByteArray>
#include <QtGlobal>

// One captured frame in the canonical form that both the recording file and the live
// session take: 16-bit signed little-endian samples, 24000 Hz, one channel.
struct NormalizedAudioFrame
{
    static constexpr int sampleRate = 24000;
    static constexpr int bytesPerSample = 2;

    qint64 sequence = 0;           // 0 for the first frame after a clock reset, then +1 per frame
    qint64 presentationTimeMs = 0; // start on the capture's media timeline; never decreases
    QByteArray pcm16le24KhzMono;   // never empty: a buffer that yields no samples gets no frame

    [[nodiscard]] qint64 sampleCount() const { return pcm16le24KhzMono.size() / bytesPerSample; }

    friend bool operator==(const NormalizedAudioFrame &, const NormalizedAudioFrame &) = default;
};
