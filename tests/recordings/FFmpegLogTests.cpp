// What FFmpeg says while it opens a recording for playing reaches the audio log. A program
// of its own: nothing in it writes a recording, so the encoder cannot have routed FFmpeg's
// messages before the player opens its file.
#include "recordings/AudioFileDecoder.h"
#include "recordings/AudioPlayerError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Warnings and errors logged in the audio log, from any thread.
class AudioLogTap
{
public:
    AudioLogTap() { s_previous = qInstallMessageHandler(&AudioLogTap::handle); }
    ~AudioLogTap() { qInstallMessageHandler(s_previous); }

    static std::vector<QString> taken()
    {
        const std::lock_guard lock(s_mutex);
        return s_messages;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if ((type == QtWarningMsg || type == QtCriticalMsg) && context.category
            && QByteArrayView(context.category) == "com.voxtide.audio") {
            const std::lock_guard lock(s_mutex);
            s_messages.push_back(text);
        }
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline std::vector<QString> s_messages;
};

// A 16-bit mono WAV file whose data chunk announces far more than the file holds. FFmpeg
// still reads it, and warns that it can only guess its length.
QByteArray wavLongerThanItsData()
{
    const auto le32 = [](quint32 value) {
        QByteArray bytes(4, Qt::Uninitialized);
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    const auto le16 = [](quint16 value) {
        QByteArray bytes(2, Qt::Uninitialized);
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    const QByteArray format = le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    const QByteArray samples(1600, '\0');
    const QByteArray body = "WAVEfmt " + le32(quint32(format.size())) + format + "data" + le32(0xFFFFFFF0) + samples;
    return "RIFF" + le32(quint32(body.size())) + body;
}

TEST(FFmpegLog, ADecoderWarningBeforeAnyRecordingReachesTheAudioLog)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("damaged.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(wavLongerThanItsData()), wavLongerThanItsData().size());
    file.close();

    const AudioLogTap tap;
    try {
        const AudioFileDecoder decoder(path);
    } catch (const AudioPlayerError &) {
        // Whether it plays is not the question here; what FFmpeg said on the way is.
    }
    EXPECT_FALSE(AudioLogTap::taken().empty());
}

} // namespace
