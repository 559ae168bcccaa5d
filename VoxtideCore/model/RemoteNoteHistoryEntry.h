#pragma once

#include "model/Note.h"

#include <vector>

// One revision of a note as the server recorded it; its identity is `revision`.
struct RemoteNoteHistoryEntry
{
    qint64 revision = 0;
    Note note; // the note as it was at this revision
    QString origin; // in the server's words, passed on unchanged
    std::optional<QString> operationId;
    QDateTime recordedAt;

    [[nodiscard]] static RemoteNoteHistoryEntry fromJson(const QJsonValue &value,
                                                         DateCoding coding = DateCoding::iso8601); // throws DecodingError
    // A whole history answer; one bad entry fails it.
    [[nodiscard]] static std::vector<RemoteNoteHistoryEntry> listFromJson(const QJsonValue &value,
                                                                          DateCoding coding = DateCoding::iso8601);
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const RemoteNoteHistoryEntry &, const RemoteNoteHistoryEntry &) = default;
};
