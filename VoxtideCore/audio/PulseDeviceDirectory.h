#pragma once

#include "audio/AudioDeviceDirectory.h"

#include <memory>

class PulseContext;

// The device directory on the sound server: subscribes to source, sink, sink-input
// and source-output events, re-queries the whole picture on each (coalescing bursts)
// and hands the snapshot to the main thread by a queued call.
class PulseDeviceDirectory final : public AudioDeviceDirectory
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PulseDeviceDirectory)

public:
    explicit PulseDeviceDirectory(PulseContext &context, QObject *parent = nullptr);
    ~PulseDeviceDirectory() override;

    [[nodiscard]] const AudioDeviceSnapshot &snapshot() const override { return m_snapshot; }
    [[nodiscard]] QCoro::Task<void> refresh() override;

Q_SIGNALS:
    void snapshotDelivered();

private:
    struct Query;

    void store(AudioDeviceSnapshot snapshot) override { m_snapshot = std::move(snapshot); }
    void subscribe();
    // Under the main loop's lock.
    void requestQuery();
    void startQuery();
    void finishQuery(Query *query);
    void cancelQuery();

    PulseContext &m_context;
    AudioDeviceSnapshot m_snapshot;
    quint64 m_deliveredSerial = 0;

    // Touched only under the main loop's lock.
    std::unique_ptr<Query> m_query;
    quint64 m_requestedSerial = 0;
    bool m_queryAgain = false;
};
