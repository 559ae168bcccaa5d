#pragma once

#include "audio/AudioDeviceSnapshot.h"

#include <QObject>

#include <QCoroTask>

// The sound server's devices and streams as the main thread sees them: the latest
// snapshot, kept up to date by the server's change events. Main thread only.
class AudioDeviceDirectory : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioDeviceDirectory)

public:
    using QObject::QObject;
    ~AudioDeviceDirectory() override = default;

    [[nodiscard]] virtual const AudioDeviceSnapshot &snapshot() const = 0;
    // Whether the snapshot says what the server has. A directory that connects on first
    // use has an empty snapshot before its first refresh(), which does not mean that the
    // server has no devices.
    [[nodiscard]] virtual bool hasListed() const { return true; }

    // Brings the snapshot up to date with the server (bounded by a short timeout; a
    // directory without a server keeps its last snapshot). Never throws.
    [[nodiscard]] virtual QCoro::Task<void> refresh() = 0;

Q_SIGNALS:
    // Every new snapshot.
    void snapshotChanged();
    // The microphones or the default microphone changed.
    void inputDevicesChanged();

protected:
    // For implementations: installs a new snapshot and says what changed.
    void publish(AudioDeviceSnapshot snapshot);

private:
    virtual void store(AudioDeviceSnapshot snapshot) = 0;
};
