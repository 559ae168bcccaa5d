#pragma once

#include "recordings/AudioPlaying.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

// The one player of recordings: it holds the audio of one recording at a time and
// publishes where playback stands (the recording, position, duration, playing state
// and speed), which the detail page, the chapter list and the note links follow. It
// knows a recording only by its identifier and file; whether a recording may be played
// is decided by its callers.
//
// While playing, a timer reads the player's position 30 times a second; nothing fires
// otherwise. `changed` follows every operation that set published values, also when
// they stayed the same (so each timer step sends it); views coalesce what they redraw.
//
// Main thread only; every operation is synchronous.
class PlaybackController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaybackController)

public:
    // The speeds offered to the user, in menu order. The controller accepts any.
    static constexpr std::array<float, 5> availableRates{0.75f, 1.0f, 1.25f, 1.5f, 2.0f};
    static constexpr std::chrono::milliseconds positionInterval{33}; // 1/30 s

    // Without a factory, files are opened by defaultMakePlayer.
    explicit PlaybackController(AudioPlayerFactory makePlayer = {}, QObject *parent = nullptr);
    ~PlaybackController() override;

    // This computer's player for a local file; throws AudioPlayerError when the file
    // cannot be read or decoded.
    [[nodiscard]] static std::shared_ptr<AudioPlaying> defaultMakePlayer(const QUrl &file);

    // The recording whose audio is loaded; none when nothing is.
    [[nodiscard]] const std::optional<QString> &recordingID() const { return m_recordingID; }
    [[nodiscard]] qint64 positionMs() const { return m_positionMs; }
    // 0 while nothing is loaded.
    [[nodiscard]] qint64 durationMs() const { return m_durationMs; }
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    // Survives loading another recording and stopping; given to every player loaded.
    [[nodiscard]] float rate() const { return m_rate; }
    void setRate(float rate);

    // Loads a recording's audio at position 0, paused. The recording that is already
    // loaded stays as it is. Anything else loaded is stopped first, so when the factory
    // throws, its error propagates and nothing is loaded.
    void load(const QString &recordingID, const QUrl &file);
    // Plays from `fromMs` (clamped like a seek), or without one from where the
    // controller stands (from the start once the end was reached). False when nothing
    // is loaded or the player refuses; a refusal leaves the controller paused at the
    // position it had.
    [[nodiscard]] bool play(std::optional<qint64> fromMs = std::nullopt);
    // Publishes the player's last position (or the end, when it was reached) and pauses.
    void pause();
    // Unloads everything; the speed stays.
    void stop();
    // Moves to `toMs` clamped to 0 ... durationMs, also while paused.
    void seek(qint64 toMs);

    // Whether the position timer runs; it does exactly while playing.
    [[nodiscard]] bool hasPositionTimer() const { return m_timer.isActive(); }

Q_SIGNALS:
    void changed();

private:
    void tick();

    std::optional<QString> m_recordingID;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    bool m_isPlaying = false;
    float m_rate = 1.0f;
    std::shared_ptr<AudioPlaying> m_player;
    AudioPlayerFactory m_makePlayer;
    QTimer m_timer;
};
