#pragma once

#include <QUrl>

#include <functional>
#include <memory>

// The audio player the playback controller drives: one loaded audio file. Times are in
// seconds. Main thread only.
class AudioPlaying
{
public:
    virtual ~AudioPlaying() = default;

    // The playing position; setting it moves the player, also while it is paused.
    [[nodiscard]] virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    // The length of the loaded audio.
    [[nodiscard]] virtual double duration() const = 0;
    // Whether the player is producing sound; false again once the audio ran out.
    [[nodiscard]] virtual bool isPlaying() const = 0;
    // The speed factor; it has an effect only while enableRate is on.
    [[nodiscard]] virtual float rate() const = 0;
    virtual void setRate(float rate) = 0;
    [[nodiscard]] virtual bool enableRate() const = 0;
    virtual void setEnableRate(bool enabled) = 0;
    // Starts or resumes; false when the player cannot start.
    [[nodiscard]] virtual bool play() = 0;
    // Stops producing sound and keeps the position.
    virtual void pause() = 0;
    // Stops and releases the player's audio resources.
    virtual void stop() = 0;
};

// Opens an audio file for playing. Throws when the file cannot be read or decoded.
using AudioPlayerFactory = std::function<std::shared_ptr<AudioPlaying>(const QUrl &file)>;
