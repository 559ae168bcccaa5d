#pragma once

#include "audio/AudioDeviceSnapshot.h"
#include "audio/MicrophoneDevice.h"

#include <QList>
#include <QString>

#include <optional>

// Questions about the microphones of one snapshot of the sound server. They keep no
// state and never fail: a device whose name cannot be read is simply left out.
namespace MicrophoneDevices {

// Sources that can serve as a microphone, in the server's order: every source that
// is not the monitor of a sink and that has at least one channel.
[[nodiscard]] QList<AudioObjectID> inputDeviceIDs(const AudioDeviceSnapshot &snapshot);

// One record per input device whose UID and name can be read.
[[nodiscard]] QList<MicrophoneDevice> availableMicrophones(const AudioDeviceSnapshot &snapshot);

// The record of one source; absent when it is unknown or its UID or name is empty.
[[nodiscard]] std::optional<MicrophoneDevice> microphoneDevice(const AudioDeviceSnapshot &snapshot,
                                                              AudioObjectID id);

// The server's default source when it is a microphone. A monitor chosen as default
// (what the server falls back to when no real input exists) is no microphone.
[[nodiscard]] std::optional<AudioObjectID> defaultInputDeviceID(const AudioDeviceSnapshot &snapshot);
[[nodiscard]] std::optional<MicrophoneDevice> defaultMicrophone(const AudioDeviceSnapshot &snapshot);

// The connection kind shown beside a device's name ("USB", "Bluetooth", "Built-in",
// ...), read from the server's device properties; absent when none is known.
[[nodiscard]] std::optional<QString> transportName(const QHash<QString, QString> &properties);

// The first input device whose UID equals `uid` exactly.
[[nodiscard]] std::optional<AudioObjectID> deviceID(const AudioDeviceSnapshot &snapshot, const QString &uid);

// Whether this process still holds a record stream on any source.
[[nodiscard]] bool isProcessRunningAudioInput(const AudioDeviceSnapshot &snapshot);

// The device a (re)start records from. A restart keeps the previous device while it
// is listed and otherwise falls back to the first built-in one, the default, or the
// first listed; a fresh start follows the user's choice, else the default.
[[nodiscard]] std::optional<QString> chooseMicrophone(const std::optional<QString> &previousID,
                                                      const std::optional<QString> &preferredID,
                                                      const QList<MicrophoneDevice> &devices,
                                                      const std::optional<QString> &defaultID);

// The text the fallback looks for.
inline constexpr auto builtInTransport = QStringView(u"Built-in");

} // namespace MicrophoneDevices
