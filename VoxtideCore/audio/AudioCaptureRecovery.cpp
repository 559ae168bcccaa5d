// How a running microphone capture survives device changes: the device directory's
// events, the stream's interruptions (moved, suspended, ended), rate-limited rebuilds
// with abandonment of a device that keeps failing, and moves to the microphone the
// user picks. Every restart keeps the frame timeline going.

#include "audio/AudioCaptureCoordinator.h"

#include "audio/AudioDeviceDirectory.h"
#include "audio/AudioError.h"
#include "audio/AudioLog.h"
#include "audio/CaptureCancelled.h"
#include "audio/CaptureErrorText.h"
#include "audio/MicrophoneDevices.h"

#include <QCoroTimer>
#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Five rebuilds are allowed within any 60 s; the sixth gives up on the device.
constexpr auto rebuildWindow = 60s;
constexpr std::size_t rebuildsAllowed = 5;

// Tells a cancelled start from a real failure, so that the recovery steps end quietly instead of
// reporting an error.
bool isCancellation(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CaptureCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Fire and forget: the recovery steps report through the callbacks, never by throwing;
// whatever escapes one all the same is logged.
QCoro::Task<void> runDetached(QPointer<AudioCaptureCoordinator> self,
                              QCoro::Task<void> (AudioCaptureCoordinator::*step)(), const char *failure)
{
    try {
        // This check covers the beginning only; a step that suspends has to guard itself against
        // the coordinator's end.
        if (self)
            co_await (self.data()->*step)();
    } catch (...) {
        qCWarning(audioLog, "%s: %s", failure, qUtf8Printable(captureErrorDescription(std::current_exception())));
    }
}

} // namespace

void AudioCaptureCoordinator::notifyMoved(const MicrophoneDevice &from, const MicrophoneDevice &to, bool notify)
{
    if (m_onMicrophoneMoved)
        m_onMicrophoneMoved(from, to, notify);
}

void AudioCaptureCoordinator::handleDeviceListChange()
{
    // The owner hears of the new list before a rebuild can change the capturing microphone.
    if (m_onInputDevicesChanged)
        m_onInputDevicesChanged();
    verifyCapturingMicrophonePresent();
}

void AudioCaptureCoordinator::verifyCapturingMicrophonePresent()
{
    // Changes during a start are skipped here; restartMicrophone and moveToPreferredMicrophone
    // call this again once their start has succeeded.
    if (!m_isRunning || m_microphoneStartsInFlight > 0 || !m_capturingMicrophone)
        return;
    if (MicrophoneDevices::deviceID(m_directory.snapshot(), m_capturingMicrophone->id))
        return;
    if (m_isPaused.load()) {
        // Nothing is rebuilt during a pause; the change is just remembered.
        m_configurationChangedWhilePaused = true;
        return;
    }
    launchRebuild();
}

void AudioCaptureCoordinator::handleConfigurationChange()
{
    if (!m_isRunning || m_microphoneStartsInFlight > 0)
        return;
    if (m_isPaused.load()) {
        m_configurationChangedWhilePaused = true;
        return;
    }
    // An interruption that left the stream running needs no rebuild.
    if (!isEngineRunning())
        launchRebuild();
}

void AudioCaptureCoordinator::launchRebuild()
{
    runDetached(QPointer(this), &AudioCaptureCoordinator::rebuildCapture, "Rebuilding capture failed");
}

// Counts this rebuild, then restarts the same microphone or, past the limit, moves to one that has
// not been abandoned. With none left, capture ends with noInput.
QCoro::Task<void> AudioCaptureCoordinator::rebuildCapture()
{
    if (!m_isRunning || m_microphoneStartsInFlight > 0)
        co_return;

    const auto now = std::chrono::steady_clock::now();
    // The oldest entry is in front. After rebuilds at 0, 10, 20, 30 and 40 s, one at 50 s is the
    // sixth and abandons the device; had the next come at 60 s, the entry from 0 s would be
    // dropped and it would count as the fifth.
    while (!m_recentRecoveries.empty() && now - m_recentRecoveries.front() >= rebuildWindow)
        m_recentRecoveries.pop_front();
    m_recentRecoveries.push_back(now);

    if (m_recentRecoveries.size() <= rebuildsAllowed) {
        qCInfo(audioLog, "Microphone configuration changed; rebuilding capture");
        co_await restartMicrophone(true);
        co_return;
    }

    // The device keeps failing: give up on it and go on with another one.
    if (m_capturingMicrophone) {
        // A copy, because m_capturingMicrophone is overwritten before the move is announced.
        const MicrophoneDevice abandoned = *m_capturingMicrophone;
        m_abandonedMicrophones.insert(abandoned.id);
        QList<MicrophoneDevice> candidates = availableMicrophones();
        // Leaves out every microphone given up so far, so that two failing devices cannot take
        // turns.
        candidates.removeIf([this](const MicrophoneDevice &d) { return m_abandonedMicrophones.contains(d.id); });
        const std::optional<MicrophoneDevice> defaultDevice = defaultMicrophone();
        // The user's preference is left out of this choice. The default may itself be abandoned,
        // so the result is looked up among the candidates before it is used.
        const std::optional<QString> chosen = MicrophoneDevices::chooseMicrophone(
            abandoned.id, std::nullopt, candidates,
            defaultDevice ? std::optional<QString>(defaultDevice->id) : std::nullopt);
        const auto next = std::find_if(candidates.cbegin(), candidates.cend(),
                                       [&](const MicrophoneDevice &d) { return chosen && d.id == *chosen; });
        if (next != candidates.cend()) {
            // Set before the restart, so openMicrophone takes the new device as the current one
            // and does not announce the move a second time.
            m_capturingMicrophone = *next;
            // The new device gets its own five rebuilds.
            m_recentRecoveries.clear();
            notifyMoved(abandoned, *next, true);
            co_await restartMicrophone(true);
            co_return;
        }
    }

    removeTap();
    // Cleared before the report, so the owner's callback already sees capture as stopped.
    m_isRunning = false;
    reportCaptureError(std::make_exception_ptr(AudioError::noInput()));
}

