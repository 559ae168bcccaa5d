#pragma once

#include "recordings/AudioPlaying.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <memory>

class QAudioSink;
class TempoDecoder;

// The player of this computer: FFmpeg decodes the file and changes its speed keeping
// the pitch (a lecture at 2x sounds like the lecturer, only faster), and Qt Multimedia's
// audio sink plays it on the default output.
//
// The file is opened, checked and measured in the constructor, which throws
// AudioPlayerError when it cannot be played; nothing is opened later. The audio output
// exists only while playing: play() opens it (false when there is none or it refuses),
// pause() and stop() close it.
//
// The sink pulls audio through a device of ours on the main thread, about every 20 ms,
// and each pull decodes just the few milliseconds it asks for. The position is the
// media time of the frames the sink reports as played, so it follows what was heard;
// a seek restarts the sink, so nothing of the old position is heard after it, and a
// speed change is heard once the sink's buffer (sinkBuffer) has played out, without
// a jump in the position.
//
// Speeds are clamped to TempoDecoder's range (0.25-4); a speed that is no number, zero
// or negative is ignored and the player keeps the speed it has.
//
// Main thread only; needs a running event loop to play.
class FFmpegAudioPlayer final : public AudioPlaying
{
public:
    // How much audio the sink holds ahead of the speaker.
    static constexpr std::chrono::milliseconds sinkBuffer{250};

    explicit FFmpegAudioPlayer(const QUrl &file);
    ~FFmpegAudioPlayer() override;
    Q_DISABLE_COPY_MOVE(FFmpegAudioPlayer)

    [[nodiscard]] double currentTime() const override;
    void setCurrentTime(double seconds) override;
    [[nodiscard]] double duration() const override { return m_duration; }
    [[nodiscard]] bool isPlaying() const override { return m_playing; }
    [[nodiscard]] float rate() const override { return m_rate; }
    void setRate(float rate) override;
    [[nodiscard]] bool enableRate() const override { return m_enableRate; }
    void setEnableRate(bool enabled) override;
    [[nodiscard]] bool play() override;
    void pause() override;
    void stop() override;

private:
    class PullDevice;

    [[nodiscard]] bool startOutput();
    void stopOutput();
    void discardSink();
    void applyTempo();
    [[nodiscard]] qint64 playedFrames() const;
    void outputEnded();
    void checkEnd();
    void sinkStateChanged();

    double m_duration = 0;
    float m_rate = 1.0f;
    bool m_enableRate = false;
    double m_tempo = 1.0;
    bool m_playing = false;
    // The position while nothing plays.
    double m_position = 0;
    // The highest position reported since the output started: the position never goes
    // back while playing.
    mutable double m_reported = 0;
    // Since the last audio went to the sink, which still plays what it holds.
    QElapsedTimer m_endedFor;
    QTimer m_endTimer;

    std::unique_ptr<TempoDecoder> m_decoder;
    std::unique_ptr<PullDevice> m_device;
    // The output the sink was made for, so that a change of the default makes a new one.
    QByteArray m_sinkDeviceID;
    // Declared last: it reads from the members above, so it goes first.
    std::unique_ptr<QAudioSink> m_sink;
};
