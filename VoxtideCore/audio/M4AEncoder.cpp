#include "audio/M4AEncoder.h"

#include "audio/AudioError.h"
#include "audio/AudioLog.h"
#include "audio/FFmpegLog.h"
#include "audio/RecordingWriteError.h"
#include "foundation/PrivateFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

constexpr int ioBufferSize = 64 * 1024;

[[noreturn]] void throwFFmpeg(const char *step, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    throw RecordingWriteError(QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(text)));
}

[[noreturn]] void throwSystem(const char *step, const QString &path, int error)
{
    throw RecordingWriteError(
        QStringLiteral("%1 %2: %3").arg(QLatin1String(step), path, QString::fromLocal8Bit(std::strerror(error))));
}

// mkdir -p with private folders. Folders that already exist keep their modes: they
// are the user's, not ours.
void makeFolders(const QString &folder)
{
    try {
        PrivateFiles::makeFolders(folder);
    } catch (const std::system_error &error) {
        throw RecordingWriteError(QString::fromStdString(error.what()));
    }
}

// Our own descriptor behind the muxer's I/O, so the file is created with its final mode
// and never reopened by name. `opaque` points at the descriptor.
int writeToFile(void *opaque, uint8_t *data, int size)
{
    const int fd = *static_cast<const int *>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size_t(size - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        done += int(written);
    }
    return size;
}

int64_t seekInFile(void *opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<const int *>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

// An output context writing through `*fd`; the caller frees it and its buffer.
AVIOContext *fileOutput(int *fd)
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    AVIOContext *io = buffer ? avio_alloc_context(buffer, ioBufferSize, 1, fd, nullptr, &writeToFile, &seekInFile)
                             : nullptr;
    if (!io) {
        av_free(buffer);
        throw RecordingWriteError(AudioError::bufferUnavailable().errorDescription());
    }
    return io;
}

void freeFileOutput(AVIOContext *&io)
{
    if (!io)
        return;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace

M4AEncoder::M4AEncoder(const QString &path, Settings settings)
    : m_path(path)
    , m_settings(settings)
{
    try {
        setUp();
    } catch (...) {
        const bool created = m_fd >= 0;
        release();
        if (created)
            ::unlink(QFile::encodeName(m_path).constData());
        throw;
    }
}

M4AEncoder::~M4AEncoder()
{
    release();
}

void M4AEncoder::setUp()
{
    routeFFmpegLogToAudioLog();
    makeFolders(QFileInfo(m_path).path());
    const QByteArray nativePath = QFile::encodeName(m_path);
    // Exclusive creation with the final mode: the file is private from its first byte,
    // a link planted at the path is not followed, and a file already there (another
    // recording's audio) is never replaced: creating fails instead.
    m_fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        throwSystem("Cannot create", m_path, errno);

    const AVCodec *aac = avcodec_find_encoder_by_name("aac");
    const AVOutputFormat *m4a = av_guess_format("ipod", nullptr, nullptr);
    if (!aac || !m4a)
        throw RecordingWriteError(AudioError::converterUnavailable().errorDescription());

    m_codec = avcodec_alloc_context3(aac);
    if (!m_codec)
        throw RecordingWriteError(AudioError::converterUnavailable().errorDescription());
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->sample_rate = m_settings.sampleRate;
    m_codec->bit_rate = m_settings.bitRate;
    m_codec->time_base = AVRational{1, m_settings.sampleRate};
    m_codec->thread_count = 1;
    av_channel_layout_default(&m_codec->ch_layout, 1);
    if (m4a->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int result = avcodec_open2(m_codec, aac, nullptr); result < 0)
        throwFFmpeg("Cannot open the AAC encoder", result);

    if (const int result = avformat_alloc_output_context2(&m_format, m4a, nullptr, nullptr); result < 0)
        throwFFmpeg("Cannot make the M4A container", result);
    // The muxer checks the name's extension; the bytes go through our own descriptor.
    m_format->url = av_strdup(nativePath.constData());
    m_stream = avformat_new_stream(m_format, nullptr);
    if (!m_stream)
        throw RecordingWriteError(AudioError::bufferUnavailable().errorDescription());
    m_stream->time_base = m_codec->time_base;
    if (const int result = avcodec_parameters_from_context(m_stream->codecpar, m_codec); result < 0)
        throwFFmpeg("Cannot describe the audio track", result);

    m_io = fileOutput(&m_fd);
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

    // Empty moov plus fragments of a fixed duration: every complete fragment is playable
    // on its own, and flushing after each packet puts it on disk as soon as it is cut.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", "+empty_moov+delay_moov+default_base_moof", 0);
    av_dict_set_int(&options, "frag_duration", int64_t(m_settings.fragmentIntervalSeconds) * 1000000, 0);
    av_dict_set(&options, "flush_packets", "1", 0);
    const int headerResult = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    if (headerResult < 0)
        throwFFmpeg("Cannot write the M4A header", headerResult);
    avio_flush(m_io);

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet)
        throw RecordingWriteError(AudioError::bufferUnavailable().errorDescription());
    m_frame->format = m_codec->sample_fmt;
    m_frame->sample_rate = m_codec->sample_rate;
    m_frame->nb_samples = m_codec->frame_size;
    m_frameSize = m_codec->frame_size;
    m_priming = m_codec->initial_padding;
    if (av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout) < 0 || av_frame_get_buffer(m_frame, 0) < 0)
        throw RecordingWriteError(AudioError::bufferUnavailable().errorDescription());
    m_pending.reserve(size_t(m_codec->frame_size) * 8);
}

