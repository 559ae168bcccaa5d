#pragma once

#include "audio/AudioDeviceDirectory.h"

#include <optional>

// A device directory whose snapshot the test sets.
class FakeAudioDeviceDirectory final : public AudioDeviceDirectory
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeAudioDeviceDirectory)

public:
    using AudioDeviceDirectory::AudioDeviceDirectory;

    [[nodiscard]] const AudioDeviceSnapshot &snapshot() const override { return m_snapshot; }
    [[nodiscard]] bool hasListed() const override { return m_listed; }
    [[nodiscard]] QCoro::Task<void> refresh() override;

    // Installs a new snapshot and emits what changed, as a server event would.
    void setSnapshot(AudioDeviceSnapshot snapshot) { publish(std::move(snapshot)); }

    // Acts as a directory that connects on first use: unlisted and empty until a refresh(),
    // which installs `server` on a later turn of the event loop, as a server answers.
    void listOnFirstRefresh(AudioDeviceSnapshot server);
    [[nodiscard]] int refreshCount() const { return m_refreshCount; }

private:
    void store(AudioDeviceSnapshot snapshot) override { m_snapshot = std::move(snapshot); }

    AudioDeviceSnapshot m_snapshot;
    bool m_listed = true;
    std::optional<AudioDeviceSnapshot> m_unlisted;
    int m_refreshCount = 0;
};
