// The microphone path of the capture coordinator: choosing and opening the device,
// the record stream that stands for the engine's input tap, riding out a device that
// changes shape while it opens, the silent-input watch and the still-in-use check.

#include "audio/AudioCaptureCoordinator.h"

#include "audio/AudioCaptureBackend.h"
#include "audio/AudioDeviceDirectory.h"
#include "audio/AudioError.h"
#include "audio/AudioLog.h"
#include "audio/CaptureCancelled.h"
#include "audio/MicrophoneDevices.h"
#include "audio/MicrophoneEngineError.h"

#include <QCoroTimer>
#include <QPointer>

using namespace std::chrono_literals;

namespace {

// An exception_ptr cannot be inspected directly, so the error is rethrown here and sorted by type.
// Any other exception, or a MicrophoneEngineError with another code, gives false. The pointer must
// not be null; both callers pass one just filled in by a catch.
bool isFormatChange(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MicrophoneEngineError &e) {
        return e.code() == MicrophoneEngineError::formatChangedWhileOpening;
    } catch (...) {
        return false;
    }
}

// Keeps microphoneStartsInFlight counted for exactly as long as a start runs.
class StartInFlight final
{
public:
    StartInFlight(QObject *owner, int &counter)
        : m_owner(owner)
        , m_counter(counter)
    {
        ++m_counter;
    }
    ~StartInFlight()
    {
        // The counter is a member of the owner, and a suspended start can outlive it, so the count
        // is given back only while the owner still exists.
        if (m_owner)
            --m_counter;
    }
    // A copy would decrement a second time for a single increment.
    StartInFlight(const StartInFlight &) = delete;
    StartInFlight &operator=(const StartInFlight &) = delete;

private:
    QPointer<QObject> m_owner;
    int &m_counter;
};

} // namespace

