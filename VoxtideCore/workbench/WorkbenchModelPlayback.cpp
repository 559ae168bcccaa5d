// Playback requests of the main window: playing a recording (downloading its audio first
// when it is missing), toggling, and the playability of a recording's audio format.
#include "workbench/WorkbenchModel.h"

void WorkbenchModel::playRecording(const Recording &recording, std::optional<qint64> fromMs)
{
    Q_UNUSED(recording);
    Q_UNUSED(fromMs);
}

void WorkbenchModel::togglePlayback() {}

void WorkbenchModel::cancelPendingPlayback() {}

QCoro::Task<void> WorkbenchModel::fetchRecordingAudio(Recording recording)
{
    Q_UNUSED(recording);
    co_return;
}

bool WorkbenchModel::canPlayAudioFormat(const Recording &recording) const
{
    Q_UNUSED(recording);
    return true;
}

QCoro::Task<void> WorkbenchModel::downloadRecordingAudioThenPlay(Recording recording, qint64 generation,
                                                                 std::optional<qint64> fromMs)
{
    Q_UNUSED(recording);
    Q_UNUSED(generation);
    Q_UNUSED(fromMs);
    co_return;
}

void WorkbenchModel::startLocalPlayback(const Recording &recording, const QUrl &file, std::optional<qint64> fromMs)
{
    Q_UNUSED(recording);
    Q_UNUSED(file);
    Q_UNUSED(fromMs);
}

void WorkbenchModel::stopPlayback() {}
