/*
 * Plays an audio file at a chosen tempo by pulling its frames through a libavfilter graph. read()
 * calls produce() until enough bytes wait in m_pending; produce() takes a finished frame from the
 * graph or feeds it another from the file. m_segments records where in the output each graph began
 * and which media sample belonged there, which lets mediaSecondsAt() turn output frames into media
 * time across tempo changes. A running graph must be drained before it is replaced, and the new
 * segment opened only afterwards.
 */
#include "recordings/TempoDecoder.h"

#include "recordings/AudioFileDecoder.h"
#include "recordings/AudioPlayerError.h"
#include "recordings/PlaybackLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One stretcher keeps its sound between half and double speed.
constexpr double stretcherLowest = 0.5;
constexpr double stretcherHighest = 2.0;

// These are the interleaved formats, with all channels in one plane; append() relies on that when
// it copies only data[0].
const char *sampleFormatName(PCMSampleFormat format)
{
    switch (format) {
    case PCMSampleFormat::int16:
        return "s16";
    case PCMSampleFormat::int32:
        return "s32";
    case PCMSampleFormat::float32:
        return "flt";
    }
    return "flt";
}

QByteArray describe(const AVChannelLayout &layout)
{
    // This copy owns whatever the layout allocates, hence the uninit below. A two-channel layout
    // without positions gives the same text as stereo, so the two do not look like a change of
    // format in produce().
    AVChannelLayout known{};
    // A layout that names no positions (a count only) is taken as the usual one.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&known, layout.nb_channels);
    else
        av_channel_layout_copy(&known, &layout);
    char text[128] = {};
    av_channel_layout_describe(&known, text, sizeof text);
    av_channel_layout_uninit(&known);
    return QByteArray(text);
}

QByteArray defaultLayout(int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    QByteArray text = describe(layout);
    av_channel_layout_uninit(&layout);
    return text;
}

// "atempo=2,atempo=1.5," for 3: each stretcher within its range.
QByteArray stretchers(double tempo)
{
    // The tempo must be above 0: zero divided by 0.5 stays zero and the second loop would not end.
    // For 0.3 the chain is "atempo=0.5," and then 0.3 / 0.5 = 0.6, "atempo=0.6,". Each part ends
    // in a comma because buildGraph() appends the aformat filter.
    QByteArray chain;
    while (tempo > stretcherHighest) {
        chain += "atempo=2,";
        tempo /= stretcherHighest;
    }
    while (tempo < stretcherLowest) {
        chain += "atempo=0.5,";
        tempo /= stretcherLowest;
    }
    // At normal speed no stretcher is added and the sound only passes through the format
    // conversion.
    if (tempo != 1.0)
        chain += "atempo=" + QByteArray::number(tempo, 'g', 12) + ',';
    return chain;
}

} // namespace

// The file must not be null, as start() reads its format at once. The first start uses
// stretcherHighest because a tempo of 1 would put no atempo filter into the graph, and its absence
// would go unnoticed.
TempoDecoder::TempoDecoder(std::unique_ptr<AudioFileDecoder> file)
    : m_file(std::move(file))
    , m_filtered(av_frame_alloc())
{
    if (!m_filtered)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, ffmpegErrorText(AVERROR(ENOMEM)));
    // Set up once here, so that a missing filter is reported when the file is opened.
    start(naturalFormat(), 0, stretcherHighest);
}

TempoDecoder::~TempoDecoder() = default;

PCMBufferFormat TempoDecoder::naturalFormat() const
{
    return {PCMSampleFormat::float32, m_file->sampleRate(), std::min(m_file->channelCount(), 2)};
}

double TempoDecoder::clampedTempo(double tempo)
{
    return std::clamp(tempo, minimumTempo, maximumTempo);
}

