#pragma once

#include "model/ClientUpdateRequired.h"

#include <QObject>

#include <atomic>
#include <optional>

// Carries the back end's demand for a newer client to the user interface.
//
// Lives on the main thread. The first demand of the process stays in force; there
// is no way back, so later demands (even with another message or link) are ignored.
class ClientUpdateGate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientUpdateGate)

public:
    explicit ClientUpdateGate(QObject *parent = nullptr);

    // The process's gate, created on first use and moved to the main thread.
    [[nodiscard]] static ClientUpdateGate &shared();

    // Main thread only.
    [[nodiscard]] const std::optional<ClientUpdateRequired> &required() const { return m_required; }

    // Any thread; returns at once. Recognises an update demand and queues its
    // publication on the gate's thread, even when called from that thread.
    void report(int statusCode, const QByteArray &body);

    // Main thread only.
    void publish(const ClientUpdateRequired &demand);

    // Forgets the demand in force and drops every publication still queued, so that the gate
    // is as a new process finds it. Tests run many cases in one process; the app never calls
    // this. Main thread only.
    void reset();

Q_SIGNALS:
    void requiredChanged();

private:
    std::optional<ClientUpdateRequired> m_required;
    // Counts resets: a publication queued before the latest one belongs to a past run.
    std::atomic<quint64> m_resets{0};
};
