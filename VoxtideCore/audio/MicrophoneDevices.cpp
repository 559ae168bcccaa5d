/*
 * Answers questions about recording devices by reading a snapshot passed in by the caller, without
 * touching the sound server. Sources are first filtered to real inputs, then turned into records
 * whose id is the source name and whose transport is derived from the property table. Choosing a
 * device works on those records and on ids alone, so its answer is as current as the list it is
 * given.
 */
#include "audio/MicrophoneDevices.h"

#include <algorithm>
#include <array>
#include <utility>

namespace MicrophoneDevices {

namespace {

bool hasDevice(const QList<MicrophoneDevice> &devices, const QString &uid)
{
    return std::any_of(devices.cbegin(), devices.cend(), [&uid](const MicrophoneDevice &d) { return d.id == uid; });
}

} // namespace

QList<AudioObjectID> inputDeviceIDs(const AudioDeviceSnapshot &snapshot)
{
    QList<AudioObjectID> ids;
    for (const AudioSourceInfo &source : snapshot.sources) {
        if (source.isMonitor || source.channels <= 0)
            continue;
        ids.append(source.index);
    }
    return ids;
}

std::optional<MicrophoneDevice> microphoneDevice(const AudioDeviceSnapshot &snapshot, AudioObjectID id)
{
    const AudioSourceInfo *source = snapshot.source(id);
    if (!source || source->name.isEmpty() || source->description.isEmpty())
        return std::nullopt;
    return MicrophoneDevice{source->name, source->description, transportName(source->properties)};
}

QList<MicrophoneDevice> availableMicrophones(const AudioDeviceSnapshot &snapshot)
{
    QList<MicrophoneDevice> devices;
    // Snapshot order is kept, and chooseMicrophone relies on it when it falls back to the first
    // entry.
    for (AudioObjectID id : inputDeviceIDs(snapshot)) {
        if (auto device = microphoneDevice(snapshot, id))
            devices.append(std::move(*device));
    }
    return devices;
}

std::optional<AudioObjectID> defaultInputDeviceID(const AudioDeviceSnapshot &snapshot)
{
    const AudioSourceInfo *source = snapshot.sourceNamed(snapshot.defaultSourceName);
    if (!source || source->isMonitor || snapshot.defaultSourceName.isEmpty())
        return std::nullopt;
    return source->index;
}

std::optional<MicrophoneDevice> defaultMicrophone(const AudioDeviceSnapshot &snapshot)
{
    const auto id = defaultInputDeviceID(snapshot);
    if (!id)
        return std::nullopt;
    return microphoneDevice(snapshot, *id);
}

std::optional<QString> transportName(const QHash<QString, QString> &properties)
{
    // A missing property reads as an empty string, which matches none of the tests below.
    const QString formFactor = properties.value(QStringLiteral("device.form_factor"));
    const QString bus = properties.value(QStringLiteral("device.bus"));
    const QString api = properties.value(QStringLiteral("device.api"));
    const QString deviceClass = properties.value(QStringLiteral("device.class"));

    // A built-in microphone sits on the PCI bus too; the form factor is what tells it.
    if (formFactor == u"internal")
        return QStringLiteral("Built-in");
    if (bus == u"bluetooth" || api.startsWith(u"bluez"))
        return QStringLiteral("Bluetooth");

    static const std::array<std::pair<QStringView, QStringView>, 6> buses{{
        {u"usb", u"USB"},
        {u"firewire", u"FireWire"},
        {u"ieee1394", u"FireWire"},
        {u"pci", u"PCI"},
        {u"thunderbolt", u"Thunderbolt"},
        {u"hdmi", u"HDMI"},
    }};
    // The bus is matched exactly and goes before the device class: bus "usb" with class "filter"
    // gives "USB", not "Virtual".
    for (const auto &[key, name] : buses) {
        if (bus == key)
            return name.toString();
    }
    // Sources made by the server itself: remaps, echo cancellers, null sources.
    if (deviceClass == u"filter" || deviceClass == u"abstract")
        return QStringLiteral("Virtual");
    return std::nullopt;
}

std::optional<AudioObjectID> deviceID(const AudioDeviceSnapshot &snapshot, const QString &uid)
{
    // Searching the filtered inputs means a monitor's name finds nothing. A source with an empty
    // description can still match here, although availableMicrophones leaves it out.
    for (AudioObjectID id : inputDeviceIDs(snapshot)) {
        const AudioSourceInfo *source = snapshot.source(id);
        if (source && source->name == uid)
            return id;
    }
    return std::nullopt;
}

bool isProcessRunningAudioInput(const AudioDeviceSnapshot &snapshot)
{
    // Tested first so that an unknown client index counts as not recording instead of being
    // compared with the streams.
    if (!snapshot.ownClientIndex)
        return false;
    return std::any_of(snapshot.sourceOutputs.cbegin(), snapshot.sourceOutputs.cend(),
                       [&](const SourceOutputInfo &o) { return o.clientIndex == snapshot.ownClientIndex; });
}

std::optional<QString> chooseMicrophone(const std::optional<QString> &previousID,
                                        const std::optional<QString> &preferredID,
                                        const QList<MicrophoneDevice> &devices,
                                        const std::optional<QString> &defaultID)
{
    // A previous id marks a restart, and this branch returns on every path, so the preference is
    // not consulted. With previous "a" gone, "b" (USB) and "c" (Built-in) listed and "b" the
    // default, the result is "c".
    if (previousID) {
        if (hasDevice(devices, *previousID))
            return previousID;
        const auto builtIn = std::find_if(devices.cbegin(), devices.cend(), [](const MicrophoneDevice &d) {
            // Must stay equal to the text transportName returns for an internal form factor, or
            // the built-in fallback stops matching.
            return d.transport && *d.transport == builtInTransport;
        });
        if (builtIn != devices.cend())
            return builtIn->id;
        // On a restart the default counts only while it is listed.
        if (defaultID && hasDevice(devices, *defaultID))
            return defaultID;
        if (!devices.isEmpty())
            return devices.first().id;
        return std::nullopt;
    }
    if (preferredID && hasDevice(devices, *preferredID))
        return preferredID;
    // Returned without a look at the list, so it may be absent or name a device that is not in it.
    return defaultID;
}

} // namespace MicrophoneDevices
