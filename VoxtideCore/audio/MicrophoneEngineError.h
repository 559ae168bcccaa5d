#pragma once

#include "audio/RecordStreamError.h"

// A failure of the microphone's record stream: the sound server refused it, it died
// while opening, or it could not be resumed. `code` is the sound server's error code,
// or formatChangedWhileOpening.
class MicrophoneEngineError final : public RecordStreamError
{
public:
    // The device went away and came back in another shape while its stream was
    // opening, as a Bluetooth headset does when it switches to its microphone
    // profile. Worth retrying on a fresh stream.
    static constexpr int formatChangedWhileOpening = -10868;

    using RecordStreamError::RecordStreamError;
};
