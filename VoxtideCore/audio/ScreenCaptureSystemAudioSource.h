#pragma once

#include "audio/CaptureStream.h"
#include "audio/ScreenAudioCaptureTarget.h"
#include "audio/ScreenAudioTargetInfo.h"
#include "foundation/DelayedCalls.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <atomic>
#include <chrono>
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
// An application's playback stream comes and goes with what it plays (a paused or
// reloaded tab, a player moving to the next video), and the server either ends the
// monitor stream with it or leaves it hearing nothing. So when the captured playback
// stream goes, the source follows the same application (by the identity or the process
// the target names) to its next playback stream; only when none comes within
// followGrace does the capture end, with AudioError noInput.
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
    // How long an application whose playback stream went has to start another one.
    static constexpr std::chrono::milliseconds followGrace{5000};

    // `delayedCalls` times the grace of an application that stopped playing.
    ScreenCaptureSystemAudioSource(AudioDeviceDirectory &directory, AudioCaptureBackend &backend,
                                   WindowSystem &windowSystem, DelayedCalls &delayedCalls,
                                   QObject *parent = nullptr);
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
    // A capture is on: a stream runs, or the application's next stream is awaited.
    [[nodiscard]] bool isCapturing() const { return m_stream != nullptr || m_following; }
    [[nodiscard]] bool isFollowing() const { return m_following; }
    // The application's playback stream captured now; absent for the whole system.
    [[nodiscard]] std::optional<AudioObjectID> monitoredSinkInput() const { return m_monitoredSinkInput; }
    // The capture hears nothing: asks the server whether the captured playback stream is
    // still there (a server may drop it without ending the monitor stream).
    void checkStillPlaying();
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

    // Which playback streams belong to the captured application.
    struct Application
    {
        std::optional<QString> identity; // an application target
        std::optional<qint64> processID; // a window target
        [[nodiscard]] bool owns(const SinkInputInfo &input) const;
    };
    struct Resolved
    {
        CaptureStreamSpec spec;
        std::optional<Application> application;
    };

    [[nodiscard]] Resolved resolve(const std::optional<ScreenAudioCaptureTarget> &target);
    [[nodiscard]] CaptureStreamSpec applicationSpec(const SinkInputInfo &input);
    [[nodiscard]] CaptureStreamPtr makeStream(CaptureStreamSpec spec);
    void handleInterrupted();
    void handleSnapshot();
    void beginFollowing(std::exception_ptr reason);
    void followIfPlaying();
    [[nodiscard]] QCoro::Task<void> attach(SinkInputInfo input);
    void giveUpFollowing();
    void forgetCapture();

    AudioDeviceDirectory &m_directory;
    AudioCaptureBackend &m_backend;
    WindowSystem &m_windowSystem;
    DelayedCalls &m_delayedCalls;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    StopCallback m_onStop;
    CaptureStreamPtr m_stream;
    quint64 m_nextToken = 1;

    // The application captured and its playback stream; absent for the whole system.
    std::optional<Application> m_application;
    std::optional<AudioObjectID> m_monitoredSinkInput;
    // Between the loss of the application's stream and its next one (or the end).
    bool m_following = false;
    bool m_attaching = false;
    CaptureStream *m_attachingStream = nullptr; // owned by the attach under way
    QList<AudioObjectID> m_triedSinkInputs; // gone or refused while following
    std::unique_ptr<DelayedCalls::Pending> m_followDeadline;
    // Moved on by every start and stop, so that an attach that finishes late gives up.
    quint64 m_generation = 0;
};