void TempoDecoder::start(const PCMBufferFormat &format, double seconds, double tempo)
{
    m_output = format;
    m_tempo = clampedTempo(tempo);
    // Positions in the media are counted in samples at the file's rate: 1.5 s at 44100 Hz is
    // sample 66150. Times before the beginning count as 0.
    const qint64 sample = std::max<qint64>(0, std::llround(std::max(seconds, 0.0) * m_file->sampleRate()));
    m_file->seek(sample);
    m_pending.clear();
    m_pendingOffset = 0;
    m_framesRead = 0;
    // The media position up to which the graph has been fed; it begins at the sample sought.
    m_mediaFed = sample;
    m_fileEnded = false;
    m_graphEnded = false;
    m_end.reset();
    m_segments.clear();

    const AVCodecContext &codec = m_file->codec();
    // The codec's format is only the starting assumption. If the first frame differs, produce()
    // builds the graph anew.
    buildGraph({codec.sample_fmt, codec.sample_rate, describe(codec.ch_layout)});
    startSegment();
}

void TempoDecoder::buildGraph(const GraphInput &input)
{
    const auto fail = [](int code) {
        return AudioPlayerError(AudioPlayerError::Kind::cannotDecode,
                                QStringLiteral("Audio filters: ") + ffmpegErrorText(code));
    };
    // The graph owns both filter contexts, so the pointers to them are cleared along with it. The
    // new graph stays in a local until it is configured, and a throw leaves no half-built one in
    // the members.
    m_graph.reset();
    m_graphInput.reset();
    m_source = nullptr;
    m_sink = nullptr;

    FFmpegPointer<AVFilterGraph> graph(avfilter_graph_alloc());
    if (!graph)
        throw fail(AVERROR(ENOMEM));
    // Audio filters gain nothing from threads; none are started.
    graph->nb_threads = 1;

    const char *inputFormat = av_get_sample_fmt_name(AVSampleFormat(input.sampleFormat));
    // The time base follows the file's rate, not the input's, because frame timestamps are counted
    // in the file's samples, as produce() also assumes.
    const QByteArray sourceArguments = "time_base=1/" + QByteArray::number(m_file->sampleRate()) + ":sample_rate="
        + QByteArray::number(input.sampleRate) + ":sample_fmt=" + (inputFormat ? inputFormat : "fltp")
        + ":channel_layout=" + input.channelLayout;
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
    if (const int result = avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in",
                                                        sourceArguments.constData(), nullptr, graph.get());
        result < 0) {
        throw fail(result);
    }
    if (const int result = avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                                        nullptr, graph.get());
        result < 0) {
        throw fail(result);
    }

    // The conversion to the output's format resamples with libswresample.
    const QByteArray description = stretchers(m_tempo) + "aformat=sample_fmts="
        + sampleFormatName(m_output.sampleFormat) + ":sample_rates=" + QByteArray::number(m_output.sampleRate)
        + ":channel_layouts=" + defaultLayout(m_output.channelCount);
    AVFilterInOut *sourceEnd = avfilter_inout_alloc();
    AVFilterInOut *sinkEnd = avfilter_inout_alloc();
    int result = sourceEnd && sinkEnd ? 0 : AVERROR(ENOMEM);
    if (result == 0) {
        // The ends are named from the chain's side: the source feeds its "in" and the sink takes
        // its "out". That is why the sink is passed as the open input and the source as the open
        // output.
        sourceEnd->name = av_strdup("in");
        sourceEnd->filter_ctx = source;
        sinkEnd->name = av_strdup("out");
        sinkEnd->filter_ctx = sink;
        result = avfilter_graph_parse_ptr(graph.get(), description.constData(), &sinkEnd, &sourceEnd, nullptr);
    }
    // Parsing updates both pointers to whatever is left unlinked, so they are freed on success and
    // failure alike.
    avfilter_inout_free(&sourceEnd);
    avfilter_inout_free(&sinkEnd);
    if (result >= 0)
        result = avfilter_graph_config(graph.get(), nullptr);
    if (result < 0)
        throw fail(result);

    m_graph = std::move(graph);
    m_source = source;
    m_sink = sink;
    m_graphInput = input;
}

