#include "recordings/FFmpegAudioPlayer.h"

#include "recordings/AudioFileDecoder.h"
#include "recordings/AudioFileProbe.h"
#include "recordings/AudioPlayerError.h"
#include "recordings/PlaybackLog.h"
#include "recordings/PlaybackOutputIdentity.h"
#include "recordings/TempoDecoder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

using namespace std::chrono_literals;

// After the last audio went to the sink, how long it may take beyond its buffer to
// report it played before the player counts it as played anyway.
constexpr std::chrono::milliseconds endGrace = 2s;

// The file's own rate and channels in floats, which the sound server converts as the
// device needs; what the device prefers when it cannot.
QAudioFormat sinkFormat(const QAudioDevice &device, const PCMBufferFormat &natural)
{
    QAudioFormat format;
    format.setSampleRate(natural.sampleRate);
    format.setChannelCount(natural.channelCount);
    format.setSampleFormat(QAudioFormat::Float);
    if (device.isFormatSupported(format))
        return format;
    format = device.preferredFormat();
    if (format.sampleFormat() != QAudioFormat::Int16 && format.sampleFormat() != QAudioFormat::Int32)
        format.setSampleFormat(QAudioFormat::Float);
    return format;
}

PCMBufferFormat pcmFormat(const QAudioFormat &format)
{
    PCMSampleFormat sampleFormat = PCMSampleFormat::float32;
    if (format.sampleFormat() == QAudioFormat::Int16)
        sampleFormat = PCMSampleFormat::int16;
    else if (format.sampleFormat() == QAudioFormat::Int32)
        sampleFormat = PCMSampleFormat::int32;
    return {sampleFormat, format.sampleRate(), format.channelCount()};
}

} // namespace

// What the sink pulls from: the decoder's output, made as it is asked for.
class FFmpegAudioPlayer::PullDevice final : public QIODevice
{
public:
    explicit PullDevice(FFmpegAudioPlayer &player)
        : m_player(player)
    {
    }

    [[nodiscard]] bool isSequential() const override { return true; }
    // At least a frame until the end, as far as anyone can tell without reading. Qt's
    // PulseAudio sink lowers the stream's prebuffer (by default the whole buffer) to
    // the size of its device, which for a sequential device is this: so the sound
    // server starts playing with the first audio. Waiting for the whole buffer, it
    // would stall short of it (the sink hands over whole periods only), and a rest of
    // the media shorter than the buffer would never start.
    [[nodiscard]] qint64 bytesAvailable() const override
    {
        return QIODevice::bytesAvailable() + (m_atEnd.load() ? 0 : m_frameBytes);
    }
    // Also asked on the sound server's thread (when the sink runs dry), so it reads a
    // flag of its own, never the decoder.
    [[nodiscard]] bool atEnd() const override { return m_atEnd.load(); }
    void restart(int frameBytes)
    {
        m_frameBytes = frameBytes;
        m_atEnd = false;
    }

protected:
    // Main thread, from the sink's timer.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 bytes = m_player.m_decoder->read(data, maxSize);
        if (bytes == 0 && m_player.m_decoder->atEnd()) {
            m_atEnd = true;
            m_player.outputEnded();
        }
        return bytes;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    FFmpegAudioPlayer &m_player;
    int m_frameBytes = 0;
    std::atomic<bool> m_atEnd = false;
};

FFmpegAudioPlayer::FFmpegAudioPlayer(const QUrl &file)
{
    if (!file.isLocalFile())
        throw AudioPlayerError(AudioPlayerError::Kind::cannotOpen, QStringLiteral("Not a local file"));
    auto decoder = std::make_unique<AudioFileDecoder>(file.toLocalFile());
    m_duration = AudioFileProbe::playableDuration(*decoder);
    decoder->setDuration(m_duration);
    m_decoder = std::make_unique<TempoDecoder>(std::move(decoder));
    m_device = std::make_unique<PullDevice>(*this);
    m_device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_endTimer.setSingleShot(true);
    QObject::connect(&m_endTimer, &QTimer::timeout, [this] { checkEnd(); });
}

FFmpegAudioPlayer::~FFmpegAudioPlayer()
{
    stop();
}

double FFmpegAudioPlayer::currentTime() const
{
    if (!m_playing)
        return m_position;
    const double heard = std::clamp(m_decoder->mediaSecondsAt(playedFrames()), 0.0, m_duration);
    m_reported = std::max(m_reported, heard);
    return m_reported;
}

qint64 FFmpegAudioPlayer::playedFrames() const
{
    return std::min<qint64>(m_sink->format().framesForDuration(m_sink->processedUSecs()), m_decoder->framesRead());
}

void FFmpegAudioPlayer::setCurrentTime(double seconds)
{
    m_position = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, m_duration);
    // What the sink holds is of the old position: a new output starts at the new one.
    if (m_playing)
        (void)startOutput();
}