// Tears down what is there, selects a device, then tries to install and start a stream on it. A
// format change while opening is retried with a fresh device choice; other failures go straight to
// the caller. The generation is noted at entry and compared after suspensions, so a start that has
// been overtaken ends with CaptureCancelled instead of touching newer state.
QCoro::Task<void> AudioCaptureCoordinator::startMicrophone(bool resetClock)
{
    const quint64 generation = m_captureGeneration;
    QPointer self(this);
    StartInFlight inFlight(this, m_microphoneStartsInFlight);
    int attempt = 0;

    tearDownMicrophone();
    co_await openMicrophone();

    for (;;) {
        if (!self || generation != m_captureGeneration)
            throw CaptureCancelled();

        // Read again on each pass, because the reopening at the end of the loop may have selected
        // another device or found a new rate.
        const std::optional<PCMBufferFormat> format = selectedInputFormat();
        if (!format)
            throw AudioError::noInput();

        // A fresh start resets the clock; a restart just drops the sample clock's origin, since
        // the new stream's samples do not continue the old one's. Either is done before the new
        // stream is created.
        if (resetClock)
            this->resetClock();
        else
            m_clock.clearSampleClockOrigin();
        installTap(*format);

        // C++ does not allow co_await inside a catch handler, so the error is stored and dealt
        // with after it. The other coroutines here do the same.
        std::exception_ptr failure;
        try {
            co_await startEngineFollowingFormatChange();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            throw CaptureCancelled();
        if (!failure) {
            if (generation != m_captureGeneration)
                throw CaptureCancelled();
            break;
        }
        if (!isFormatChange(failure))
            std::rethrow_exception(failure); // the tap stays; the owner's stop removes it

        qCInfo(audioLog, "Microphone format changed while opening (attempt %d); retrying", attempt + 1);
        // The attempts run 0, 1, 2: the first two failures each wait 500 ms and reopen, and the
        // third removes the tap and reaches the caller, after about 1 s of waiting in all.
        if (attempt == 2) {
            removeTap();
            std::rethrow_exception(failure);
        }
        ++attempt;
        co_await QCoro::sleepFor(500ms);
        if (!self || generation != m_captureGeneration)
            throw CaptureCancelled();
        tearDownMicrophone();
        co_await openMicrophone();
    }

    // A pause that came while the start was suspended is passed on to the stream that has now been
    // opened.
    if (m_isPaused.load() && m_microphoneStream)
        m_microphoneStream->setPaused(true);
    // Connected last, because a format change during the start replaces the stream object and
    // would leave the connection on the old one.
    installConfigurationObserver();
    startSilentInputWatch();
}

// Only selects: it sets m_capturingMicrophone and m_selectedSourceName, and the stream is created
// later by installTap. It returns without an error when the coordinator is gone or no device is
// found; the caller notices the first by its own pointer and the second by the missing format.
QCoro::Task<void> AudioCaptureCoordinator::openMicrophone()
{
    QPointer self(this);
    // Callers that want a certain device put it in m_capturingMicrophone beforehand, so here it
    // counts as the current one.
    const std::optional<MicrophoneDevice> previous = m_capturingMicrophone;

    co_await m_directory.refresh();
    if (!self)
        co_return;
    if (previous) {
        // A device that drops out for a moment (a dock, a Bluetooth hiccup) gets a second to return.
        for (int sleeps = 0; !MicrophoneDevices::deviceID(m_directory.snapshot(), previous->id) && sleeps < 10;
             ++sleeps) {
            co_await QCoro::sleepFor(100ms);
            if (!self)
                co_return;
        }
    }

    // Bound after the last suspension, so the reference is not held across a wait in which the
    // directory could change.
    const AudioDeviceSnapshot &snapshot = m_directory.snapshot();
    const std::optional<MicrophoneDevice> defaultDevice = MicrophoneDevices::defaultMicrophone(snapshot);
    const std::optional<QString> chosen = MicrophoneDevices::chooseMicrophone(
        previous ? std::optional<QString>(previous->id) : std::nullopt, m_preferredMicrophoneID,
        MicrophoneDevices::availableMicrophones(snapshot),
        defaultDevice ? std::optional<QString>(defaultDevice->id) : std::nullopt);

    // The chosen ID may have no device in the snapshot; the default input is then tried.
    std::optional<AudioObjectID> device = chosen ? MicrophoneDevices::deviceID(snapshot, *chosen) : std::nullopt;
    if (!device)
        device = MicrophoneDevices::defaultInputDeviceID(snapshot);
    // No microphone at all: nothing is selected and the start finds no input.
    if (!device)
        co_return;

    const std::optional<MicrophoneDevice> record = MicrophoneDevices::microphoneDevice(snapshot, *device);
    // If the snapshot has no record for the device, the previous entry is kept.
    m_capturingMicrophone = record ? record : previous;
    qCInfo(audioLog, "Opening the microphone %s",
           m_capturingMicrophone ? qUtf8Printable(m_capturingMicrophone->name) : "?");
    // A first start has no previous microphone and so announces no move.
    if (previous && m_capturingMicrophone && m_capturingMicrophone->id != previous->id)
        notifyMoved(*previous, *m_capturingMicrophone, true);

    // The stream is opened at the device's own rate and channel count, so there is no
    // rate to wait for or to match: the normaliser converts to 24 kHz.
    m_selectedSourceName = snapshot.source(*device)->name;
}

// Empty when no source is selected, the source has left the snapshot, or it reports no channels or
// rate. startMicrophone and reinstallTap turn that into noInput.
std::optional<PCMBufferFormat> AudioCaptureCoordinator::selectedInputFormat() const
{
    if (!m_selectedSourceName)
        return std::nullopt;
    const AudioSourceInfo *source = m_directory.snapshot().sourceNamed(*m_selectedSourceName);
    if (!source || source->channels <= 0 || source->sampleRate <= 0)
        return std::nullopt;
    return PCMBufferFormat{PCMSampleFormat::float32, source->sampleRate, source->channels};
}

// Needs a selected source, which holds because both callers first get a format from
// selectedInputFormat. The stream is created here but started by startEngineFollowingFormatChange.
void AudioCaptureCoordinator::installTap(const PCMBufferFormat &format)
{
    CaptureStreamSpec spec;
    spec.kind = CaptureStreamSpec::Kind::microphone;
    spec.sourceName = *m_selectedSourceName;
    spec.format = format;
    // At 44100 Hz this gives 4410 frames; the lower bound of 1 matters for rates under 10, where
    // the division yields 0.
    spec.framesPerBuffer = std::max(1, format.sampleRate / 10); // 100 ms, 4800 frames at 48 kHz
    // The same token goes into the spec and the buffer handler, tying the stream's buffers to this
    // installation.
    spec.streamToken = beginStream();
    m_microphoneStream = m_backend.createStream(spec, bufferHandler(spec.streamToken));
    m_hasInputTap = true;
}

void AudioCaptureCoordinator::removeTap()
{
    m_microphoneStream.reset();
    m_hasInputTap = false;
}

// The observer goes first, while the stream it is connected to is still held.
// m_capturingMicrophone stays, so that openMicrophone can look for the same device again.
void AudioCaptureCoordinator::tearDownMicrophone()
{
    removeConfigurationObserver();
    removeTap();
    m_selectedSourceName.reset();
}

bool AudioCaptureCoordinator::isEngineRunning() const
{
    return m_microphoneStream && m_microphoneStream->isRunning();
}

// Follows one format change by rebuilding the tap on the same source and starting again. If the
// second start fails too, its error goes to startMicrophone, which waits and chooses the device
// anew.
QCoro::Task<void> AudioCaptureCoordinator::startEngineFollowingFormatChange()
{
    QPointer self(this);
    if (!m_microphoneStream)
        throw CaptureCancelled();
    std::exception_ptr failure;
    try {
        co_await m_microphoneStream->start();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isFormatChange(failure))
        std::rethrow_exception(failure);
    qCInfo(audioLog, "Microphone format changed while starting; following it on the same device");
    co_await reinstallTap();
    if (!self || !m_microphoneStream)
        throw CaptureCancelled();
    co_await m_microphoneStream->start();
}

QCoro::Task<void> AudioCaptureCoordinator::reinstallTap()
{
    QPointer self(this);
    // The selected source name is kept, unlike in tearDownMicrophone, so the new tap lands on the
    // same device.
    removeTap();
    // The device's new shape is what the server reports now.
    co_await m_directory.refresh();
    if (!self)
        throw CaptureCancelled();
    const std::optional<PCMBufferFormat> format = selectedInputFormat();
    if (!format)
        throw AudioError::noInput();
    installTap(*format);
}

void AudioCaptureCoordinator::installConfigurationObserver()
{
    // Dropping the old connection first keeps one interruption from being handled twice.
    removeConfigurationObserver();
    if (m_microphoneStream) {
        m_configurationObserver = connect(m_microphoneStream.get(), &CaptureStream::interrupted, this,
                                          &AudioCaptureCoordinator::handleConfigurationChange);
    }
}

void AudioCaptureCoordinator::removeConfigurationObserver()
{
    if (m_configurationObserver)
        disconnect(m_configurationObserver);
    m_configurationObserver = {};
}

void AudioCaptureCoordinator::startSilentInputWatch()
{
    // The sequence number shows whether frames arrived: if it is 40 now and still 40 when the call
    // fires, the microphone delivered nothing. Each restart replaces the pending call and begins
    // the wait again.
    m_silentInputSequence = m_clock.sequence();
    // The handle belongs to the coordinator, so the call never outlives it.
    m_silentInputWatch = m_delayedCalls.schedule(silentInputAfter, [this] {
        if (m_isRunning && !m_isPaused.load() && m_clock.sequence() == m_silentInputSequence && m_onSilentInput)
            m_onSilentInput(currentMicrophoneName());
    });
}

// Acts only if no capture has begun since: the generation must match, nothing may be running or
// starting, and the process must still be recording. Dropping the stream then releases the device.
void AudioCaptureCoordinator::checkStillInUse(quint64 generation)
{
    if (generation != m_captureGeneration || m_isRunning || m_isStarting || !isProcessRunningAudioInput())
        return;
    qCCritical(audioLog,
               "The microphone was still in use 1 s after Stop (tap %d, engine running %d); releasing the audio engine",
               int(m_hasInputTap), int(isEngineRunning()));
    tearDownMicrophone();
}
