#include "recordings/AudioFileDecoder.h"

#include "audio/AudioLog.h"
#include "audio/FFmpegLog.h"
#include "recordings/AudioPlayerError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// AAC frames overlap: the first frame a decoder puts out after a seek lacks the half it
// shares with the frame before. Starting this far ahead of the target keeps that frame
// out of what is played.
constexpr int prerollDivisor = 10; // 100 ms

} // namespace

AudioFileDecoder::AudioFileDecoder(const QString &path)
{
    // Anything but a plain file (a folder, a FIFO that would block the open) is refused
    // before FFmpeg sees it.
    const QFileInfo info(path);
    if (!info.exists())
        throw AudioPlayerError(AudioPlayerError::Kind::cannotOpen, QStringLiteral("No such file"));
    if (!info.isFile())
        throw AudioPlayerError(AudioPlayerError::Kind::cannotOpen, QStringLiteral("Not a file"));

    // What FFmpeg says about a damaged file belongs in the log, not on stderr.
    routeFFmpegLogToAudioLog();

    // "file:" keeps a colon in a folder's name from being taken for a protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    AVFormatContext *opened = nullptr;
    if (const int result = avformat_open_input(&opened, url.constData(), nullptr, nullptr); result < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotOpen, ffmpegErrorText(result));
    m_format.reset(opened);
    if (const int result = avformat_find_stream_info(m_format.get(), nullptr); result < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegErrorText(result));

    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index == AVERROR_DECODER_NOT_FOUND)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, QStringLiteral("No decoder for its audio format"));
    if (index < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::noAudio, QString());
    m_stream = m_format->streams[index];
    // Only the audio track is read; the demuxer skips the others.
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (int(i) != index)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    }

    m_codec.reset(avcodec_alloc_context3(codec));
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    m_trimmed.reset(av_frame_alloc());
    if (!m_codec || !m_packet || !m_frame || !m_trimmed)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegErrorText(AVERROR(ENOMEM)));
    if (const int result = avcodec_parameters_to_context(m_codec.get(), m_stream->codecpar); result < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegErrorText(result));
    // With the packets' time base the decoder cuts the encoder's priming and padding.
    m_codec->pkt_timebase = m_stream->time_base;
    if (const int result = avcodec_open2(m_codec.get(), codec, nullptr); result < 0)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegErrorText(result));
    if (m_codec->sample_rate <= 0 || m_codec->ch_layout.nb_channels <= 0)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, QStringLiteral("No sample rate or channels"));
}

AudioFileDecoder::~AudioFileDecoder() = default;

int AudioFileDecoder::sampleRate() const
{
    return m_codec->sample_rate;
}

int AudioFileDecoder::channelCount() const
{
    return m_codec->ch_layout.nb_channels;
}

bool AudioFileDecoder::readPacket(AVPacket &packet)
{
    for (;;) {
        const int result = av_read_frame(m_format.get(), &packet);
        if (result < 0) {
            if (result != AVERROR_EOF)
                m_lastReadError = result;
            return false;
        }
        if (packet.stream_index == m_stream->index)
            return true;
        av_packet_unref(&packet);
    }
}

bool AudioFileDecoder::receiveFrame()
{
    for (;;) {
        const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (received >= 0)
            return true;
        if (received == AVERROR_EOF || m_flushed)
            return false;
        // EAGAIN, or a frame that did not decode: the next packet goes in.
        if (readPacket(*m_packet)) {
            // A packet the decoder refuses is skipped; the audio goes on after it.
            (void)avcodec_send_packet(m_codec.get(), m_packet.get());
            av_packet_unref(m_packet.get());
        } else {
            // A decoder that holds audio back gives it up at the end of the data.
            (void)avcodec_send_packet(m_codec.get(), nullptr);
            m_flushed = true;
        }
    }
}

std::optional<qint64> AudioFileDecoder::firstSampleOf(const AVFrame &frame) const
{
    const int64_t pts = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return std::nullopt;
    const int64_t start = m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0;
    return av_rescale_q(pts - start, m_stream->time_base, AVRational{1, sampleRate()});
}

AVFrame *AudioFileDecoder::nextFrame()
{
    const qint64 end = m_endSample.value_or(std::numeric_limits<qint64>::max());
    while (!m_pastEnd && receiveFrame()) {
        if (m_frame->nb_samples <= 0 || m_frame->sample_rate <= 0)
            continue;
        const qint64 first = firstSampleOf(*m_frame).value_or(m_nextSample);
        // In samples at the track's rate, whatever the frame's own rate.
        const qint64 length = av_rescale(m_frame->nb_samples, sampleRate(), m_frame->sample_rate);
        m_nextSample = first + length;
        if (first >= end) {
            m_pastEnd = true;
            break;
        }
        if (first + length <= m_discardBefore)
            continue;

        AVFrame *result = m_frame.get();
        qint64 resultFirst = first;
        if (first < m_discardBefore) {
            // The frame holding the target: only its samples from the target on.
            const int skip = int(av_rescale(m_discardBefore - first, m_frame->sample_rate, sampleRate()));
            const int kept = m_frame->nb_samples - skip;
            if (kept <= 0)
                continue;
            av_frame_unref(m_trimmed.get());
            m_trimmed->format = m_frame->format;
            m_trimmed->sample_rate = m_frame->sample_rate;
            m_trimmed->nb_samples = kept;
            if (av_channel_layout_copy(&m_trimmed->ch_layout, &m_frame->ch_layout) < 0
                || av_frame_get_buffer(m_trimmed.get(), 0) < 0) {
                continue; // out of memory: this frame is lost, playing goes on
            }
            av_samples_copy(m_trimmed->extended_data, m_frame->extended_data, 0, skip, kept,
                            m_frame->ch_layout.nb_channels, AVSampleFormat(m_frame->format));
            result = m_trimmed.get();
            resultFirst = m_discardBefore;
        }
        if (resultFirst + av_rescale(result->nb_samples, sampleRate(), result->sample_rate) > end)
            result->nb_samples = int(av_rescale(end - resultFirst, result->sample_rate, sampleRate()));
        if (result->nb_samples <= 0)
            continue;
        result->pts = resultFirst;
        return result;
    }
    return nullptr;
}

void AudioFileDecoder::seek(qint64 sample)
{
    sample = std::max<qint64>(sample, 0);
    // Before the start too: the frames of the encoder's priming hold the first half of
    // the first frame of the media.
    const qint64 from = sample - sampleRate() / prerollDivisor;
    const int64_t start = m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0;
    const int64_t timestamp = start + av_rescale_q(from, AVRational{1, sampleRate()}, m_stream->time_base);
    // The last packet at or before the time; when the file cannot seek there, its
    // start, from where decoding discards its way to the target.
    if (avformat_seek_file(m_format.get(), m_stream->index, INT64_MIN, timestamp, timestamp, 0) < 0
        && avformat_seek_file(m_format.get(), m_stream->index, INT64_MIN, start, start, 0) < 0) {
        (void)avformat_seek_file(m_format.get(), -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
    }
    avcodec_flush_buffers(m_codec.get());
    m_flushed = false;
    m_pastEnd = false;
    m_lastReadError = 0;
    m_discardBefore = sample;
    m_nextSample = from;
}

void AudioFileDecoder::setDuration(double seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
        m_endSample = std::llround(seconds * sampleRate());
    else
        m_endSample.reset();
}
