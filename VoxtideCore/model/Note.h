#pragma once

#include "foundation/WireDate.h"
#include "model/NoteAnchor.h"
#include "model/NoteListOptions.h"
#include "model/RichTextDocument.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// One rich-text note of the library, in exactly one course space and notebook.
//
// Dates go through the coder's date form: ISO 8601 text for the API and the sync
// push, reference seconds for the note store's payloads. A reader must use the
// form its writer used.
struct Note
{
    QString id;
    QString ownerId; // an account's user id, or the anonymous owner identifier
    QString courseSpaceId;
    QString notebookId;
    std::optional<QString> recordingId;
    std::optional<NoteAnchor> anchor;
    QString title;
    RichTextDocument document;
    QString plainText;
    qint64 revision = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> trashedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> trashGroupId;
    std::optional<QString> trashGroupState; // as the server spells it

    // A note made in code; its plain text is derived from the document. Decoding
    // keeps the stored plain text instead, even when it no longer matches.
    [[nodiscard]] static Note make(QString id, QString ownerId, QString courseSpaceId, QString notebookId,
                                   std::optional<QString> recordingId, std::optional<NoteAnchor> anchor,
                                   QString title, RichTextDocument document, qint64 revision, QDateTime createdAt,
                                   QDateTime updatedAt, std::optional<QDateTime> trashedAt = std::nullopt,
                                   std::optional<QDateTime> deletedAt = std::nullopt,
                                   std::optional<QString> trashGroupId = std::nullopt,
                                   std::optional<QString> trashGroupState = std::nullopt);

    [[nodiscard]] static Note fromJson(const QJsonValue &value,
                                       DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const Note &, const Note &) = default;
};

// Whether the notes list shows `note` under `filter`.
[[nodiscard]] bool noteListFilterIncludes(NoteListFilter filter, const Note &note);
