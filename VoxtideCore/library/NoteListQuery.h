#pragma once

#include "model/Note.h"
#include "model/NoteListOptions.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

// How the notes list is filtered and ordered: by how a note relates to a recording,
// optionally only the notes of one recording, and in which order.
struct NoteListQuery
{
    NoteListFilter filter = NoteListFilter::all;
    NoteListSort sort = NoteListSort::updated;
    std::optional<QString> recordingID; // only the notes of this recording

    // Whether `note` belongs to the recording asked for (by its recording id or its anchor)
    // and passes the filter.
    [[nodiscard]] bool matches(const Note &note) const;

    friend bool operator==(const NoteListQuery &, const NoteListQuery &) = default;
};

// Stable: notes that compare equal keep their order. `updated` and `created` put the newest
// first; `title` orders titles as the user's language sorts them, ignoring letter case.
// `locale` is the user's; tests pass their own.
[[nodiscard]] std::vector<Note> sortNotes(std::vector<Note> notes, NoteListSort sort,
                                          const QLocale &locale = QLocale());

// The notes that match the query, in their order, then sorted by its sort.
[[nodiscard]] std::vector<Note> filterNotes(const std::vector<Note> &notes, const NoteListQuery &query,
                                            const QLocale &locale = QLocale());
