#pragma once

#include "audio/AudioFrameClock.h"
#include "audio/CaptureStream.h"
#include "audio/MicrophoneDevice.h"
#include "audio/NormalizedAudioFrame.h"
#include "audio/PCMNormalizer.h"
#include "audio/ScreenAudioCaptureTarget.h"
#include "foundation/DelayedCalls.h"
#include "foundation/MainThreadRelay.h"
#include "model/AudioInputKind.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AudioCaptureBackend;
class AudioDeviceDirectory;
class CaptureThread;
class RecordingWriteError;
class RecordingWriter;
class ScreenCaptureSystemAudioSource;
class WindowSystem;

// Captures the sound of a live session: a microphone, or the system's, one
// application's or one window's sound. Every buffer goes through the frame pipeline on
// the capture thread (normalised to 24 kHz mono 16-bit, appended to the recording,
// numbered and timed) and reaches onFrame there. A microphone capture follows device
// changes, rebuilds itself after interruptions and moves to another device when its
// own is gone or keeps failing.
//
// Main thread only, except onFrame, which is called on the capture thread. The
// coordinator never shows anything: its owner learns of problems from start()'s
// error and the callbacks; the rest goes to the audio log.
class AudioCaptureCoordinator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioCaptureCoordinator)

public:
    using FrameCallback = std::function<void(const NormalizedAudioFrame &)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;
    using SilentInputCallback = std::function<void(const QString &microphoneName)>;
    using MicrophoneMovedCallback
        = std::function<void(const MicrophoneDevice &from, const MicrophoneDevice &to, bool notify)>;
    using DevicesChangedCallback = std::function<void()>;
    using RecordingFailureCallback = std::function<void(const RecordingWriteError &)>;

    // A microphone that has delivered nothing for this long since its capture began or
    // resumed is reported, once, to onSilentInput.
    static constexpr std::chrono::milliseconds silentInputAfter{6000};
    // System audio that has delivered nothing for this long is silence on the recording's
    // timeline (a paused video, an application between two streams), filled in as time
    // passes so that the file and the frames keep the session's length; the server is
    // then asked whether the captured application still plays.
    static constexpr std::chrono::milliseconds systemAudioSilenceAfter{3000};
    static constexpr std::chrono::milliseconds systemAudioWatchInterval{500};

    // The dependencies outlive the coordinator. `delayedCalls` times the silent-input and
    // system-audio watches and the wait for an application's next stream; null for Qt's timers.
    AudioCaptureCoordinator(AudioDeviceDirectory &directory, AudioCaptureBackend &backend, WindowSystem &windowSystem,
                            DelayedCalls *delayedCalls = nullptr, QObject *parent = nullptr);
    ~AudioCaptureCoordinator() override;

    // Set once by the owner, before the first start.
    void setOnFrame(FrameCallback callback) { m_onFrame = std::move(callback); }
    void setOnCaptureError(ErrorCallback callback) { m_onCaptureError = std::move(callback); }
    void setOnSilentInput(SilentInputCallback callback) { m_onSilentInput = std::move(callback); }
    void setOnMicrophoneMoved(MicrophoneMovedCallback callback) { m_onMicrophoneMoved = std::move(callback); }
    void setOnInputDevicesChanged(DevicesChangedCallback callback) { m_onInputDevicesChanged = std::move(callback); }
    // The recording file could not be written: capture and the session go on, but the
    // owner must not later say the recording was saved. Called on the main thread, once
    // per recording.
    void setOnRecordingFailure(RecordingFailureCallback callback) { m_onRecordingFailure = std::move(callback); }

    // Returns once capture runs; throws AudioError (permissionDenied, noInput, or
    // converterUnavailable when the capture module cannot be opened),
    // MicrophoneEngineError, SystemAudioStreamError, or CaptureCancelled when a stop
    // arrived meanwhile. A second start while running or starting returns at once.
    [[nodiscard]] QCoro::Task<void> start(AudioInputKind kind, std::optional<QUrl> recordingURL);
    // Stops at once; finishing the recording file goes on in the background.
    void stop();
    void pause();
    void resume();
    // Returns once every recording taken by a stop has been finished.
    [[nodiscard]] QCoro::Task<void> waitForRecordingFinish();

    [[nodiscard]] bool isRunning() const { return m_isRunning; }
    [[nodiscard]] bool isPaused() const { return m_isPaused.load(); }
    [[nodiscard]] bool isStarting() const { return m_isStarting; }
    [[nodiscard]] qint64 mediaClockMs() const { return m_clock.mediaClockMs(); }
    // The number the next frame will carry; a stop keeps it, the next start begins at 0.
    [[nodiscard]] qint64 sequence() const { return m_clock.sequence(); }
    [[nodiscard]] const std::optional<MicrophoneDevice> &capturingMicrophone() const { return m_capturingMicrophone; }

    [[nodiscard]] const std::optional<QString> &preferredMicrophoneID() const { return m_preferredMicrophoneID; }
    // Any write, also of the same value, moves a running microphone capture.
    void setPreferredMicrophoneID(std::optional<QString> id);

    [[nodiscard]] const std::optional<ScreenAudioCaptureTarget> &screenAudioTarget() const
    {
        return m_screenAudioTarget;
    }
    // Read by the next system-audio start; a running stream does not move.
    void setScreenAudioTarget(std::optional<ScreenAudioCaptureTarget> target)
    {
        m_screenAudioTarget = std::move(target);
    }

    // The microphone a capture uses or would use; "Default microphone", the placeholder the
    // model starts with, until the devices have been listed (the sound server is connected
    // on first use).
    [[nodiscard]] QString currentMicrophoneName() const;
    [[nodiscard]] QList<MicrophoneDevice> availableMicrophones() const;
    [[nodiscard]] std::optional<MicrophoneDevice> defaultMicrophone() const;
    [[nodiscard]] bool isProcessRunningAudioInput() const;
    // Whether the devices above are what the server has; false until the first listing.
    [[nodiscard]] bool hasListedDevices() const;
    // Lists the devices, connecting to the sound server first when nothing has yet; the
    // microphones' owner hears of a change as after any listing. Bounded by short timeouts;
    // never throws.
    [[nodiscard]] QCoro::Task<void> listDevices();

    [[nodiscard]] ScreenCaptureSystemAudioSource &systemAudioSource() { return *m_systemAudioSource; }

    // Returns once every buffer handed over so far has been through the frame pipeline.
    void waitForCapturedBuffers();

