/*
 * Converts interleaved PCM of one input format to signed 16-bit samples in PCMNormalizer's target
 * format through libswresample. Construction configures the conversion context, measures the
 * filter's delay on a second, throwaway context and feeds that much silence into the real one
 * before any audio. Each convert call then appends its result to the caller's buffer. The context
 * carries filter history from call to call, so the blocks of one stream must go through the same
 * object in order.
 */
#include "audio/FFmpegResampler.h"

#include "audio/AudioError.h"
#include "audio/NormalizedAudioFrame.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Packed variants: the channels are interleaved in one plane, which is why the conversions below
// pass a single data pointer.
AVSampleFormat avSampleFormat(PCMSampleFormat format)
{
    switch (format) {
    case PCMSampleFormat::int16:
        return AV_SAMPLE_FMT_S16;
    case PCMSampleFormat::int32:
        return AV_SAMPLE_FMT_S32;
    case PCMSampleFormat::float32:
        return AV_SAMPLE_FMT_FLT;
    }
    return AV_SAMPLE_FMT_NONE;
}

struct SwrContextDeleter
{
    void operator()(SwrContext *context) const { swr_free(&context); }
};
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;

// Throws converterUnavailable when libswresample refuses the pair of formats.
SwrContextPtr makeContext(const PCMBufferFormat &input)
{
    AVChannelLayout inputLayout{};
    av_channel_layout_default(&inputLayout, input.channelCount);
    AVChannelLayout outputLayout{};
    av_channel_layout_default(&outputLayout, PCMNormalizer::targetFormat.channelCount);

    SwrContext *raw = nullptr;
    const int allocated = swr_alloc_set_opts2(&raw, &outputLayout, AV_SAMPLE_FMT_S16,
                                              PCMNormalizer::targetFormat.sampleRate, &inputLayout,
                                              avSampleFormat(input.sampleFormat), input.sampleRate, 0, nullptr);
    // The context holds its own copies of the layouts, so these can go before the result is
    // checked.
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&outputLayout);
    // Owned before the check, so a context that allocates but fails to initialise is freed by the
    // throw.
    SwrContextPtr context(raw);
    if (allocated < 0 || !context || swr_init(context.get()) < 0)
        throw AudioError::converterUnavailable();
    return context;
}

// Samples that the resampler holds back for its filter, in input samples. Measured
// on a scratch context rather than derived from the filter's parameters, which
// belong to the library.
int filterDelay(const PCMBufferFormat &input)
{
    if (input.sampleRate == PCMNormalizer::targetFormat.sampleRate)
        return 0;
    SwrContextPtr probe = makeContext(input);
    constexpr int probeFrames = 4096;
    const std::vector<uint8_t> silence(size_t(probeFrames) * size_t(input.bytesPerFrame()), 0);
    std::vector<int16_t> sink(size_t(swr_get_out_samples(probe.get(), probeFrames)) + 16);
    const uint8_t *in = silence.data();
    auto *out = reinterpret_cast<uint8_t *>(sink.data());
    if (swr_convert(probe.get(), &out, int(sink.size()), &in, probeFrames) < 0)
        throw AudioError::converterUnavailable();
    // The delay comes back in target-rate samples and is scaled to the input rate: 10 samples with
    // an input at three times the target rate become 30.
    const int64_t delayAtTarget = swr_get_delay(probe.get(), PCMNormalizer::targetFormat.sampleRate);
    return int(std::llround(double(delayAtTarget) * input.sampleRate / PCMNormalizer::targetFormat.sampleRate));
}

} // namespace

class FFmpegPCMResampler final : public PCMResampler
{
public:
    explicit FFmpegPCMResampler(const PCMBufferFormat &input)
        : m_context(makeContext(input))
    {
        // Without this lead-in the first blocks would come out short by what the filter keeps
        // back.
        if (const int delay = filterDelay(input); delay > 0 && swr_inject_silence(m_context.get(), delay) < 0)
            throw AudioError::converterUnavailable();
    }

    void convert(const uint8_t *input, int frames, QByteArray &output) override
    {
        // An upper bound that includes samples still buffered from earlier calls; the array is
        // trimmed to the real count afterwards.
        const int capacity = swr_get_out_samples(m_context.get(), frames);
        if (capacity < 0)
            throw AudioError::converterUnavailable();
        const qsizetype start = output.size();
        const qsizetype wanted = start + qsizetype(capacity) * NormalizedAudioFrame::bytesPerSample;
        if (wanted > std::numeric_limits<int>::max())
            throw AudioError::bufferUnavailable();
        output.resize(wanted);
        auto *out = reinterpret_cast<uint8_t *>(output.data() + start);
        // A null input with zero frames drains what the resampler still holds.
        const int produced = swr_convert(m_context.get(), &out, capacity, input ? &input : nullptr, frames);
        if (produced < 0) {
            // Drops the unwritten tail, so the caller's earlier samples stay as they were.
            output.resize(start);
            throw AudioError::converterUnavailable();
        }
        output.resize(start + qsizetype(produced) * NormalizedAudioFrame::bytesPerSample);
    }

private:
    SwrContextPtr m_context;
};

std::unique_ptr<PCMResampler> makeFFmpegResampler(const PCMBufferFormat &input)
{
    return std::make_unique<FFmpegPCMResampler>(input);
}