void TempoDecoder::startSegment()
{
    // After a drain, the frames produced and the media fed describe the same moment, which makes
    // this pair an exact boundary.
    m_segments.push_back({framesProduced(), m_mediaFed, m_tempo});
}

qint64 TempoDecoder::framesProduced() const
{
    // Counts from the last start(), including what still waits: 1000 frames read and 800 bytes
    // pending at 8 bytes a frame make 1100.
    return m_framesRead + pendingBytes() / m_output.bytesPerFrame();
}

void TempoDecoder::setTempo(double tempo, qint64 playedFrames)
{
    tempo = clampedTempo(tempo);
    if (tempo == m_tempo)
        return;
    // Set before the rebuild, since buildGraph() takes the tempo from here. The old segment keeps
    // its own copy.
    m_tempo = tempo;
    // At the end nothing is left to stretch; what was made plays out as it is.
    if (!m_graph || m_fileEnded)
        return;
    try {
        drainGraph();
        // Has to be a copy: buildGraph() resets m_graphInput before it uses its argument.
        const GraphInput input = *m_graphInput;
        buildGraph(input);
    } catch (const AudioPlayerError &error) {
        // Cannot happen with filters that were set up before; ends the output cleanly.
        qCWarning(playbackLog, "%s", error.what());
        m_fileEnded = m_graphEnded = true;
        m_end = Segment{framesProduced(), m_mediaFed, m_tempo};
        return;
    }
    startSegment();
    // Drops segments that playback has left behind but keeps the one being heard. With starts at
    // 0, 1000 and 5000 and 1200 frames played, only the first goes.
    while (m_segments.size() >= 2 && m_segments[1].outputFrame <= playedFrames)
        m_segments.pop_front();
}

void TempoDecoder::drainGraph()
{
    // A null frame marks the end of input, which makes the filters release what they were holding
    // back. The graph accepts no more audio after that, so callers build a new one.
    if (av_buffersrc_add_frame(m_source, nullptr) < 0)
        return;
    while (av_buffersink_get_frame(m_sink, m_filtered.get()) >= 0) {
        append(*m_filtered);
        av_frame_unref(m_filtered.get());
    }
}

void TempoDecoder::append(const AVFrame &frame)
{
    const qsizetype bytes = qsizetype(frame.nb_samples) * m_output.bytesPerFrame();
    if (bytes <= 0)
        return;
    // Read bytes are dropped before the buffer grows, so it holds only what is unread.
    if (m_pendingOffset > 0) {
        m_pending.remove(0, m_pendingOffset);
        m_pendingOffset = 0;
    }
    m_pending.append(reinterpret_cast<const char *>(frame.data[0]), bytes);
}

void TempoDecoder::produce()
{
    // One step at a time: this may store a frame, feed one or note the end, so a call can return
    // without new output and read() repeats it.
    const int received = av_buffersink_get_frame(m_sink, m_filtered.get());
    if (received >= 0) {
        append(*m_filtered);
        av_frame_unref(m_filtered.get());
        return;
    }
    // Once the file has ended, even EAGAIN finishes the output; otherwise read() would loop with
    // nothing left to feed.
    if (received != AVERROR(EAGAIN) || m_fileEnded) {
        if (received != AVERROR_EOF && received != AVERROR(EAGAIN))
            qCWarning(playbackLog, "Audio filters failed: %s", qUtf8Printable(ffmpegErrorText(received)));
        m_graphEnded = true;
        m_end = Segment{framesProduced(), m_mediaFed, m_tempo};
        return;
    }

    AVFrame *frame = m_file->nextFrame();
    if (!frame) {
        // When the filters cannot be told, what they hold is lost: the end comes at once.
        if (const int closed = av_buffersrc_add_frame(m_source, nullptr); closed < 0)
            qCWarning(playbackLog, "Audio filters failed: %s", qUtf8Printable(ffmpegErrorText(closed)));
        // Only the input is over here. Later calls collect the filters' remaining frames until
        // they report the end.
        m_fileEnded = true;
        return;
    }
    const GraphInput input{frame->format, frame->sample_rate, describe(frame->ch_layout)};
    if (input != *m_graphInput) {
        // The track changed its format midway: the filters made for the old one hand
        // out what they hold, and new ones carry on.
        try {
            // m_mediaFed still marks the end of the old format's audio here, so the new segment
            // starts where the drained one stops.
            drainGraph();
            buildGraph(input);
            startSegment();
        } catch (const AudioPlayerError &error) {
            qCWarning(playbackLog, "%s", error.what());
            m_fileEnded = m_graphEnded = true;
            m_end = Segment{framesProduced(), m_mediaFed, m_tempo};
            return;
        }
    }
    // Frames may have another rate than the file: 1024 samples at 22050 Hz advance a 44100 Hz file
    // by 2048.
    m_mediaFed = frame->pts + av_rescale(frame->nb_samples, m_file->sampleRate(), frame->sample_rate);
    // KEEP_REF has the graph take its own reference and leaves the file decoder's frame intact. A
    // refused frame is skipped and playback goes on.
    if (const int added = av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF); added < 0)
        qCWarning(playbackLog, "Audio dropped: %s", qUtf8Printable(ffmpegErrorText(added)));
}

