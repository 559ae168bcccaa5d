/*
 * Creates PulseAudio record streams on a shared context and answers the permission request with
 * yes, without asking.
 */
#include "audio/PulseCaptureBackend.h"

#include "audio/PulseCaptureStream.h"

CaptureStreamPtr PulseCaptureBackend::createStream(CaptureStreamSpec spec, CaptureStream::BufferHandler onBuffer)
{
    return CaptureStreamPtr(new PulseCaptureStream(m_context, std::move(spec), std::move(onBuffer)));
}

QCoro::Task<bool> PulseCaptureBackend::requestMicrophonePermission()
{
    co_return true;
}
