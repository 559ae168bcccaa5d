/*
 * Collects devices, streams and default names into one AudioDeviceSnapshot held by the builder.
 * Each adding call returns the builder itself, so calls chain, and the lists keep the order of the
 * calls. Streams refer to devices by the index numbers the caller passes, and nothing checks that
 * they match. The result is read out with build() or by converting the builder.
 */
#pragma once

#include "audio/AudioDeviceSnapshot.h"

#include <QHash>
#include <QString>

#include <initializer_list>
#include <utility>

// Builds sound server snapshots for tests, one device or stream per call.
class AudioSnapshotBuilder
{
public:
    AudioSnapshotBuilder &microphone(AudioObjectID index, const QString &name, const QString &description,
                                     std::initializer_list<std::pair<QString, QString>> properties = {},
                                     int rate = 48000, int channels = 1)
    {
        AudioSourceInfo source;
        source.index = index;
        source.name = name;
        source.description = description;
        source.sampleRate = rate;
        source.channels = channels;
        for (const auto &[key, value] : properties)
            source.properties.insert(key, value);
        m_snapshot.sources.append(source);
        return *this;
    }

    // An output with its monitor source.
    AudioSnapshotBuilder &sink(AudioObjectID index, const QString &name, AudioObjectID monitorIndex)
    {
        // The sink and its monitor source are tied by the same name with ".monitor" added, so both
        // places must build it alike.
        m_snapshot.sinks.append(AudioSinkInfo{index, name, name + QStringLiteral(".monitor")});
        AudioSourceInfo monitor;
        monitor.index = monitorIndex;
        monitor.name = name + QStringLiteral(".monitor");
        monitor.description = QStringLiteral("Monitor of ") + name;
        monitor.isMonitor = true;
        monitor.sampleRate = 48000;
        monitor.channels = 2;
        m_snapshot.sources.append(monitor);
        return *this;
    }

    AudioSnapshotBuilder &playback(AudioObjectID index, AudioObjectID sinkIndex,
                                   std::initializer_list<std::pair<QString, QString>> properties)
    {
        SinkInputInfo input;
        input.index = index;
        input.sinkIndex = sinkIndex;
        for (const auto &[key, value] : properties)
            input.properties.insert(key, value);
        m_snapshot.sinkInputs.append(input);
        return *this;
    }

    // The names are stored as given, without a check that such a device was added. Leaving sink
    // out stores an empty name, replacing one set earlier.
    AudioSnapshotBuilder &defaults(const QString &source, const QString &sink = {})
    {
        m_snapshot.defaultSourceName = source;
        m_snapshot.defaultSinkName = sink;
        return *this;
    }

    AudioSnapshotBuilder &recording(AudioObjectID index, AudioObjectID sourceIndex, AudioObjectID client)
    {
        m_snapshot.sourceOutputs.append(SourceOutputInfo{index, sourceIndex, client});
        return *this;
    }

    AudioSnapshotBuilder &ownClient(AudioObjectID client)
    {
        m_snapshot.ownClientIndex = client;
        return *this;
    }

    [[nodiscard]] AudioDeviceSnapshot build() const { return m_snapshot; }
    // Lets a call chain be returned where a snapshot is expected. Like build(), it copies, so the
    // builder can still be changed afterwards.
    operator AudioDeviceSnapshot() const { return m_snapshot; }

private:
    AudioDeviceSnapshot m_snapshot;
};