private:
    // Frame pipeline (capture thread).
    void handleCapturedBuffer(CapturedBuffer buffer);
    [[nodiscard]] std::shared_ptr<RecordingWriter> currentWriter();
    [[nodiscard]] CaptureStream::BufferHandler bufferHandler(quint64 token);
    quint64 beginStream();
    void resetClock();

    // Recording.
    void installWriter(std::optional<QUrl> url);
    void finishNextRecording();

    // Microphone path.
    [[nodiscard]] QCoro::Task<void> startMicrophone(bool resetClock);
    [[nodiscard]] QCoro::Task<void> openMicrophone();
    [[nodiscard]] QCoro::Task<void> startEngineFollowingFormatChange();
    [[nodiscard]] QCoro::Task<void> reinstallTap();
    void tearDownMicrophone();
    void installTap(const PCMBufferFormat &format);
    void removeTap();
    [[nodiscard]] std::optional<PCMBufferFormat> selectedInputFormat() const;
    [[nodiscard]] bool isEngineRunning() const;
    void installConfigurationObserver();
    void removeConfigurationObserver();
    void startSilentInputWatch();
    void checkStillInUse(quint64 generation);

    // System-audio timeline.
    void startSystemAudioWatch(quint64 token);
    void watchSystemAudio();
    void fillSilence();
    [[nodiscard]] std::chrono::milliseconds capturingTime() const;

    // Recovery and device changes.
    void handleDeviceListChange();
    void verifyCapturingMicrophonePresent();
    void handleConfigurationChange();
    [[nodiscard]] QCoro::Task<void> rebuildCapture();
    [[nodiscard]] QCoro::Task<void> restartMicrophone(bool allowDeviceFallback);
    [[nodiscard]] QCoro::Task<void> moveToPreferredMicrophone();
    void launchRebuild();
    void reportCaptureError(std::exception_ptr error);
    void notifyMoved(const MicrophoneDevice &from, const MicrophoneDevice &to, bool notify);

    AudioDeviceDirectory &m_directory;
    AudioCaptureBackend &m_backend;
    std::unique_ptr<DelayedCalls> m_ownDelayedCalls;
    DelayedCalls &m_delayedCalls;

    FrameCallback m_onFrame;
    ErrorCallback m_onCaptureError;
    SilentInputCallback m_onSilentInput;
    MicrophoneMovedCallback m_onMicrophoneMoved;
    DevicesChangedCallback m_onInputDevicesChanged;
    RecordingFailureCallback m_onRecordingFailure;

    bool m_isRunning = false;
    std::atomic<bool> m_isPaused{false};
    bool m_isStarting = false;
    std::optional<QString> m_preferredMicrophoneID;
    std::optional<MicrophoneDevice> m_capturingMicrophone;
    std::optional<ScreenAudioCaptureTarget> m_screenAudioTarget;

    // The microphone "engine": the record stream on the selected source.
    CaptureStreamPtr m_microphoneStream;
    std::optional<QString> m_selectedSourceName;
    bool m_hasInputTap = false;
    QMetaObject::Connection m_configurationObserver;

    // Frame pipeline state, used on the capture thread.
    PCMNormalizer m_normalizer;
    AudioFrameClock m_clock;
    std::atomic<quint64> m_acceptedStream{0};
    quint64 m_nextStreamToken = 1;
    std::mutex m_writerMutex;
    std::shared_ptr<RecordingWriter> m_writer;

    // Writers taken by stops, finished one after another in stop order.
    std::deque<std::shared_ptr<RecordingWriter>> m_finishing;
    bool m_finishInProgress = false;

    // How long system audio has been captured, pauses left out, on the delayed calls' clock.
    std::chrono::milliseconds m_capturedBefore{0};
    std::optional<std::chrono::milliseconds> m_capturingSince;
    std::unique_ptr<DelayedCalls::Pending> m_systemAudioWatch;
    quint64 m_systemAudioToken = 0;
    // Counted on the sound server's thread, read by the watch.
    std::atomic<quint64> m_systemAudioBuffers{0};
    quint64 m_watchedBuffers = 0;
    std::chrono::milliseconds m_lastDeliveryAt{0};
    bool m_askedStillPlaying = false;
    qint64 m_silenceQueuedUntilMs = 0;

    std::unique_ptr<ScreenCaptureSystemAudioSource> m_systemAudioSource;
    std::shared_ptr<MainThreadRelay> m_relay = MainThreadRelay::create(this);

    quint64 m_captureGeneration = 0;
    int m_microphoneStartsInFlight = 0;
    std::unique_ptr<DelayedCalls::Pending> m_silentInputWatch;
    qint64 m_silentInputSequence = 0;
    std::deque<std::chrono::steady_clock::time_point> m_recentRecoveries;
    bool m_configurationChangedWhilePaused = false;
    QSet<QString> m_abandonedMicrophones;

    // Last: it runs the pipeline over the fields above and must stop before they go.
    std::unique_ptr<CaptureThread> m_captureThread;

Q_SIGNALS:
    void recordingsFinished();
};
