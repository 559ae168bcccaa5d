#pragma once

#include "recordings/AudioPlaying.h"

#include <QString>
#include <QStringList>

// The player of tests: it plays nothing, moves only when the test moves it, and records
// what the controller asked of it.
class FakeAudioPlayer final : public AudioPlaying
{
public:
    explicit FakeAudioPlayer(double duration = 0);

    [[nodiscard]] double currentTime() const override { return m_currentTime; }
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

    // What play() answers; a refusing player stays paused.
    bool startsPlaying = true;

    // The speed the sound would play at: the rate only once it was enabled.
    [[nodiscard]] float effectiveRate() const { return m_enableRate ? m_rate : 1.0f; }
    // The audio moves on by itself, as a playing player's would.
    void advanceTo(double seconds) { m_currentTime = seconds; }
    // The audio ran out: the player stops producing sound at its end.
    void reachEnd();

    // Every call the controller made, in order: "currentTime=1.5", "rate=2", "enableRate=1",
    // "play", "pause", "stop".
    QStringList calls;

private:
    double m_currentTime = 0;
    double m_duration = 0;
    bool m_playing = false;
    float m_rate = 1.0f;
    bool m_enableRate = false;
};
