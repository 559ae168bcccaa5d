/*
 * Answers the controller from plain fields and writes each of its changing calls to one list, so a
 * test can check values and order together.
 */
#include "recordings/FakeAudioPlayer.h"

FakeAudioPlayer::FakeAudioPlayer(double duration)
    : m_duration(duration)
{
}

void FakeAudioPlayer::setCurrentTime(double seconds)
{
    calls << QStringLiteral("currentTime=") + QString::number(seconds);
    m_currentTime = seconds;
}

void FakeAudioPlayer::setRate(float rate)
{
    calls << QStringLiteral("rate=") + QString::number(rate);
    m_rate = rate;
}

void FakeAudioPlayer::setEnableRate(bool enabled)
{
    calls << QStringLiteral("enableRate=") + QString::number(int(enabled));
    m_enableRate = enabled;
}

bool FakeAudioPlayer::play()
{
    calls << QStringLiteral("play");
    // A refused play also clears a playing state that was set before.
    m_playing = startsPlaying;
    return startsPlaying;
}

void FakeAudioPlayer::pause()
{
    calls << QStringLiteral("pause");
    m_playing = false;
}

void FakeAudioPlayer::stop()
{
    calls << QStringLiteral("stop");
    m_playing = false;
}

void FakeAudioPlayer::reachEnd()
{
    // Not added to calls, since the controller did not ask for it.
    m_currentTime = m_duration;
    m_playing = false;
}
