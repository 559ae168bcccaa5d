#pragma once

#include "audio/CaptureStream.h"

#include <QCoroTask>

// Makes record streams on the sound server. Main thread only.
class AudioCaptureBackend
{
public:
    virtual ~AudioCaptureBackend() = default;

    // A new stream, not yet started. `onBuffer` runs on the sound server's thread.
    [[nodiscard]] virtual CaptureStreamPtr createStream(CaptureStreamSpec spec, CaptureStream::BufferHandler onBuffer)
        = 0;

    // Whether the user lets this program record from a microphone. The desktop's sound
    // server asks no one, so the real backend always agrees.
    [[nodiscard]] virtual QCoro::Task<bool> requestMicrophonePermission() = 0;
};
