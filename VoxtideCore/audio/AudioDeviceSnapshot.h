#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The sound server's id of a device or stream (a source, sink, sink input or client).
using AudioObjectID = quint32;

// One source of the sound server: a microphone, a line input, a virtual source or
// the monitor of a sink.
struct AudioSourceInfo
{
    AudioObjectID index = 0;
    QString name;        // persistent across restarts of the server; our device UID
    QString description; // the human-readable name
    bool isMonitor = false;
    int sampleRate = 0;
    int channels = 0;
    QHash<QString, QString> properties;

    friend bool operator==(const AudioSourceInfo &, const AudioSourceInfo &) = default;
};

struct AudioSinkInfo
{
    AudioObjectID index = 0;
    QString name;
    QString monitorSourceName;

    friend bool operator==(const AudioSinkInfo &, const AudioSinkInfo &) = default;
};

// One playback stream of an application, with the application's properties
// ("application.name", "application.id", "application.process.id", ...).
struct SinkInputInfo
{
    AudioObjectID index = 0;
    AudioObjectID sinkIndex = 0;
    std::optional<AudioObjectID> clientIndex;
    QHash<QString, QString> properties;

    friend bool operator==(const SinkInputInfo &, const SinkInputInfo &) = default;
};

// One record stream of any client.
struct SourceOutputInfo
{
    AudioObjectID index = 0;
    AudioObjectID sourceIndex = 0;
    std::optional<AudioObjectID> clientIndex;

    friend bool operator==(const SourceOutputInfo &, const SourceOutputInfo &) = default;
};

// What the sound server had at one moment, in the server's own order. The device
// directory keeps the latest one on the main thread; every query answers from it.
struct AudioDeviceSnapshot
{
    QList<AudioSourceInfo> sources;
    QList<AudioSinkInfo> sinks;
    QList<SinkInputInfo> sinkInputs;
    QList<SourceOutputInfo> sourceOutputs;
    QString defaultSourceName;
    QString defaultSinkName;
    // Our own connection's client id, to tell our record streams from others'.
    std::optional<AudioObjectID> ownClientIndex;

    [[nodiscard]] const AudioSourceInfo *source(AudioObjectID index) const;
    [[nodiscard]] const AudioSourceInfo *sourceNamed(const QString &name) const;
    [[nodiscard]] const AudioSinkInfo *sinkNamed(const QString &name) const;
    [[nodiscard]] const AudioSinkInfo *sink(AudioObjectID index) const;

    friend bool operator==(const AudioDeviceSnapshot &, const AudioDeviceSnapshot &) = default;
};
