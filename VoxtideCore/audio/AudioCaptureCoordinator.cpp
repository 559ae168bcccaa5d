#include "audio/AudioCaptureCoordinator.h"

#include "audio/AudioCaptureBackend.h"
#include "audio/AudioDeviceDirectory.h"
#include "audio/AudioError.h"
#include "audio/AudioLog.h"
#include "audio/CaptureCancelled.h"
#include "audio/CaptureCodecsInBackground.h"
#include "audio/CaptureErrorText.h"
#include "audio/CaptureThread.h"
#include "audio/MicrophoneDevices.h"
#include "audio/RecordingWriter.h"
#include "audio/ScreenCaptureSystemAudioSource.h"
#include "foundation/PollUntil.h"

#include <QPointer>
#include <QTimer>

using namespace std::chrono_literals;

AudioCaptureCoordinator::AudioCaptureCoordinator(AudioDeviceDirectory &directory, AudioCaptureBackend &backend,
                                                 WindowSystem &windowSystem, DelayedCalls *delayedCalls,
                                                 QObject *parent)
    : QObject(parent)
    , m_directory(directory)
    , m_backend(backend)
    , m_ownDelayedCalls(delayedCalls ? nullptr : std::make_unique<QtDelayedCalls>())
    , m_delayedCalls(delayedCalls ? *delayedCalls : *m_ownDelayedCalls)
    , m_systemAudioSource(
          std::make_unique<ScreenCaptureSystemAudioSource>(directory, backend, windowSystem, m_delayedCalls))
    , m_captureThread(std::make_unique<CaptureThread>([this](CapturedBuffer b) { handleCapturedBuffer(std::move(b)); }))
{
    // The device listeners live as long as the coordinator.
    connect(&m_directory, &AudioDeviceDirectory::inputDevicesChanged, this,
            &AudioCaptureCoordinator::handleDeviceListChange);
}

AudioCaptureCoordinator::~AudioCaptureCoordinator()
{
    m_relay->close();
    // No stream may call into a coordinator that is going away.
    m_systemAudioSource->stop();
    m_microphoneStream.reset();
    m_captureThread.reset();
}

// MARK: - Frame pipeline

CaptureStream::BufferHandler AudioCaptureCoordinator::bufferHandler(quint64 token)
{
    CaptureThread *thread = m_captureThread.get();
    // Runs on the PulseAudio thread; must not block: it stamps and queues the copy.
    return [thread, token](CapturedBuffer buffer) {
        buffer.streamToken = token;
        thread->push(std::move(buffer));
    };
}

quint64 AudioCaptureCoordinator::beginStream()
{
    const quint64 token = m_nextStreamToken++;
    m_acceptedStream.store(token);
    return token;
}

void AudioCaptureCoordinator::handleCapturedBuffer(CapturedBuffer buffer)
{
    // A late buffer of a stream that was replaced or stopped belongs to nothing now.
    if (buffer.streamToken != m_acceptedStream.load())
        return;
    if (m_isPaused.load())
        return;

    QByteArray pcm;
    try {
        pcm = m_normalizer.normalize(buffer.view());
    } catch (...) {
        qCCritical(audioLog, "Audio buffer normalization failed: %s",
                   qUtf8Printable(captureErrorDescription(std::current_exception())));
        return;
    }
    // A buffer that yields no samples gets no frame, no number and no recording bytes.
    if (pcm.isEmpty())
        return;

    if (std::shared_ptr<RecordingWriter> writer = currentWriter())
        writer->write(pcm);

    std::optional<NormalizedAudioFrame> frame =
        m_clock.makeFrame(std::move(pcm), buffer.sampleTime, double(buffer.format.sampleRate));
    if (frame && m_onFrame)
        m_onFrame(*frame);
}

std::shared_ptr<RecordingWriter> AudioCaptureCoordinator::currentWriter()
{
    std::lock_guard lock(m_writerMutex);
    return m_writer;
}

void AudioCaptureCoordinator::resetClock()
{
    // Nothing of an earlier capture may be numbered in this one.
    m_captureThread->discardPending();
    m_normalizer.reset();
    m_clock.resetClock();
}

void AudioCaptureCoordinator::waitForCapturedBuffers()
{
    m_captureThread->waitUntilIdle();
}

// MARK: - Recording

