#include "recordings/MediaAudioPlayer.h"

#include "recordings/AudioFileProbe.h"
#include "recordings/AudioPlayerError.h"
#include "recordings/PlaybackTime.h"

#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaPlayer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(playbackLog, "com.voxtide.apple.recordings")

} // namespace

MediaAudioPlayer::MediaAudioPlayer(const QUrl &file)
{
    if (!file.isLocalFile())
        throw AudioPlayerError(AudioPlayerError::Kind::cannotOpen, QStringLiteral("Not a local file"));
    m_duration = AudioFileProbe::playableDuration(file.toLocalFile());

    m_output = std::make_unique<QAudioOutput>();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_output.get());
    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                     [this] { mediaStatusChanged(); });
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
                     [](QMediaPlayer::Error, const QString &text) {
                         qCWarning(playbackLog, "Playback failed: %s", qUtf8Printable(text));
                     });
    m_player->setSource(file);
}

MediaAudioPlayer::~MediaAudioPlayer()
{
    stop();
}

bool MediaAudioPlayer::hasOpenedMedia() const
{
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
        return true;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::InvalidMedia:
        return false;
    }
    return false;
}

void MediaAudioPlayer::mediaStatusChanged()
{
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
        // The media player drops positions and speeds it is given while it opens a file.
        if (m_positionToApplyMs)
            m_player->setPosition(*std::exchange(m_positionToApplyMs, std::nullopt));
        applyRate();
        break;
    case QMediaPlayer::EndOfMedia:
    case QMediaPlayer::InvalidMedia:
        m_requestedPositionMs.reset();
        break;
    default:
        break;
    }
}

double MediaAudioPlayer::currentTime() const
{
    const qint64 reported = m_player->position();
    // Right after a seek, and until the output has started after one, the media player
    // reports the position it had before; a position it reached is taken as current.
    if (m_requestedPositionMs && (m_positionToApplyMs || reported < *m_requestedPositionMs))
        return playbackSeconds(*m_requestedPositionMs);
    m_requestedPositionMs.reset();
    return playbackSeconds(reported);
}

void MediaAudioPlayer::setCurrentTime(double seconds)
{
    // Beyond the ends the media player's arithmetic is not to be trusted.
    const qint64 position = std::clamp<qint64>(playbackMilliseconds(seconds), 0, playbackMilliseconds(m_duration));
    m_requestedPositionMs = position;
    if (hasOpenedMedia())
        m_player->setPosition(position);
    else
        m_positionToApplyMs = position;
}

bool MediaAudioPlayer::isPlaying() const
{
    // A media player that failed (a decoder missing from GStreamer) may still say it
    // plays, silently and forever.
    return m_player->playbackState() == QMediaPlayer::PlayingState && m_player->error() == QMediaPlayer::NoError;
}

void MediaAudioPlayer::setRate(float rate)
{
    m_rate = rate;
    applyRate();
}

void MediaAudioPlayer::setEnableRate(bool enabled)
{
    m_enableRate = enabled;
    applyRate();
}

void MediaAudioPlayer::applyRate()
{
    if (!hasOpenedMedia())
        return;
    const float rate = m_enableRate ? m_rate : 1.0f;
    // Zero, negative (reverse) and non-finite speeds are nothing a listener asked for;
    // the player keeps the speed it has.
    if (!std::isfinite(rate) || rate <= 0)
        return;
    m_player->setPlaybackRate(rate);
}

bool MediaAudioPlayer::play()
{
    if (m_player->error() != QMediaPlayer::NoError)
        return false;
    m_player->play();
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void MediaAudioPlayer::pause()
{
    m_player->pause();
}

void MediaAudioPlayer::stop()
{
    m_player->stop();
    m_player->setSource(QUrl());
    m_positionToApplyMs.reset();
    m_requestedPositionMs.reset();
}
