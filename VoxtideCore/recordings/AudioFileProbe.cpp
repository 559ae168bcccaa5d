#include "recordings/AudioFileProbe.h"

#include "recordings/AudioPlayerError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// A file whose first packets all fail to decode is damaged beyond what a player skips.
constexpr int maximumPacketsBeforeAudio = 64;

QString ffmpegText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct Demuxer
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;

    Demuxer() = default;
    Q_DISABLE_COPY_MOVE(Demuxer)
    ~Demuxer()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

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

double AudioFileProbe::playableDuration(const QString &path)
{
    // Anything but a plain file (a folder, a FIFO that would block the open) is refused
    // before FFmpeg sees it.
    const QFileInfo info(path);
    if (!info.exists())
        throw AudioPlayerError(AudioPlayerError::Kind::cannotOpen, QStringLiteral("No such file"));
    if (!info.isFile())
        throw AudioPlayerError(AudioPlayerError::Kind::cannotOpen, QStringLiteral("Not a file"));

    Demuxer demuxer;
    // "file:" keeps a colon in a folder's name from being taken for a protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (const int result = avformat_open_input(&demuxer.format, url.constData(), nullptr, nullptr); result < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotOpen, ffmpegText(result));
    if (const int result = avformat_find_stream_info(demuxer.format, nullptr); result < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegText(result));

    const AVCodec *decoder = nullptr;
    const int index = av_find_best_stream(demuxer.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index == AVERROR_DECODER_NOT_FOUND)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, QStringLiteral("No decoder for its audio format"));
    if (index < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::noAudio, QString());
    const AVStream &stream = *demuxer.format->streams[index];

    demuxer.codec = avcodec_alloc_context3(decoder);
    demuxer.packet = av_packet_alloc();
    demuxer.frame = av_frame_alloc();
    if (!demuxer.codec || !demuxer.packet || !demuxer.frame)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegText(AVERROR(ENOMEM)));
    if (const int result = avcodec_parameters_to_context(demuxer.codec, stream.codecpar); result < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegText(result));
    if (const int result = avcodec_open2(demuxer.codec, decoder, nullptr); result < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegText(result));

    const std::optional<double> declared = declaredDuration(*demuxer.format, stream);
    PacketSpan span;
    bool decoded = false;
    int lastError = AVERROR_EOF;
    int packets = 0;
    // Decodes until the first audio comes out; without a declared length, reads on to
    // the last packet to count it.
    while (!decoded || !declared) {
        if (!decoded && packets >= maximumPacketsBeforeAudio)
            break;
        const int read = av_read_frame(demuxer.format, demuxer.packet);
        if (read < 0) {
            if (read != AVERROR_EOF)
                lastError = read;
            break;
        }
        if (demuxer.packet->stream_index == index) {
            span.add(*demuxer.packet);
            if (!decoded) {
                ++packets;
                if (const int sent = avcodec_send_packet(demuxer.codec, demuxer.packet); sent < 0)
                    lastError = sent;
                else if (const int received = avcodec_receive_frame(demuxer.codec, demuxer.frame); received >= 0)
                    decoded = true;
                else if (received != AVERROR(EAGAIN))
                    lastError = received;
            }
        }
        av_packet_unref(demuxer.packet);
    }
    if (!decoded) {
        // A decoder that holds audio back gives it up at the end of the data.
        avcodec_send_packet(demuxer.codec, nullptr);
        decoded = avcodec_receive_frame(demuxer.codec, demuxer.frame) >= 0;
    }
    if (!decoded) {
        if (packets == 0)
            throw AudioPlayerError(AudioPlayerError::Kind::noAudio, QString());
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode,
                               lastError == AVERROR_EOF ? QString() : ffmpegText(lastError));
    }
    return declared.value_or(span.seconds(stream));
}
