#pragma once

#include "model/Note.h"

// One kept version of a note: a row of the store's revision history, or an entry of
// the server's history built to look like one.
struct NoteRevisionSnapshot
{
    qint64 id = 0; // the row id; newer rows have larger ids
    Note note;
    QString origin; // "local", "remote", "conflict" and the other origin words of the store
    std::optional<QString> operationId;
    QDateTime recordedAt;

    // Whether the server's revision of the note's number holds these very words: an entry of
    // the server's history, or a row of a copy the server sent. This computer's own rows (its
    // saves, its side of a conflict, the resolutions that keep its words) carry the number
    // they were written on, which the server may since have given another device's words.
    [[nodiscard]] bool isServerCopy() const;

    [[nodiscard]] static NoteRevisionSnapshot fromJson(const QJsonValue &value,
                                                       DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const NoteRevisionSnapshot &, const NoteRevisionSnapshot &) = default;
};
