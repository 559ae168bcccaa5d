#pragma once

#include <QString>

// Reads an audio file far enough to know that it can be played: it opens, holds an
// audio track with a decoder on this computer, and the track's first audio decodes.
// Runs on the caller's thread; a few milliseconds for a recording, longer only for a
// file that declares no length, whose packets are then counted.
class AudioFileProbe final
{
public:
    AudioFileProbe() = delete;

    // The playable length in seconds (0 when the file declares none and holds no
    // timed packet). Throws AudioPlayerError when the file cannot be played.
    [[nodiscard]] static double playableDuration(const QString &path);
};
