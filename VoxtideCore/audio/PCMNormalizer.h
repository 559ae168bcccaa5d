#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

class PCMResampler;

// Sample encodings a capture stream may deliver; all interleaved, little-endian.
enum class PCMSampleFormat {
    int16,
    int32,
    float32, // nominal range -1...1; louder samples clip
};

struct PCMBufferFormat
{
    PCMSampleFormat sampleFormat = PCMSampleFormat::float32;
    int sampleRate = 0;
    int channelCount = 0;

    [[nodiscard]] int bytesPerFrame() const { return bytesPerSample(sampleFormat) * qMax(channelCount, 0); }
    [[nodiscard]] static constexpr int bytesPerSample(PCMSampleFormat format)
    {
        switch (format) {
        case PCMSampleFormat::int16:
            return 2;
        case PCMSampleFormat::int32:
        case PCMSampleFormat::float32:
            return 4;
        }
        return 0;
    }

    friend bool operator==(const PCMBufferFormat &, const PCMBufferFormat &) = default;
};

// One buffer as a capture stream hands it over. The bytes are borrowed, not owned:
// they need to stay valid only for the call that receives the buffer.
struct PCMBuffer
{
    PCMBufferFormat format;
    QByteArrayView bytes; // whole frames; a trailing partial frame is ignored

    [[nodiscard]] qint64 frameLength() const;
};

// Turns whatever a capture stream delivers into 16-bit signed little-endian PCM at
// 24000 Hz, one channel.
//
// One normaliser serves one capture at a time and keeps its resampler from buffer to
// buffer, so that the filter sees a continuous signal and buffer edges leave no clicks
// and no lost or repeated samples. The resampler is primed with its own delay in
// silence, so each buffer yields the samples that its length stands for (100 ms in,
// 100 ms out) rather than lagging by the filter's length. When the input format
// changes, the old resampler's tail is emitted before the new one starts.
//
// Not thread-safe: one capture thread at a time; reset() between captures, while no
// buffers flow.
class PCMNormalizer final
{
public:
    static constexpr PCMBufferFormat targetFormat{PCMSampleFormat::int16, 24000, 1};

    PCMNormalizer();
    ~PCMNormalizer();
    Q_DISABLE_COPY_MOVE(PCMNormalizer)

    // The samples of one buffer, possibly none (an empty buffer, or one so short that
    // the resampler keeps it all for its filter). Throws AudioError: converterUnavailable
    // for a format that cannot be converted or without the capture module,
    // bufferUnavailable when no output could be made.
    [[nodiscard]] QByteArray normalize(const PCMBuffer &buffer);

    // The samples still held in the resampler's filter, at the end of a capture. The
    // next buffer starts a fresh resampler.
    [[nodiscard]] QByteArray flush();

    // Forgets the current resampler without emitting its tail: the next buffer starts
    // a new capture.
    void reset();

private:
    // Made by the capture module on the first buffer of each input format.
    std::unique_ptr<PCMResampler> m_resampler;
    PCMBufferFormat m_resamplerFormat;
};
