#pragma once

#include "recordings/FFmpegPointer.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct AVStream;

// The audio track of one file, opened for decoding with FFmpeg: the one place that opens
// audio files for playing, shared by the probe that checks a file and by the player.
//
// Positions are counted in samples of the track's own rate from the start of the media
// (the first sample after the encoder's priming). After a seek, decoding starts exactly
// at the sample asked for: the decoder starts a little earlier, so that its first,
// incomplete frame is thrown away with the samples before the target.
//
// Not thread-safe; one thread at a time.
class AudioFileDecoder final
{
public:
    // Opens the file and its best audio track with a decoder. Throws AudioPlayerError:
    // cannotOpen (missing, not a plain file, not a media file), noAudio, cannotDecode
    // (no decoder on this computer for the track's format).
    explicit AudioFileDecoder(const QString &path);
    ~AudioFileDecoder();
    Q_DISABLE_COPY_MOVE(AudioFileDecoder)

    [[nodiscard]] int sampleRate() const;
    [[nodiscard]] int channelCount() const;
    [[nodiscard]] const AVCodecContext &codec() const { return *m_codec; }
    // The codec context, for decoding the packets of readPacket by hand.
    [[nodiscard]] AVCodecContext &codec() { return *m_codec; }
    [[nodiscard]] const AVFormatContext &format() const { return *m_format; }
    [[nodiscard]] const AVStream &stream() const { return *m_stream; }

    // The next packet of the audio track, for whoever counts or decodes packets itself;
    // false at the end of the file. `lastReadError` keeps a failure other than the end.
    [[nodiscard]] bool readPacket(AVPacket &packet);
    [[nodiscard]] int lastReadError() const { return m_lastReadError; }

    // The next decoded audio from the current position, or nullptr at the end of the
    // track. Packets that do not decode are skipped, as a player skips a damaged spot.
    // The frame stays valid until the next call; its pts is its first sample, counted
    // at sampleRate() (a frame may come at another rate when the format changes).
    [[nodiscard]] AVFrame *nextFrame();

    // Moves to `sample` (clamped at 0): the next frame starts exactly there. Past the
    // end, the next frame is nullptr.
    void seek(qint64 sample);

    // Where the media ends, in seconds: the samples after it only fill the encoder's
    // last frame (the container says so, the decoder does not) and are not returned.
    void setDuration(double seconds);

private:
    [[nodiscard]] std::optional<qint64> firstSampleOf(const AVFrame &frame) const;
    [[nodiscard]] bool receiveFrame();

    FFmpegPointer<AVFormatContext> m_format;
    AVStream *m_stream = nullptr; // owned by m_format
    FFmpegPointer<AVCodecContext> m_codec;
    FFmpegPointer<AVPacket> m_packet;
    FFmpegPointer<AVFrame> m_frame;
    FFmpegPointer<AVFrame> m_trimmed;
    int m_lastReadError = 0;
    bool m_flushed = false; // the decoder was told that no packet follows
    qint64 m_discardBefore = 0;
    std::optional<qint64> m_endSample;
    bool m_pastEnd = false;
    qint64 m_nextSample = 0; // where a frame without a time stamp starts
};
