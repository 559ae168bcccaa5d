#pragma once

#include "model/Note.h"
#include "model/NoteMutation.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The payload BLOBs of the note store: a note, or a queued mutation, as compact JSON
// with dates in reference seconds. Written member by member; the JSON read back equals
// that of Note::toJson and NoteMutation::toJson with DateCoding::referenceSeconds, which
// build a whole object tree first and cost several times as much on every save.
namespace NotePayload {

[[nodiscard]] QByteArray encode(const Note &note);
[[nodiscard]] QByteArray encode(const NoteMutation &mutation);

// A note and the complete snapshot of it queued for the server, byte for byte what
// encode(note) and encode(NoteMutation::snapshot(operationId, note.id, baseRevision,
// note)) write: every save writes both, and the document, title and plain text they
// share are escaped once.
struct NoteAndSnapshot
{
    QByteArray note;
    QByteArray mutation;
};
[[nodiscard]] NoteAndSnapshot encodeWithSnapshot(const Note &note, const QString &operationId, qint64 baseRevision);

// What a save needs of a stored note and of a queued mutation.
struct NoteHead
{
    qint64 revision = 0;
    QString ownerId;
    QString courseSpaceId;
    QString notebookId;

    [[nodiscard]] static NoteHead of(const Note &note);
    friend bool operator==(const NoteHead &, const NoteHead &) = default;
};

struct MutationHead
{
    QString operationId;
    QString noteId;
    qint64 baseRevision = 0;

    [[nodiscard]] static MutationHead of(const NoteMutation &mutation);
    friend bool operator==(const MutationHead &, const MutationHead &) = default;
};

// The head of a payload that is exactly in the form encode() writes, checked member by
// member as strictly as the full decoding (NoteStoreEngine::decodeNote, decodeMutation)
// checks it, without building the record: a value here means the full decoding succeeds
// and gives the same head. nullopt for any other bytes, whether they decode or not; the
// caller then decodes them fully, which reads them or names their fault.
[[nodiscard]] std::optional<NoteHead> noteHead(QByteArrayView payload);
[[nodiscard]] std::optional<MutationHead> mutationHead(QByteArrayView payload);

} // namespace NotePayload
