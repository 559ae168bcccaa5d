/*
 * Converts capture buffers of varying formats into one PCM form through a resampler kept between
 * calls. normalize() checks format and size, drains the old resampler when the format changes,
 * makes a new one on demand and converts. flush() ends the signal with its tail, reset() without
 * it.
 */
#include "audio/PCMNormalizer.h"

#include "audio/AudioError.h"
#include "audio/CaptureCodecs.h"

#include <limits>

namespace {

constexpr int maximumChannelCount = 32;
constexpr int maximumSampleRate = 768000;

bool isConvertible(const PCMBufferFormat &format)
{
    return format.sampleRate > 0 && format.sampleRate <= maximumSampleRate && format.channelCount > 0
        && format.channelCount <= maximumChannelCount && PCMBufferFormat::bytesPerSample(format.sampleFormat) > 0;
}

} // namespace

qint64 PCMBuffer::frameLength() const
{
    const int frameBytes = format.bytesPerFrame();
    return frameBytes > 0 ? bytes.size() / frameBytes : 0;
}

PCMNormalizer::PCMNormalizer() = default;
PCMNormalizer::~PCMNormalizer() = default;

QByteArray PCMNormalizer::normalize(const PCMBuffer &buffer)
{
    if (!isConvertible(buffer.format))
        throw AudioError::converterUnavailable();
    const qint64 frames = buffer.frameLength();
    if (frames == 0)
        return {};
    // The buffer's byte count must fit an int: stereo float32 has 8 bytes per frame, so at most
    // 268435455 frames pass.
    if (frames > std::numeric_limits<int>::max() / buffer.format.bytesPerFrame())
        throw AudioError::bufferUnavailable();

    QByteArray output;
    // flush() also empties m_resampler, so the next block makes one for the new format, and the
    // old tail goes out ahead of the new samples.
    if (m_resampler && !(m_resamplerFormat == buffer.format))
        output = flush();
    if (!m_resampler) {
        CaptureCodecs *codecs = CaptureCodecs::load();
        if (!codecs)
            throw AudioError::converterUnavailable();
        m_resampler = codecs->makeResampler(buffer.format);
        m_resamplerFormat = buffer.format;
    }

    try {
        m_resampler->convert(reinterpret_cast<const uint8_t *>(buffer.bytes.data()), int(frames), output);
    } catch (...) {
        // A resampler that failed midway is in no known state; the next buffer starts afresh.
        m_resampler.reset();
        throw;
    }
    return output;
}

QByteArray PCMNormalizer::flush()
{
    QByteArray output;
    if (!m_resampler)
        return output;
    // Moved out first, so the resampler is gone even if the final convert() throws.
    const std::unique_ptr<PCMResampler> draining = std::move(m_resampler);
    draining->convert(nullptr, 0, output);
    return output;
}

void PCMNormalizer::reset()
{
    m_resampler.reset();
}
