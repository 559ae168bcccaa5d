/*
 * Declares the capture backend that makes record streams on a PulseContext lent to it.
 */
#pragma once

#include "audio/AudioCaptureBackend.h"

class PulseContext;

// Record streams on the desktop's sound server.
class PulseCaptureBackend final : public AudioCaptureBackend
{
public:
    explicit PulseCaptureBackend(PulseContext &context)
        : m_context(context)
    {
    }

    [[nodiscard]] CaptureStreamPtr createStream(CaptureStreamSpec spec, CaptureStream::BufferHandler onBuffer) override;
    [[nodiscard]] QCoro::Task<bool> requestMicrophonePermission() override;

private:
    // Borrowed, not owned: the context must outlive the backend.
    PulseContext &m_context;
};
