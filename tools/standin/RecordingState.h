#pragma once

#include "model/RemoteRecording.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// The cloud recordings the stand-in holds, for every account. A recording belongs to
// one owner (an account subject or a "guest:" owner) and may sit in a course space and
// notebook of that owner (see LibraryState). Lives on the server's thread.
struct RecordingState
{
    struct Stored
    {
        QString ownerId;
        RemoteRecording record;
        bool purged = false;                       // gone for good; kept so that a repeated purge can say so
        std::optional<QDateTime> purgeCompletesAt; // a purge accepted with 202 ends then
    };

    QHash<QString, Stored> byId;

    // Adds, or replaces, a recording of `ownerId`; for tests (through
    // StandInBackend::onServerThread) and demos.
    void seed(const QString &ownerId, RemoteRecording record)
    {
        const QString id = record.id;
        byId.insert(id, Stored{ownerId, std::move(record), false, std::nullopt});
    }

    // The recording `id` of `ownerId`, purged ones included; null when there is none.
    [[nodiscard]] Stored *find(const QString &ownerId, const QString &id)
    {
        const auto it = byId.find(id);
        return it == byId.end() || it->ownerId != ownerId ? nullptr : &*it;
    }
};
