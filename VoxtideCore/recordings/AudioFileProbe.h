#pragma once

class AudioFileDecoder;

// Reads an opened audio file far enough to know that it can be played (opening it
// found an audio track with a decoder on this computer; the probe checks that the
// track's first audio decodes) and how long it is. Runs on the caller's thread; a few
// milliseconds for a recording, longer only for a file that declares no length, whose
// packets are then counted.
class AudioFileProbe final
{
public:
    AudioFileProbe() = delete;

    // The playable length in seconds of an opened file (0 when the file declares none
    // and holds no timed packet). Throws AudioPlayerError when the file cannot be
    // played. Reads from where the decoder stands and leaves it anywhere: seek before
    // decoding on.
    [[nodiscard]] static double playableDuration(AudioFileDecoder &decoder);
};