void AudioCaptureCoordinator::installWriter(std::optional<QUrl> url)
{
    std::shared_ptr<RecordingWriter> writer;
    if (url) {
        writer = std::make_shared<RecordingWriter>(*url);
        // Called on the writer's thread; the owner hears of it on the main thread.
        writer->setOnFailure([relay = m_relay, this](const RecordingWriteError &error) {
            relay->post([this, error] {
                if (m_onRecordingFailure)
                    m_onRecordingFailure(error);
            });
        });
    }
    std::shared_ptr<RecordingWriter> replaced;
    {
        std::lock_guard lock(m_writerMutex);
        replaced = std::exchange(m_writer, std::move(writer));
    }
    // A writer still held from a failed start never received a byte; dropping it leaves no file.
}

void AudioCaptureCoordinator::finishNextRecording()
{
    if (m_finishInProgress)
        return;
    if (m_finishing.empty()) {
        Q_EMIT recordingsFinished();
        return;
    }
    m_finishInProgress = true;
    std::shared_ptr<RecordingWriter> writer = m_finishing.front();
    writer->finish([relay = m_relay, this] {
        // On the writer's thread: the next finish starts on the main thread.
        relay->post([this] {
            m_finishInProgress = false;
            if (!m_finishing.empty())
                m_finishing.pop_front();
            finishNextRecording();
        });
    });
}

QCoro::Task<void> AudioCaptureCoordinator::waitForRecordingFinish()
{
    QPointer self(this);
    std::function<bool()> condition
        = [self] { return !self || (!self->m_finishInProgress && self->m_finishing.empty()); };
    co_await pollUntil(std::move(condition), std::chrono::milliseconds(-1), 10ms);
}

// MARK: - Start, stop, pause, resume

