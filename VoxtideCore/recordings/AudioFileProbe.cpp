#include "recordings/AudioFileProbe.h"

#include "recordings/AudioFileDecoder.h"
#include "recordings/AudioPlayerError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <optional>

namespace {

// A file whose first packets all fail to decode is damaged beyond what a player skips.
constexpr int maximumPacketsBeforeAudio = 64;

// Where the packets of one track end, for files that do not say how long they are.
class PacketSpan
{
public:
    void add(const AVPacket &packet)
    {
        if (packet.pts == AV_NOPTS_VALUE)
            return;
        m_first = std::min(m_first.value_or(packet.pts), packet.pts);
        m_end = std::max(m_end.value_or(packet.pts), packet.pts + std::max<int64_t>(packet.duration, 0));
    }
    [[nodiscard]] double seconds(const AVStream &stream) const
    {
        if (!m_first || !m_end)
            return 0;
        const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : *m_first;
        return std::max<double>(0, double(*m_end - start) * av_q2d(stream.time_base));
    }

private:
    std::optional<int64_t> m_first;
    std::optional<int64_t> m_end;
};

[[nodiscard]] std::optional<double> declaredDuration(const AVFormatContext &format, const AVStream &stream)
{
    // A length guessed from the bit rate can be far off; counting is exact.
    if (format.duration != AV_NOPTS_VALUE && format.duration > 0
        && format.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        return double(format.duration) / AV_TIME_BASE;
    }
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return double(stream.duration) * av_q2d(stream.time_base);
    return std::nullopt;
}

} // namespace

double AudioFileProbe::playableDuration(AudioFileDecoder &decoder)
{
    const AVStream &stream = decoder.stream();
    AVCodecContext &codec = decoder.codec();
    const FFmpegPointer<AVPacket> packet(av_packet_alloc());
    const FFmpegPointer<AVFrame> frame(av_frame_alloc());
    if (!packet || !frame)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegErrorText(AVERROR(ENOMEM)));

    const std::optional<double> declared = declaredDuration(decoder.format(), stream);
    PacketSpan span;
    bool decoded = false;
    int lastError = AVERROR_EOF;
    int packets = 0;
    // Decodes until the first audio comes out; without a declared length, reads on to
    // the last packet to count it.
    while (!decoded || !declared) {
        if (!decoded && packets >= maximumPacketsBeforeAudio)
            break;
        if (!decoder.readPacket(*packet)) {
            if (decoder.lastReadError() != 0)
                lastError = decoder.lastReadError();
            break;
        }
        span.add(*packet);
        if (!decoded) {
            ++packets;
            if (const int sent = avcodec_send_packet(&codec, packet.get()); sent < 0)
                lastError = sent;
            else if (const int received = avcodec_receive_frame(&codec, frame.get()); received >= 0)
                decoded = true;
            else if (received != AVERROR(EAGAIN))
                lastError = received;
        }
        av_packet_unref(packet.get());
    }
    if (!decoded) {
        // A decoder that holds audio back gives it up at the end of the data.
        avcodec_send_packet(&codec, nullptr);
        decoded = avcodec_receive_frame(&codec, frame.get()) >= 0;
    }
    if (!decoded) {
        if (packets == 0)
            throw AudioPlayerError(AudioPlayerError::Kind::noAudio, QString());
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode,
                               lastError == AVERROR_EOF ? QString() : ffmpegErrorText(lastError));
    }
    return declared.value_or(span.seconds(stream));
}
