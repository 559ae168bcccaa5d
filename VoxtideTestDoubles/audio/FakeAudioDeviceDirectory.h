#pragma once

#include "audio/AudioDeviceDirectory.h"

// A device directory whose snapshot the test sets.
class FakeAudioDeviceDirectory final : public AudioDeviceDirectory
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeAudioDeviceDirectory)

public:
    using AudioDeviceDirectory::AudioDeviceDirectory;

    [[nodiscard]] const AudioDeviceSnapshot &snapshot() const override { return m_snapshot; }
    [[nodiscard]] QCoro::Task<void> refresh() override;

    // Installs a new snapshot and emits what changed, as a server event would.
    void setSnapshot(AudioDeviceSnapshot snapshot) { publish(std::move(snapshot)); }

private:
    void store(AudioDeviceSnapshot snapshot) override { m_snapshot = std::move(snapshot); }

    AudioDeviceSnapshot m_snapshot;
};
