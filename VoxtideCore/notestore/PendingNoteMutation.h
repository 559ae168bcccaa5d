#pragma once

#include "model/NoteMutation.h"

// One queued row of the note outbox as read back from the database.
struct PendingNoteMutation
{
    qint64 sequence = 0; // queue position; later rows have larger numbers
    NoteMutation mutation;
    QDateTime queuedAt;

    [[nodiscard]] const QString &id() const { return mutation.operationId; }
    [[nodiscard]] const QString &noteId() const { return mutation.noteId; }

    [[nodiscard]] static PendingNoteMutation fromJson(const QJsonValue &value,
                                                      DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const PendingNoteMutation &, const PendingNoteMutation &) = default;
};
