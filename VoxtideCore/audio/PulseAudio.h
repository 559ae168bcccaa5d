#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>

class AudioCaptureBackend;
class AudioDeviceDirectory;

// The sound server's side of capture lives in a module of its own, so that the app maps
// libpulse (and the dozen libraries behind it) only once the device list or a capture is
// first needed. The module implements these interfaces; the errors of its streams
// (MicrophoneEngineError, SystemAudioStreamError, CaptureCancelled) come out of their calls
// with their kinds and texts as if the code were linked in.

// One connection of this process to the sound server, with the device directory and the
// capture backend on it. Main thread only; the directory and the backend live as long as
// the connection, and every stream made by the backend must go before it.
class SoundServerConnection
{
public:
    virtual ~SoundServerConnection() = default;

    [[nodiscard]] virtual AudioDeviceDirectory &directory() = 0;
    [[nodiscard]] virtual AudioCaptureBackend &captureBackend() = 0;
    // Resolves once the server has answered the first connection attempt: true when
    // connected, false when it refused or `timeout` passed first. Reconnecting goes on
    // in the background either way.
    [[nodiscard]] virtual QCoro::Task<bool> waitUntilAnswered(std::chrono::milliseconds timeout) = 0;
};

class PulseAudio
{
public:
    // Starts connecting in the background; never blocks on the server. An empty address
    // means the usual server (PULSE_SERVER, XDG_RUNTIME_DIR ...).
    [[nodiscard]] virtual std::unique_ptr<SoundServerConnection> connect(const QString &serverAddress) = 0;

    // The module's object, opened on the first call from any thread; null when the module
    // cannot be opened, with the reason logged in the audio log (once) and in `reason`.
    [[nodiscard]] static PulseAudio *load(QString *reason = nullptr);
    // Whether load() would return without opening anything.
    [[nodiscard]] static bool isSettled();

protected:
    ~PulseAudio() = default; // the module's own object, alive as long as the process
};

// The module's entry: its one object.
extern "C" {
using PulseAudioEntry = PulseAudio *(*)();
}
inline constexpr char pulseAudioModuleFile[] = "libvoxtide_pulse_audio.so";
inline constexpr char pulseAudioEntryName[] = "voxtide_pulse_audio";