void M4AEncoder::append(const int16_t *samples, qsizetype count)
{
    if (!m_codec)
        return;
    const size_t start = m_pending.size();
    m_pending.resize(start + size_t(count));
    std::transform(samples, samples + count, m_pending.begin() + qsizetype(start),
                   [](int16_t sample) { return float(sample) * (1.0f / 32768.0f); });
    m_capturedSamples += count;
    encodePending(false);
}

void M4AEncoder::finish()
{
    if (!m_codec)
        return;
    encodePending(true);
    send(nullptr);
    if (const int result = av_write_trailer(m_format); result < 0)
        throwFFmpeg("Cannot finish the M4A file", result);
    avio_flush(m_io);
    const int fd = m_fd;
    m_fd = -1;
    release();
    if (::close(fd) != 0)
        throwSystem("Cannot close", m_path, errno);
    rewriteAsPlainMovie();
}

void M4AEncoder::encodePending(bool final)
{
    const size_t frameSize = size_t(m_codec->frame_size);
    const bool smallLastFrame = m_codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    size_t used = 0;
    while (m_pending.size() - used >= frameSize || (final && used < m_pending.size())) {
        if (const int result = av_frame_make_writable(m_frame); result < 0)
            throwFFmpeg("Cannot prepare an audio frame", result);
        const size_t take = std::min(frameSize, m_pending.size() - used);
        auto *out = reinterpret_cast<float *>(m_frame->data[0]);
        std::copy_n(m_pending.begin() + qsizetype(used), take, out);
        m_frame->nb_samples = int(frameSize);
        if (take < frameSize) {
            if (smallLastFrame)
                m_frame->nb_samples = int(take);
            else
                std::fill(out + take, out + frameSize, 0.0f);
        }
        m_frame->pts = m_nextPts;
        m_nextPts += m_frame->nb_samples;
        used += take;
        send(m_frame);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + qsizetype(used));
}

