// The audio source of the next live session as the audio source menu shows and changes
// it: its label, the list of screens, applications and windows whose sound can be
// shared, and the capture starts that the live-session start is given.

#include "live/LiveSessionModel.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/CaptureCancelled.h"
#include "audio/ScreenCaptureSystemAudioSource.h"
#include "live/CaptureSourceLabel.h"
#include "workspace/AccountWorkspace.h"

#include <QPointer>

#include <algorithm>

namespace {

const ScreenAudioTargetInfo *findTarget(const QList<ScreenAudioTargetInfo> &targets, const std::optional<QString> &id)
{
    if (!id)
        return nullptr;
    const auto it = std::find_if(targets.cbegin(), targets.cend(),
                                 [&](const ScreenAudioTargetInfo &target) { return target.id == *id; });
    return it == targets.cend() ? nullptr : &*it;
}

// A coroutine of its own rather than a capturing lambda: the coordinator is held weakly
// and checked once, when the start runs.
QCoro::Task<void> startOn(QPointer<AudioCaptureCoordinator> coordinator, AudioInputKind kind, QUrl recordingURL)
{
    if (!coordinator)
        throw CaptureCancelled();
    co_await coordinator->start(kind, std::move(recordingURL));
}

} // namespace

QString LiveSessionModel::audioSourceName() const
{
    const AudioInputKind kind = m_capture.inputKind.get();
    std::optional<QString> targetName;
    if (kind != AudioInputKind::microphone) {
        if (const ScreenAudioTargetInfo *target
            = findTarget(m_capture.screenAudioTargets.get(), m_capture.selectedScreenAudioTargetID.get()))
            targetName = target->title;
    }
    return captureSourceLabel(kind, m_capture.microphoneName.get(), targetName);
}

QCoro::Task<void> LiveSessionModel::refreshScreenAudioTargets()
{
    const ResumeGuard guard = m_workspace.guard(this);
    QList<ScreenAudioTargetInfo> targets;
    try {
        targets = co_await m_audio->systemAudioSource().availableTargets();
    } catch (...) {
        // Whatever went wrong, the user's way out is the same: allow the recording and
        // refresh again. The previous list stays usable meanwhile.
        if (guard.alive())
            m_workspace.bannerSink().report(QStringLiteral(
                "System audio needs Screen Recording permission. Open System Settings > Privacy & Security > "
                "Screen & System Audio Recording, allow Voxtide, then choose Refresh sources."));
        co_return;
    }
    if (!guard.alive())
        co_return;

    m_capture.screenAudioTargets.set(targets);
    if (!m_capture.selectedScreenAudioTargetID.get())
        m_capture.selectedScreenAudioTargetID.set(targets.isEmpty() ? std::nullopt
                                                                    : std::optional(targets.first().id));
    // A selection the new list lacks keeps its old target: the next start then fails
    // instead of quietly sharing something the user did not pick.
    if (const ScreenAudioTargetInfo *target
        = findTarget(m_capture.screenAudioTargets.get(), m_capture.selectedScreenAudioTargetID.get()))
        m_audio->setScreenAudioTarget(target->target);
}

void LiveSessionModel::selectScreenAudioTarget(std::optional<QString> id)
{
    m_capture.selectedScreenAudioTargetID.set(id);
    const ScreenAudioTargetInfo *target = findTarget(m_capture.screenAudioTargets.get(), id);
    m_audio->setScreenAudioTarget(target ? std::optional(target->target) : std::nullopt);
}

QCoro::Task<void> LiveSessionModel::startCapture(AudioInputKind kind, QUrl recordingURL)
{
    return m_audio->start(kind, std::move(recordingURL));
}

LiveSessionModel::CaptureStart LiveSessionModel::captureStartBoundTo(AudioCaptureCoordinator &coordinator)
{
    return [coordinator = QPointer(&coordinator)](AudioInputKind kind, QUrl recordingURL) {
        return startOn(coordinator, kind, std::move(recordingURL));
    };
}
