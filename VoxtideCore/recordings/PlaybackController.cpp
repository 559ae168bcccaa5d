#include "recordings/PlaybackController.h"

#include "recordings/AudioPlayerError.h"
#include "recordings/PlaybackMedia.h"
#include "recordings/PlaybackTime.h"

#include <QThread>

#include <algorithm>
#include <utility>

PlaybackController::PlaybackController(AudioPlayerFactory makePlayer, QObject *parent)
    : QObject(parent)
    , m_makePlayer(makePlayer ? std::move(makePlayer) : AudioPlayerFactory(&PlaybackController::defaultMakePlayer))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(positionInterval);
    // The timer is the controller's own, so no step runs once it is gone. Qt timers
    // also fire while a menu is open or a slider is dragged, as the position must.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        Q_ASSERT(QThread::currentThread() == thread());
        tick();
    });
}

PlaybackController::~PlaybackController() = default;

std::shared_ptr<AudioPlaying> PlaybackController::defaultMakePlayer(const QUrl &file)
{
    // Without the player module nothing plays; the reason is in the audio log.
    PlaybackMedia *media = PlaybackMedia::load();
    if (!media)
        throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, {});
    return media->openPlayer(file);
}

void PlaybackController::setRate(float rate)
{
    m_rate = rate;
    Q_EMIT changed();
    if (m_player)
        m_player->setRate(rate);
}

void PlaybackController::load(const QString &recordingID, const QUrl &file)
{
    if (m_player && m_recordingID == recordingID)
        return;
    stop();

    std::shared_ptr<AudioPlaying> player = m_makePlayer(file);
    // The speed has an effect only once enabled.
    player->setEnableRate(true);
    player->setRate(m_rate);

    m_player = std::move(player);
    m_recordingID = recordingID;
    // A length that is no number, or below zero, would make every seek land outside.
    m_durationMs = std::max<qint64>(0, playbackMilliseconds(m_player->duration()));
    m_positionMs = 0;
    Q_EMIT changed();
}

bool PlaybackController::play(std::optional<qint64> fromMs)
{
    if (!m_player)
        return false;
    const qint64 previousPositionMs = m_positionMs;

    if (fromMs)
        seek(*fromMs);
    else if (m_durationMs <= 0 || m_positionMs < m_durationMs)
        m_player->setCurrentTime(playbackSeconds(m_positionMs));
    else
        seek(0); // played to the end: again from the start

    if (m_player->play()) {
        m_isPlaying = true;
        m_timer.start(); // restarted: the first step comes a whole interval after the start
        Q_EMIT changed();
        return true;
    }
    m_player->pause();
    seek(previousPositionMs);
    m_isPlaying = false;
    m_timer.stop();
    Q_EMIT changed();
    return false;
}

void PlaybackController::pause()
{
    // The published position catches up with the player, or records the end.
    tick();
    if (m_player)
        m_player->pause();
    m_isPlaying = false;
    m_timer.stop();
    Q_EMIT changed();
}

void PlaybackController::stop()
{
    if (m_player)
        m_player->stop();
    m_player.reset();
    m_recordingID.reset();
    m_isPlaying = false;
    m_positionMs = 0;
    m_durationMs = 0;
    m_timer.stop();
    Q_EMIT changed();
}

void PlaybackController::seek(qint64 toMs)
{
    const qint64 target = std::min(std::max<qint64>(toMs, 0), m_durationMs);
    if (m_player)
        m_player->setCurrentTime(playbackSeconds(target));
    m_positionMs = target;
    Q_EMIT changed();
}

void PlaybackController::tick()
{
    if (!m_player || !m_isPlaying)
        return;
    if (!m_player->isPlaying()) {
        // The player stopped by itself: the audio ran out.
        m_isPlaying = false;
        m_positionMs = m_durationMs;
        m_timer.stop();
    } else {
        m_positionMs = playbackMilliseconds(m_player->currentTime());
    }
    Q_EMIT changed();
}