qint64 TempoDecoder::read(char *data, qint64 maxBytes)
{
    const int frameBytes = m_output.bytesPerFrame();
    // Whole frames only, so that channels cannot slip: 100 bytes at 8 a frame become 96.
    maxBytes -= maxBytes % frameBytes;
    if (!m_graph || maxBytes <= 0)
        return 0;
    while (pendingBytes() < maxBytes && !m_graphEnded)
        produce();
    const qint64 bytes = std::min(pendingBytes(), maxBytes);
    std::memcpy(data, m_pending.constData() + m_pendingOffset, size_t(bytes));
    // Only the offset moves; append() removes the consumed bytes the next time it adds some.
    m_pendingOffset += bytes;
    m_framesRead += bytes / frameBytes;
    return bytes;
}

bool TempoDecoder::atEnd() const
{
    return m_graphEnded && pendingBytes() == 0;
}

double TempoDecoder::mediaSecondsAt(qint64 frame) const
{
    const double rate = m_file->sampleRate();
    if (m_segments.empty())
        return double(m_mediaFed) / rate;
    // Finds the first segment that starts after the frame; the one before it holds the frame. If
    // two tempo changes fell on the same output frame, the later one counts.
    auto next = std::upper_bound(m_segments.begin(), m_segments.end(), frame,
                                 [](qint64 value, const Segment &segment) { return value < segment.outputFrame; });
    // The frame lies before the oldest segment kept, so that segment's start is the nearest known
    // position.
    if (next == m_segments.begin())
        return double(next->mediaSample) / rate;
    const Segment &segment = *std::prev(next);
    // The next segment's start closes this one, and m_end closes the last. Without either, the
    // segment is still growing.
    const std::optional<Segment> end = next != m_segments.end() ? std::optional(*next) : m_end;

    double sample = 0;
    if (end && end->outputFrame > segment.outputFrame) {
        // A closed segment: exact at both ends, in proportion between them.
        const double fraction = std::min(1.0, double(frame - segment.outputFrame)
                                                  / double(end->outputFrame - segment.outputFrame));
        // For a segment from frame 0 to 1000 that covers media samples 0 to 2000, frame 250 gives
        // 500.
        sample = double(segment.mediaSample) + fraction * double(end->mediaSample - segment.mediaSample);
    } else if (end) {
        // A closed segment without output has no length to divide by, so its end is the answer.
        sample = double(end->mediaSample);
    } else {
        const double outputSeconds = double(frame - segment.outputFrame) / m_output.sampleRate;
        // An open segment is projected from its tempo: 24000 frames at 48000 Hz are 0.5 s, which
        // at tempo 2 is 1 s of media.
        sample = double(segment.mediaSample) + outputSeconds * segment.tempo * rate;
    }
    // The projection may run ahead, so it is capped at what was fed.
    return std::min(sample, double(m_mediaFed)) / rate;
}