void FFmpegAudioPlayer::setRate(float rate)
{
    m_rate = rate;
    applyTempo();
}

void FFmpegAudioPlayer::setEnableRate(bool enabled)
{
    m_enableRate = enabled;
    applyTempo();
}

void FFmpegAudioPlayer::applyTempo()
{
    const double wanted = m_enableRate ? double(m_rate) : 1.0;
    // Zero, negative (reverse) and non-finite speeds are nothing a listener asked for.
    if (!std::isfinite(wanted) || wanted <= 0)
        return;
    m_tempo = TempoDecoder::clampedTempo(wanted);
    if (m_playing)
        m_decoder->setTempo(m_tempo, playedFrames());
}

bool FFmpegAudioPlayer::play()
{
    if (m_playing)
        return true;
    const PlaybackOutputIdentity identity;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        qCWarning(playbackLog, "No audio output to play on");
        return false;
    }
    if (!m_sink || device.id() != m_sinkDeviceID) {
        discardSink();
        m_sink = std::make_unique<QAudioSink>(device, sinkFormat(device, m_decoder->naturalFormat()));
        if (m_sink->isNull()) {
            m_sink.reset();
            return false;
        }
        m_sinkDeviceID = device.id();
        // Queued: the sink may not be stopped or deleted from within its own signal.
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, &m_endTimer, [this] { sinkStateChanged(); },
                         Qt::QueuedConnection);
    }
    return startOutput();
}

bool FFmpegAudioPlayer::startOutput()
{
    const PlaybackOutputIdentity identity;
    const QAudioFormat format = m_sink->format();
    try {
        m_decoder->start(pcmFormat(format), m_position, m_tempo);
    } catch (const AudioPlayerError &error) {
        qCWarning(playbackLog, "%s", error.what());
        m_sink->stop();
        m_playing = false;
        return false;
    }
    m_reported = m_position;
    m_endTimer.stop();
    m_endedFor.invalidate();
    m_device->restart(format.bytesPerFrame());
    m_sink->setBufferSize(format.bytesForDuration(std::chrono::microseconds(sinkBuffer).count()));
    m_playing = true;
    m_sink->start(m_device.get());
    const QAudio::Error error = m_sink->error();
    if (m_sink->state() == QAudio::StoppedState || error == QAudio::OpenError || error == QAudio::FatalError) {
        qCWarning(playbackLog, "The audio output did not start (error %d)", int(error));
        m_sink->stop();
        m_playing = false;
        return false;
    }
    return true;
}

void FFmpegAudioPlayer::stopOutput()
{
    if (!m_playing)
        return;
    m_position = currentTime();
    m_playing = false;
    m_endTimer.stop();
    m_sink->stop();
}

void FFmpegAudioPlayer::pause()
{
    stopOutput();
}

void FFmpegAudioPlayer::stop()
{
    stopOutput();
    discardSink();
}

void FFmpegAudioPlayer::discardSink()
{
    if (!m_sink)
        return;
    m_sink->stop();
    QObject::disconnect(m_sink.get(), nullptr, &m_endTimer, nullptr);
    m_sinkDeviceID.clear();
    // Qt's sink runs the event loop as it is destroyed; later, so that the controller
    // is not called back in the middle of one of its own calls.
    if (QCoreApplication::instance())
        m_sink.release()->deleteLater();
    else
        m_sink.reset();
}

void FFmpegAudioPlayer::outputEnded()
{
    // Called from within the sink's pull: the sink is stopped later, not from here.
    if (!m_endedFor.isValid()) {
        m_endedFor.start();
        m_endTimer.start(0);
    }
}

void FFmpegAudioPlayer::checkEnd()
{
    if (!m_playing || !m_decoder->atEnd())
        return;
    const qint64 unplayedUs =
        m_sink->format().durationForFrames(m_decoder->framesRead()) - m_sink->processedUSecs();
    const bool overdue = m_endedFor.elapsed() > std::chrono::milliseconds(sinkBuffer + endGrace).count();
    if (unplayedUs > 0 && !overdue) {
        m_endTimer.start(int(std::clamp<qint64>(unplayedUs / 1000 + 5, 5, 200)));
        return;
    }
    m_position = m_duration;
    m_playing = false;
    m_sink->stop();
}

void FFmpegAudioPlayer::sinkStateChanged()
{
    // A sink that stops by itself lost its output (the sound server went away): no
    // sound comes any more, so the player does not claim to play.
    if (m_playing && m_sink && m_sink->state() == QAudio::StoppedState) {
        qCWarning(playbackLog, "The audio output stopped (error %d)", int(m_sink->error()));
        m_position = m_reported;
        m_playing = false;
        m_endTimer.stop();
    }
}
