/*
 * Compares the old device snapshot with the new one, stores the new one, then signals what
 * differs.
 */
#include "audio/AudioDeviceDirectory.h"

#include "audio/MicrophoneDevices.h"

#include <utility>

void AudioDeviceDirectory::publish(AudioDeviceSnapshot next)
{
    // Has to run before store(): the calls to snapshot() here must still return the old state.
    const bool inputsChanged =
        MicrophoneDevices::availableMicrophones(snapshot()) != MicrophoneDevices::availableMicrophones(next)
        || MicrophoneDevices::defaultMicrophone(snapshot()) != MicrophoneDevices::defaultMicrophone(next)
        || MicrophoneDevices::inputDeviceIDs(snapshot()) != MicrophoneDevices::inputDeviceIDs(next);
    const bool changed = snapshot() != next;
    store(std::move(next));
    if (changed)
        Q_EMIT snapshotChanged();
    if (inputsChanged)
        Q_EMIT inputDevicesChanged();
}
