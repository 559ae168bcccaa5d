#pragma once

#include "audio/PCMNormalizer.h"
#include "recordings/FFmpegPointer.h"

#include <QByteArray>
#include <QtGlobal>

#include <deque>
#include <memory>
#include <optional>

class AudioFileDecoder;
struct AVFilterContext;

// Turns an audio file into PCM for an audio output, at a speed that keeps the pitch,
// and knows which moment of the media every frame it put out stands for.
//
// Audio is decoded on demand, a packet at a time, only as far as read() asks for, so
// memory stays small whatever the file's length. The speed is changed by time-
// stretching (FFmpeg's atempo filter, chained for speeds beyond its 0.5-2 range), not
// by resampling, so a voice sounds the same at 2x; then the audio is converted to the
// output's format. At speed 1 no stretching filter runs and samples pass unchanged.
//
// The output is one timeline of frames from start(); a change of speed carries on
// seamlessly: the stretcher is emptied (its held-back input comes out at the old speed)
// and a new one takes over from the exact sample where the old one's input ended. Each
// such change starts a segment of the timeline; within a segment, output frames map to
// media time in proportion to the speed, and the segment's end is exact once it is
// known. The error inside a running segment is below the stretcher's window (about
// 40 ms of media).
//
// Not thread-safe; one thread at a time.
class TempoDecoder final
{
public:
    // Speeds beyond these are clamped: beyond them speech is no longer followed, and
    // each doubling costs a stretcher.
    static constexpr double minimumTempo = 0.25;
    static constexpr double maximumTempo = 4.0;

    // Takes the opened file. Throws AudioPlayerError when the filters cannot be set up.
    explicit TempoDecoder(std::unique_ptr<AudioFileDecoder> file);
    ~TempoDecoder();
    Q_DISABLE_COPY_MOVE(TempoDecoder)

    // The format the output would best have: the file's own rate and channels (at most
    // two), float samples.
    [[nodiscard]] PCMBufferFormat naturalFormat() const;

    // Starts a new output timeline (frame 0) at `seconds` of the media (clamped at 0),
    // in `format`, at `tempo`. Throws AudioPlayerError when the filters cannot be set up.
    void start(const PCMBufferFormat &format, double seconds, double tempo);
    // Changes the speed for the audio not put out yet. Mapping for frames before
    // `playedFrames` is no longer needed and is forgotten.
    void setTempo(double tempo, qint64 playedFrames);
    [[nodiscard]] double tempo() const { return m_tempo; }

    // Up to `maxBytes` (whole frames) of output; less only at the end of the media,
    // 0 after it.
    [[nodiscard]] qint64 read(char *data, qint64 maxBytes);
    // All the media was put out.
    [[nodiscard]] bool atEnd() const;
    // Frames put out by read() since start().
    [[nodiscard]] qint64 framesRead() const { return m_framesRead; }
    // The media time (seconds) that output frame `frame` stands for. Never beyond the
    // media decoded so far.
    [[nodiscard]] double mediaSecondsAt(qint64 frame) const;

    [[nodiscard]] static double clampedTempo(double tempo);

private:
    struct Segment
    {
        qint64 outputFrame; // first frame of the segment
        qint64 mediaSample; // the media sample it stands for, at the file's rate
        double tempo;
    };
    struct GraphInput
    {
        int sampleFormat;
        int sampleRate;
        QByteArray channelLayout;
        friend bool operator==(const GraphInput &, const GraphInput &) = default;
    };

    void buildGraph(const GraphInput &input);
    void produce();
    void drainGraph();
    void append(const AVFrame &frame);
    void startSegment();
    [[nodiscard]] qint64 pendingBytes() const { return m_pending.size() - m_pendingOffset; }
    [[nodiscard]] qint64 framesProduced() const;

    std::unique_ptr<AudioFileDecoder> m_file;
    PCMBufferFormat m_output;
    double m_tempo = 1.0;

    FFmpegPointer<AVFilterGraph> m_graph;
    AVFilterContext *m_source = nullptr; // owned by m_graph
    AVFilterContext *m_sink = nullptr;   // owned by m_graph
    std::optional<GraphInput> m_graphInput;
    FFmpegPointer<AVFrame> m_filtered;
    bool m_fileEnded = false;  // the graph was told that no input follows
    bool m_graphEnded = false; // and has put out all it had

    // Output made but not read yet: at most one filtered frame beyond a read's request.
    QByteArray m_pending;
    qsizetype m_pendingOffset = 0;
    qint64 m_framesRead = 0;
    qint64 m_mediaFed = 0; // the media sample after the last one given to the graph

    std::deque<Segment> m_segments;
    std::optional<Segment> m_end; // the end of the output, once all media went out
};
