#pragma once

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

// The FFmpeg side of the recording writer: AAC in a fragmented M4A file. Used from one
// thread at a time. Every failure throws RecordingWriteError.
class M4AEncoder final
{
public:
    struct Settings
    {
        int sampleRate = 0;
        int bitRate = 0;
        int fragmentIntervalSeconds = 0;
    };

    // Creates the missing folders (0700) and the file (0600, replacing an old one) and
    // writes the file's header. A file that could not be set up is removed again.
    M4AEncoder(const QString &path, Settings settings);
    ~M4AEncoder(); // releases everything; a file not finished keeps its complete fragments
    Q_DISABLE_COPY_MOVE(M4AEncoder)

    void append(const int16_t *samples, qsizetype count);

    // Encodes what is left, writes the trailer and closes the file.
    void finish();

private:
    void setUp();
    void encodePending(bool final);
    void send(const AVFrame *frame);
    void release();
    static int writeToFile(void *opaque, uint8_t *data, int size);
    static int64_t seekInFile(void *opaque, int64_t offset, int whence);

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
};
