#pragma once

#include "audio/CaptureStream.h"
#include "audio/ScreenAudioCaptureTarget.h"
#include "audio/ScreenAudioTargetInfo.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AudioCaptureBackend;
class AudioDeviceDirectory;
class WindowSystem;

// How the sound server names the applications that play: by the application
// properties of their playback streams.
namespace SoundApplications {
// "application.id", else "application.name", else "application.process.binary".
[[nodiscard]] QString identity(const SinkInputInfo &input);
[[nodiscard]] QString name(const SinkInputInfo &input);
[[nodiscard]] std::optional<qint64> processID(const SinkInputInfo &input);
} // namespace SoundApplications

// The sound the computer plays, captured from the sound server: everything an output
// plays (its monitor), or one application's playback alone (a monitor stream bound to
// that application's playback stream). A window stands for the application whose
// process owns it.
//
// Main thread only, except the buffer callback, which runs on the sound server's
// thread with a buffer of 48 kHz stereo float samples.
class ScreenCaptureSystemAudioSource final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenCaptureSystemAudioSource)

public:
    using BufferCallback = std::function<void(CapturedBuffer)>;
    using StopCallback = std::function<void(std::exception_ptr)>;

    static constexpr PCMBufferFormat captureFormat{PCMSampleFormat::float32, 48000, 2};
    static constexpr qint64 framesPerBuffer = 4800;

    ScreenCaptureSystemAudioSource(AudioDeviceDirectory &directory, AudioCaptureBackend &backend,
                                   WindowSystem &windowSystem, QObject *parent = nullptr);
    ~ScreenCaptureSystemAudioSource() override;

    // Displays first (the window system's order), then the applications that play
    // sound, then the windows on screen, each group sorted by name ignoring case.
    [[nodiscard]] QCoro::Task<QList<ScreenAudioTargetInfo>> availableTargets();

    // Starts capturing the target (absent: all sound, through the first display).
    // Throws AudioError noInput when the target is not there (the application plays
    // nothing, the window is gone or names no process), or the stream's error.
    [[nodiscard]] QCoro::Task<void> start(std::optional<ScreenAudioCaptureTarget> target);
    void stop();

    [[nodiscard]] bool hasStream() const { return m_stream != nullptr; }
    [[nodiscard]] bool isPaused() const { return m_shared->paused.load(); }
    // While paused, buffers are dropped here; the stream keeps running.
    void setPaused(bool paused) { m_shared->paused.store(paused); }

    // Set before each start; not changed while a stream runs.
    void setOnBuffer(BufferCallback callback) { m_shared->onBuffer = std::move(callback); }
    void setOnStop(StopCallback callback) { m_onStop = std::move(callback); }

    // The stream currently used: for tests.
    [[nodiscard]] CaptureStream *stream() const { return m_stream.get(); }

private:
    // What the sound server's thread reads for every buffer.
    struct Shared
    {
        std::atomic<bool> paused{false};
        BufferCallback onBuffer;
    };

    [[nodiscard]] CaptureStreamSpec resolve(const std::optional<ScreenAudioCaptureTarget> &target);
    void handleInterrupted();

    AudioDeviceDirectory &m_directory;
    AudioCaptureBackend &m_backend;
    WindowSystem &m_windowSystem;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    StopCallback m_onStop;
    CaptureStreamPtr m_stream;
    quint64 m_nextToken = 1;
};
