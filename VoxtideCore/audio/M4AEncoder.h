#pragma once

#include "audio/CaptureCodecs.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;

// The FFmpeg side of the recording writer: AAC in an M4A file, fragmented while it is
// written and one plain movie once finished. Used from one thread at a time. Every
// failure throws RecordingWriteError.
class M4AEncoder final : public RecordingEncoder
{
public:
    using Settings = RecordingEncoder::Settings;

    // Creates the missing folders (0700) and the file (0600) and writes the file's
    // header. Anything already at the path stays as it is and fails the set-up. A file
    // this encoder created but could not set up is removed again.
    M4AEncoder(const QString &path, Settings settings);
    ~M4AEncoder() override; // releases everything; a file not finished keeps its complete fragments
    Q_DISABLE_COPY_MOVE(M4AEncoder)

    void append(const int16_t *samples, qsizetype count) override;

    // Encodes what is left, writes the trailer and closes the file, then rewrites it as
    // one plain movie whose edit list presents exactly the captured samples.
    void finish() override;

private:
    void setUp();
    void encodePending(bool final);
    void send(const AVFrame *frame);
    void release();
    void rewriteAsPlainMovie() const;

    QString m_path;
    Settings m_settings;
    int m_fd = -1;
    AVCodecContext *m_codec = nullptr;
    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    AVIOContext *m_io = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    std::vector<float> m_pending; // samples waiting for a whole encoder frame
    int64_t m_nextPts = 0;
    int64_t m_capturedSamples = 0; // appended so far, without the encoder's fill
    int m_frameSize = 0;           // samples per AAC packet
    int m_priming = 0;             // the encoder's delay: decoded samples before the first captured one
};