QCoro::Task<void> AudioCaptureCoordinator::start(AudioInputKind kind, std::optional<QUrl> recordingURL)
{
    if (m_isRunning || m_isStarting)
        co_return;
    m_isStarting = true;
    {
        // Every buffer goes through the capture module's resampler, and a recording through
        // its encoder: without the module no capture starts. Opened here, on the first start,
        // and not with the app; the reason it cannot be is in the audio log.
        const quint64 generation = m_captureGeneration;
        QPointer self(this);
        CaptureCodecs *codecs = co_await openCaptureCodecsInBackground();
        if (!self)
            co_return;
        if (!codecs || generation != m_captureGeneration) {
            m_isStarting = false;
            if (!codecs)
                throw AudioError::converterUnavailable();
            throw CaptureCancelled();
        }
    }
    m_isPaused.store(false);
    m_capturingMicrophone.reset();
    m_abandonedMicrophones.clear();
    installWriter(std::move(recordingURL));

    QPointer self(this);
    std::exception_ptr failure;

    if (kind == AudioInputKind::system || kind == AudioInputKind::tab) {
        const quint64 generation = m_captureGeneration;
        resetClock();
        const quint64 token = beginStream();
        // Runs on the PulseAudio thread; must not block.
        m_systemAudioSource->setOnBuffer(
            [handler = bufferHandler(token), delivered = &m_systemAudioBuffers](CapturedBuffer buffer) {
                delivered->fetch_add(1);
                handler(std::move(buffer));
            });
        m_systemAudioSource->setOnStop([self](std::exception_ptr error) {
            if (!self || !self->m_isRunning)
                return;
            self->m_isRunning = false;
            self->m_systemAudioWatch.reset();
            if (self->m_onCaptureError)
                self->m_onCaptureError(error);
        });
        try {
            co_await m_systemAudioSource->start(m_screenAudioTarget);
        } catch (...) {
            failure = std::current_exception();
        }
        // A stop that arrived while the stream was connecting found nothing to stop;
        // the capture it meant to end must not start after it.
        if (self && !failure && generation != m_captureGeneration) {
            m_systemAudioSource->stop();
            failure = std::make_exception_ptr(CaptureCancelled());
        }
        if (self && !failure)
            startSystemAudioWatch(token);
    } else {
        const quint64 generation = m_captureGeneration;
        bool granted = false;
        try {
            granted = co_await m_backend.requestMicrophonePermission();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            throw CaptureCancelled();
        if (!failure && !granted)
            failure = std::make_exception_ptr(AudioError::permissionDenied());
        else if (!failure && generation != m_captureGeneration)
            failure = std::make_exception_ptr(CaptureCancelled());
        if (!failure) {
            m_recentRecoveries.clear();
            try {
                co_await startMicrophone(true);
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }

    if (!self)
        throw CaptureCancelled();
    m_isStarting = false;
    if (failure)
        std::rethrow_exception(failure);
    m_isRunning = true;
}

void AudioCaptureCoordinator::stop()
{
    const quint64 generation = ++m_captureGeneration;
    QPointer self(this);
    QTimer::singleShot(1s, this, [self, generation] {
        if (self)
            self->checkStillInUse(generation);
    });
    m_silentInputWatch.reset();
    m_systemAudioWatch.reset();
    m_capturingSince.reset();
    removeConfigurationObserver();
    m_configurationChangedWhilePaused = false;
    m_recentRecoveries.clear();
    m_capturingMicrophone.reset();

    if (m_systemAudioSource->isCapturing())
        m_systemAudioSource->stop();
    removeTap();
    m_acceptedStream.store(0);
    m_captureThread->discardPending();

    std::shared_ptr<RecordingWriter> writer;
    {
        std::lock_guard lock(m_writerMutex);
        writer = std::exchange(m_writer, nullptr);
    }
    if (writer) {
        m_finishing.push_back(std::move(writer));
        finishNextRecording();
    }

    m_isRunning = false;
    m_isPaused.store(false);
    m_normalizer.reset();
    // The numbering is left for the next start to reset: a stop ends the capture's
    // timeline, not the count of frames it sent.
    m_clock.stopClock();
}

void AudioCaptureCoordinator::pause()
{
    if (m_isPaused.load())
        return;
    m_isPaused.store(true);
    if (!m_isRunning)
        return;
    if (m_systemAudioSource->isCapturing()) {
        m_systemAudioSource->setPaused(true);
        // A pause is not on the timeline: the silence after it is not filled in.
        if (m_capturingSince)
            m_capturedBefore += m_delayedCalls.elapsed() - *std::exchange(m_capturingSince, std::nullopt);
    } else if (m_microphoneStartsInFlight == 0 && m_microphoneStream)
        m_microphoneStream->setPaused(true);
}

void AudioCaptureCoordinator::resume()
{
    if (!m_isPaused.load())
        return;
    if (!m_isRunning) {
        m_isPaused.store(false);
        return;
    }
    if (m_systemAudioSource->isCapturing()) {
        m_systemAudioSource->setPaused(false);
        m_isPaused.store(false);
        m_capturingSince = m_delayedCalls.elapsed();
        m_lastDeliveryAt = *m_capturingSince;
        return;
    }
    if (m_microphoneStartsInFlight > 0) {
        m_isPaused.store(false);
        return;
    }
    if (m_configurationChangedWhilePaused) {
        m_configurationChangedWhilePaused = false;
        m_isPaused.store(false);
        launchRebuild();
        return;
    }
    // The paused interval is not on the timeline: the next buffer re-anchors the clock.
    m_clock.clearSampleClockOrigin();
    if (!m_microphoneStream || m_microphoneStream->hasEnded()) {
        const std::exception_ptr error = m_microphoneStream && m_microphoneStream->endError()
                                             ? m_microphoneStream->endError()
                                             : std::make_exception_ptr(AudioError::noInput());
        reportCaptureError(error);
        return;
    }
    m_microphoneStream->setPaused(false);
    m_isPaused.store(false);
    startSilentInputWatch();
}

// MARK: - System-audio timeline

void AudioCaptureCoordinator::startSystemAudioWatch(quint64 token)
{
    m_systemAudioToken = token;
    m_capturedBefore = std::chrono::milliseconds(0);
    m_capturingSince = m_delayedCalls.elapsed();
    m_lastDeliveryAt = *m_capturingSince;
    m_watchedBuffers = m_systemAudioBuffers.load();
    m_askedStillPlaying = false;
    m_silenceQueuedUntilMs = 0;
    // A pause that arrived while the stream connected.
    if (m_isPaused.load()) {
        m_systemAudioSource->setPaused(true);
        m_capturingSince.reset();
    }
    m_systemAudioWatch = m_delayedCalls.schedule(systemAudioWatchInterval, [this] { watchSystemAudio(); });
}

std::chrono::milliseconds AudioCaptureCoordinator::capturingTime() const
{
    return m_capturedBefore + (m_capturingSince ? m_delayedCalls.elapsed() - *m_capturingSince : std::chrono::milliseconds(0));
}

void AudioCaptureCoordinator::watchSystemAudio()
{
    // The handle belongs to the coordinator, so the call never outlives it.
    m_systemAudioWatch = m_delayedCalls.schedule(systemAudioWatchInterval, [this] { watchSystemAudio(); });
    if (!m_isRunning || m_isPaused.load())
        return;
    const std::chrono::milliseconds now = m_delayedCalls.elapsed();
    const quint64 delivered = m_systemAudioBuffers.load();
    if (delivered != m_watchedBuffers) {
        m_watchedBuffers = delivered;
        m_lastDeliveryAt = now;
        m_askedStillPlaying = false;
        return;
    }
    if (now - m_lastDeliveryAt < systemAudioSilenceAfter)
        return;
    if (!m_askedStillPlaying) {
        m_askedStillPlaying = true;
        qCInfo(audioLog, "System audio delivered nothing for %lld ms; recording silence",
               static_cast<long long>((now - m_lastDeliveryAt).count()));
        m_systemAudioSource->checkStillPlaying();
    }
    fillSilence();
}

void AudioCaptureCoordinator::fillSilence()
{
    using Format = ScreenCaptureSystemAudioSource;
    constexpr qint64 bufferMs = Format::framesPerBuffer * 1000 / Format::captureFormat.sampleRate;
    // Within what the capture thread keeps waiting, whatever the time to make up.
    constexpr qint64 mostBuffersAtOnce = 50;
    const qint64 queuedUntil = std::max(m_clock.mediaClockMs(), m_silenceQueuedUntilMs);
    const qint64 buffers = std::min((capturingTime().count() - queuedUntil) / bufferMs, mostBuffersAtOnce);
    if (buffers <= 0)
        return;
    // Through the capture thread, in order with any buffer the server still sends, so that
    // the recording, the frames and the media clock all take the same silence.
    const QByteArray silence(qsizetype(Format::framesPerBuffer * Format::captureFormat.bytesPerFrame()), '\0');
    for (qint64 i = 0; i < buffers; ++i)
        m_captureThread->push(CapturedBuffer{Format::captureFormat, silence, std::nullopt, m_systemAudioToken});
    m_silenceQueuedUntilMs = queuedUntil + buffers * bufferMs;
}

void AudioCaptureCoordinator::reportCaptureError(std::exception_ptr error)
{
    qCWarning(audioLog, "Capture stopped: %s", qUtf8Printable(captureErrorDescription(error)));
    if (m_onCaptureError)
        m_onCaptureError(error);
}

// MARK: - Devices

QList<MicrophoneDevice> AudioCaptureCoordinator::availableMicrophones() const
{
    return MicrophoneDevices::availableMicrophones(m_directory.snapshot());
}

std::optional<MicrophoneDevice> AudioCaptureCoordinator::defaultMicrophone() const
{
    return MicrophoneDevices::defaultMicrophone(m_directory.snapshot());
}

bool AudioCaptureCoordinator::isProcessRunningAudioInput() const
{
    return MicrophoneDevices::isProcessRunningAudioInput(m_directory.snapshot());
}

bool AudioCaptureCoordinator::hasListedDevices() const
{
    return m_directory.hasListed();
}

QCoro::Task<void> AudioCaptureCoordinator::listDevices()
{
    return m_directory.refresh();
}

QString AudioCaptureCoordinator::currentMicrophoneName() const
{
    if (m_isRunning && m_capturingMicrophone)
        return m_capturingMicrophone->name;
    // Until the sound server has listed its devices, the placeholder the model starts with.
    if (!m_directory.hasListed())
        return QStringLiteral("Default microphone");
    const AudioDeviceSnapshot &snapshot = m_directory.snapshot();
    if (m_preferredMicrophoneID) {
        if (const auto id = MicrophoneDevices::deviceID(snapshot, *m_preferredMicrophoneID)) {
            const AudioSourceInfo *source = snapshot.source(*id);
            return source && !source->description.isEmpty() ? source->description
                                                            : QStringLiteral("Default microphone");
        }
    }
    if (const auto device = MicrophoneDevices::defaultMicrophone(snapshot))
        return device->name;
    return QStringLiteral("Default microphone");
}
