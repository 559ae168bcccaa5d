#pragma once

#include "model/Note.h"
#include "model/NoteConflictReason.h"

// One stored, unresolved sync conflict: the device's version of a note, the server's
// when it sent one, and why they collide.
struct NoteConflictSnapshot
{
    QString id; // kept when the same operation's conflict is recorded again
    QString operationId; // the outbox operation it blocks; at most one conflict per operation
    QString noteId;
    Note local;
    std::optional<Note> remote;
    NoteConflictReason reason = NoteConflictReason::revisionMismatch;
    QDateTime detectedAt;

    [[nodiscard]] static NoteConflictSnapshot fromJson(const QJsonValue &value,
                                                       DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const NoteConflictSnapshot &, const NoteConflictSnapshot &) = default;
};
