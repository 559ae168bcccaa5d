#pragma once

#include "model/Note.h"
#include "model/NoteMutation.h"

#include <QByteArray>

// The payload BLOBs of the note store: a note, or a queued mutation, as compact JSON
// with dates in reference seconds. Written member by member; the JSON read back equals
// that of Note::toJson and NoteMutation::toJson with DateCoding::referenceSeconds, which
// build a whole object tree first and cost several times as much on every save.
namespace NotePayload {

[[nodiscard]] QByteArray encode(const Note &note);
[[nodiscard]] QByteArray encode(const NoteMutation &mutation);

} // namespace NotePayload