// Restarts without resetting the clock. If that fails and the microphone is missing from the list,
// it tries once more; the second call passes false, so the recursion is one level deep. A
// cancellation, or a capture stopped meanwhile, is not reported.
QCoro::Task<void> AudioCaptureCoordinator::restartMicrophone(bool allowDeviceFallback)
{
    QPointer self(this);
    std::exception_ptr failure;
    try {
        co_await startMicrophone(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // Looks for a device that vanished while the start was in flight, when list changes were
        // ignored.
        verifyCapturingMicrophonePresent();
        co_return;
    }
    if (isCancellation(failure) || !m_isRunning)
        co_return;
    if (allowDeviceFallback && m_capturingMicrophone
        && !MicrophoneDevices::deviceID(m_directory.snapshot(), m_capturingMicrophone->id)) {
        co_await restartMicrophone(false);
        co_return;
    }
    m_isRunning = false;
    reportCaptureError(failure);
}

void AudioCaptureCoordinator::setPreferredMicrophoneID(std::optional<QString> id)
{
    // Stored even when nothing runs, because openMicrophone reads it at the next start.
    m_preferredMicrophoneID = std::move(id);
    runDetached(QPointer(this), &AudioCaptureCoordinator::moveToPreferredMicrophone,
                "Moving to the chosen microphone failed");
}

QCoro::Task<void> AudioCaptureCoordinator::moveToPreferredMicrophone()
{
    QPointer self(this);
    if (!m_isRunning)
        co_return;
    // Two starts at once would tear down each other's stream, so the one in flight is waited for,
    // checking every 50 ms. The running state is then tested again, as capture may have ended
    // meanwhile.
    while (m_microphoneStartsInFlight > 0) {
        co_await QCoro::sleepFor(50ms);
        if (!self)
            co_return;
    }
    if (!m_isRunning || !m_capturingMicrophone)
        co_return;
    const MicrophoneDevice old = *m_capturingMicrophone;

    const QList<MicrophoneDevice> devices = availableMicrophones();
    const auto listed = [&](const QString &id) {
        return std::find_if(devices.cbegin(), devices.cend(), [&](const MicrophoneDevice &d) { return d.id == id; });
    };
    // The preferred microphone counts only while it is listed; if it is unset or unplugged, the
    // default is the target. Nothing happens when that is already the capturing one.
    std::optional<QString> targetID;
    if (m_preferredMicrophoneID && listed(*m_preferredMicrophoneID) != devices.cend())
        targetID = m_preferredMicrophoneID;
    else if (const auto defaultDevice = defaultMicrophone())
        targetID = defaultDevice->id;
    if (!targetID || *targetID == old.id)
        co_return;
    const auto found = listed(*targetID);
    if (found == devices.cend())
        co_return;
    const MicrophoneDevice target = *found;

    // The user's explicit choice lifts an earlier abandonment.
    m_capturingMicrophone = target;
    m_abandonedMicrophones.remove(target.id);
    // Rebuilds counted against the old device must not use up the new one's allowance.
    m_recentRecoveries.clear();

    std::exception_ptr failure;
    try {
        co_await startMicrophone(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // If the target vanished during the start, openMicrophone may have settled on another
        // device and announced that move itself.
        if (m_capturingMicrophone && m_capturingMicrophone->id == target.id)
            notifyMoved(old, target, false); // the user asked for it: no notice
        verifyCapturingMicrophonePresent();
        co_return;
    }
    if (isCancellation(failure) || !m_isRunning)
        co_return;
    qCWarning(audioLog, "Could not move to the microphone %s: %s", qUtf8Printable(target.name),
              qUtf8Printable(captureErrorDescription(failure)));
    // The old microphone is put back first, so that the restart looks for it before others; this
    // time the owner is asked to notify, as the user's choice did not take effect.
    m_capturingMicrophone = old;
    notifyMoved(target, old, true);
    co_await restartMicrophone(true);
}
