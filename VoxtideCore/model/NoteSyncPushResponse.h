#pragma once

#include "model/Note.h"
#include "model/NoteConflictReason.h"

#include <vector>

// One pushed mutation that the server did not apply.
struct RemoteNoteSyncConflict
{
    std::optional<QString> operationId; // absent: the mutation just pushed
    std::optional<QString> noteId;      // absent: the note of the mutation just pushed
    std::optional<Note> current;        // the note as the server holds it now
    QString reason;
    std::optional<QString> code; // more specific than `reason` when present

    // What the conflict means locally. nullopt: a purge is in progress on the server,
    // so no conflict is recorded and the mutation stays queued for a later push.
    // `code` is read before `reason`; a value naming no reason falls back to
    // `reason`, and then to validationError.
    [[nodiscard]] std::optional<NoteConflictReason> localReason() const;

    [[nodiscard]] static RemoteNoteSyncConflict fromJson(const QJsonValue &value,
                                                         DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const RemoteNoteSyncConflict &, const RemoteNoteSyncConflict &) = default;
};

// The answer to one push of note mutations.
struct NoteSyncPushResponse
{
    std::vector<Note> applied; // in their new server state
    std::vector<RemoteNoteSyncConflict> conflicts;
    std::optional<QString> cursor;

    [[nodiscard]] static NoteSyncPushResponse fromJson(const QJsonValue &value,
                                                       DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const NoteSyncPushResponse &, const NoteSyncPushResponse &) = default;
};