void M4AEncoder::send(const AVFrame *frame)
{
    if (const int result = avcodec_send_frame(m_codec, frame); result < 0)
        throwFFmpeg("Cannot encode audio", result);
    while (true) {
        const int received = avcodec_receive_packet(m_codec, m_packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        if (received < 0)
            throwFFmpeg("Cannot encode audio", received);
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const int written = av_write_frame(m_format, m_packet);
        av_packet_unref(m_packet);
        if (written < 0)
            throwFFmpeg("Cannot write audio", written);
    }
}

void M4AEncoder::release()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    if (m_format) {
        m_format->pb = nullptr;
        avformat_free_context(m_format);
        m_format = nullptr;
        m_stream = nullptr;
    }
    freeFileOutput(m_io);
    avcodec_free_context(&m_codec);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

namespace {

// What one rewrite holds; released on every way out.
struct PlainMovieRewrite
{
    AVFormatContext *input = nullptr;
    AVFormatContext *output = nullptr;
    AVIOContext *io = nullptr;
    AVPacket *packet = nullptr;
    int fd = -1;

    PlainMovieRewrite() = default;
    Q_DISABLE_COPY_MOVE(PlainMovieRewrite)
    ~PlainMovieRewrite()
    {
        av_packet_free(&packet);
        avformat_close_input(&input);
        if (output) {
            output->pb = nullptr;
            avformat_free_context(output);
        }
        freeFileOutput(io);
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// While it is written the recording is fragmented, so that a crash loses no more than
// the fragment under way. FFmpeg's demuxer does not apply a fragmented file's edit list,
// though: players built on it would present the encoder's priming as the first 43 ms
// and every moment after it that much late. So the finished file is rewritten as one
// plain movie of the same packets, timed from our own count, whose edit list starts at
// the first captured sample and ends at the last. Should that fail, the fragmented file
// stays: it holds the whole recording.
void M4AEncoder::rewriteAsPlainMovie() const
{
    const QByteArray nativePath = QFile::encodeName(m_path);
    const QByteArray partialPath = nativePath + ".part";
    const QString partial = QFile::decodeName(partialPath);
    PlainMovieRewrite rewrite;
    try {
        if (::unlink(partialPath.constData()) != 0 && errno != ENOENT)
            throwSystem("Cannot replace", partial, errno);
        // "file:" keeps a colon in a folder's name from being taken for a protocol.
        if (const int result = avformat_open_input(&rewrite.input, ("file:" + nativePath).constData(), nullptr, nullptr);
            result < 0)
            throwFFmpeg("Cannot read the recording back", result);
        if (rewrite.input->nb_streams != 1 || rewrite.input->streams[0]->codecpar->codec_id != AV_CODEC_ID_AAC)
            throw RecordingWriteError(QStringLiteral("The recording read back is not one AAC track"));

        rewrite.fd = ::open(partialPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (rewrite.fd < 0)
            throwSystem("Cannot create", partial, errno);
        if (const int result = avformat_alloc_output_context2(&rewrite.output, av_guess_format("ipod", nullptr, nullptr),
                                                              nullptr, nullptr);
            result < 0)
            throwFFmpeg("Cannot make the M4A container", result);
        rewrite.output->url = av_strdup(nativePath.constData());
        AVStream *stream = avformat_new_stream(rewrite.output, nullptr);
        if (!stream)
            throw RecordingWriteError(AudioError::bufferUnavailable().errorDescription());
        if (const int result = avcodec_parameters_copy(stream->codecpar, rewrite.input->streams[0]->codecpar); result < 0)
            throwFFmpeg("Cannot describe the audio track", result);
        stream->codecpar->codec_tag = 0;
        stream->codecpar->frame_size = m_frameSize;
        stream->codecpar->initial_padding = m_priming;
        stream->time_base = AVRational{1, m_settings.sampleRate};
        rewrite.io = fileOutput(&rewrite.fd);
        rewrite.output->pb = rewrite.io;
        rewrite.output->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (const int result = avformat_write_header(rewrite.output, nullptr); result < 0)
            throwFFmpeg("Cannot write the M4A header", result);

        rewrite.packet = av_packet_alloc();
        if (!rewrite.packet)
            throw RecordingWriteError(AudioError::bufferUnavailable().errorDescription());
        // One packet per encoder frame, the first decoding to the priming alone: timed from
        // minus the priming, they make the muxer's edit list skip it.
        int64_t pts = -m_priming;
        while (pts < m_capturedSamples) {
            const int read = av_read_frame(rewrite.input, rewrite.packet);
            if (read == AVERROR_EOF)
                break;
            if (read < 0)
                throwFFmpeg("Cannot read the recording back", read);
            rewrite.packet->stream_index = stream->index;
            rewrite.packet->pts = pts;
            rewrite.packet->dts = pts;
            // The last frame's fill after the final captured sample is not presented.
            rewrite.packet->duration = std::min<int64_t>(m_frameSize, m_capturedSamples - pts);
            rewrite.packet->pos = -1;
            pts += m_frameSize;
            const int written = av_write_frame(rewrite.output, rewrite.packet);
            av_packet_unref(rewrite.packet);
            if (written < 0)
                throwFFmpeg("Cannot write audio", written);
        }
        if (pts < m_capturedSamples)
            throw RecordingWriteError(QStringLiteral("The recording read back ends early"));
        if (const int result = av_write_trailer(rewrite.output); result < 0)
            throwFFmpeg("Cannot finish the M4A file", result);
        avio_flush(rewrite.io);
        if (rewrite.io->error < 0)
            throwFFmpeg("Cannot finish the M4A file", rewrite.io->error);
        // On disk before it takes the place of a file that is complete as it is.
        if (::fdatasync(rewrite.fd) != 0)
            throwSystem("Cannot write", partial, errno);
        if (::close(std::exchange(rewrite.fd, -1)) != 0)
            throwSystem("Cannot close", partial, errno);
        if (::rename(partialPath.constData(), nativePath.constData()) != 0)
            throwSystem("Cannot replace", m_path, errno);
    } catch (const RecordingWriteError &error) {
        ::unlink(partialPath.constData());
        qCWarning(audioLog, "Recording kept in fragments: %s", qUtf8Printable(error.reason()));
    }
}
