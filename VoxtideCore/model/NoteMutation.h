#pragma once

#include "model/Note.h"

// The changed fields of a note. An unset field is not part of the patch: a
// partial patch never empties a field.
struct NotePatch
{
    std::optional<QString> courseSpaceId;
    std::optional<QString> notebookId;
    std::optional<QString> recordingId;
    std::optional<NoteAnchor> anchor;
    std::optional<QString> title;
    std::optional<RichTextDocument> document;
    std::optional<QString> plainText;
    std::optional<QDateTime> trashedAt;
    std::optional<QDateTime> deletedAt;

    // Every field a patch can carry, copied from `note`. Revision, creation and update
    // times and the trash group are not part of a patch.
    [[nodiscard]] static NotePatch snapshotOf(const Note &note);

    [[nodiscard]] static NotePatch fromJson(const QJsonValue &value,
                                            DateCoding coding = DateCoding::iso8601); // throws DecodingError
    // Only the fields that are set; an empty patch is an empty object.
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const NotePatch &, const NotePatch &) = default;
};

// One queued change of a note.
//
// The note store queues complete snapshots only. A snapshot writes its empty
// recording link, anchor, trash and deletion times as JSON null so that the
// receiver can tell "no value" from "unchanged"; the flag itself is never written
// and is recovered on reading from the presence of those keys.
struct NoteMutation
{
    QString operationId; // also the mutation's identity
    QString noteId;
    qint64 baseRevision = 0;
    NotePatch patch;
    bool encodesCompleteSnapshot = false;

    [[nodiscard]] static NoteMutation snapshot(QString operationId, QString noteId, qint64 baseRevision,
                                               const Note &note);
    [[nodiscard]] static NoteMutation partial(QString operationId, QString noteId, qint64 baseRevision,
                                              NotePatch patch);

    [[nodiscard]] NoteMutation withBaseRevision(qint64 revision) const;

    [[nodiscard]] static NoteMutation fromJson(const QJsonValue &value,
                                               DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const NoteMutation &, const NoteMutation &) = default;
};
