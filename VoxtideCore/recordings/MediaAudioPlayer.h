#pragma once

#include "recordings/AudioPlaying.h"

#include <QtGlobal>

#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

// The player of this computer: Qt Multimedia (GStreamer underneath) on the default
// audio output.
//
// The media player opens files in the background, while the controller expects a
// player that is ready when it is made. So the constructor reads the file's length
// and decodes its first audio itself (and throws AudioPlayerError when that fails),
// and a position or speed set before the media player has opened the file is kept and
// applied once it has. Until the media player reports a position it was sent to, the
// player answers with that position, not with the media player's stale one.
//
// Main thread only; needs a running event loop to play.
class MediaAudioPlayer final : public AudioPlaying
{
public:
    explicit MediaAudioPlayer(const QUrl &file);
    ~MediaAudioPlayer() override;
    Q_DISABLE_COPY_MOVE(MediaAudioPlayer)

    [[nodiscard]] double currentTime() const override;
    void setCurrentTime(double seconds) override;
    [[nodiscard]] double duration() const override { return m_duration; }
    [[nodiscard]] bool isPlaying() const override;
    [[nodiscard]] float rate() const override { return m_rate; }
    void setRate(float rate) override;
    [[nodiscard]] bool enableRate() const override { return m_enableRate; }
    void setEnableRate(bool enabled) override;
    [[nodiscard]] bool play() override;
    void pause() override;
    void stop() override;

private:
    [[nodiscard]] bool hasOpenedMedia() const;
    void mediaStatusChanged();
    void applyRate();

    double m_duration = 0;
    float m_rate = 1.0f;
    bool m_enableRate = false;
    // A position asked for while the media player had not opened the file yet.
    std::optional<qint64> m_positionToApplyMs;
    // The last position asked for, answered until the media player reports it.
    mutable std::optional<qint64> m_requestedPositionMs;
    // Declared last: its signals reach the members above, so it goes first.
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};
