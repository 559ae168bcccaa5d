// The sound-server module's entry: the only symbol the module exports.
#include "audio/PulseAudio.h"
#include "audio/PulseCaptureBackend.h"
#include "audio/PulseContext.h"
#include "audio/PulseDeviceDirectory.h"

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the context exists
// before the directory and the backend take their reference to it, and it outlives both.
class PulseConnection final : public SoundServerConnection
{
public:
    explicit PulseConnection(const QString &serverAddress)
        : m_context(serverAddress)
        , m_directory(m_context)
        , m_backend(m_context)
    {
    }

    AudioDeviceDirectory &directory() override { return m_directory; }
    AudioCaptureBackend &captureBackend() override { return m_backend; }
    QCoro::Task<bool> waitUntilAnswered(std::chrono::milliseconds timeout) override
    {
        return m_context.waitUntilAnswered(timeout);
    }

private:
    // First: the directory and the backend hold handles made on it.
    PulseContext m_context;
    PulseDeviceDirectory m_directory;
    PulseCaptureBackend m_backend;
};

class PulseAudioModule final : public PulseAudio
{
public:
    std::unique_ptr<SoundServerConnection> connect(const QString &serverAddress) override
    {
        return std::make_unique<PulseConnection>(serverAddress);
    }
};

} // namespace

// The name must match pulseAudioEntryName, and C linkage keeps it unmangled for lookup. Callers
// share one static object and must not delete it, which the protected destructor of PulseAudio
// also prevents.
extern "C" __attribute__((visibility("default"))) PulseAudio *voxtide_pulse_audio()
{
    static PulseAudioModule module;
    return &module;
}
