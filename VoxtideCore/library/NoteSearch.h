#pragma once

#include "library/LibrarySearchText.h"
#include "model/Note.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The search of notes by title and text, within a course or notebook or the whole library.
// Pure functions of their arguments.

// The notes of a course (and, with a notebook id, of that notebook), in their order; all
// notes without a course.
[[nodiscard]] std::vector<Note> notesInScope(const std::optional<QString> &courseSpaceID,
                                             const std::optional<QString> &notebookID, const std::vector<Note> &notes);

// The folded text a note is searched in: its title, a line break and its plain text, so
// that a query may run from the end of the title into the text; and its runs, so that a
// note that cannot hold a query is not read. Keep it beside the note and fold it again
// only when the title, the text or the locale change.
struct NoteSearchText
{
    QString text;
    SearchTextRuns runs;

    friend bool operator==(const NoteSearchText &, const NoteSearchText &) = default;
};
[[nodiscard]] NoteSearchText noteSearchText(const Note &note, const QLocale &locale);

// The search field's text as notes are matched against it: trimmed, then folded.
[[nodiscard]] QString noteSearchQuery(const QString &query, const QLocale &locale);

// The notes in scope whose search text contains `query`, in their order; all notes in
// scope for a blank query. The note-list filter is not applied. `searchTextOf` gives each
// note's noteSearchText(), typically from the caller's cache.
using NoteSearchTextOf = std::function<const NoteSearchText &(const Note &)>;
// The positions of the texts that contain `foldedQuery` (noteSearchQuery() of the search
// field's text, not empty), ascending, matched on the pool's idle threads too: twenty
// thousand notes are megabytes of text a keystroke. The texts are only read.
[[nodiscard]] std::vector<std::size_t> matchingNoteTexts(const std::vector<const NoteSearchText *> &texts,
                                                         const QString &foldedQuery);
// The same as positions in `notes`, ascending, for a caller that keeps the records.
[[nodiscard]] std::vector<std::size_t> matchingNotes(const QString &query, const std::optional<QString> &courseSpaceID,
                                                     const std::optional<QString> &notebookID,
                                                     const std::vector<Note> &notes, const QLocale &locale,
                                                     const NoteSearchTextOf &searchTextOf);
[[nodiscard]] std::vector<Note> searchNotes(const QString &query, const std::optional<QString> &courseSpaceID,
                                            const std::optional<QString> &notebookID, const std::vector<Note> &notes,
                                            const QLocale &locale, const NoteSearchTextOf &searchTextOf);

// The same, folding each note on the way: for a single search.
[[nodiscard]] std::vector<Note> searchNotes(const QString &query, const std::optional<QString> &courseSpaceID,
                                            const std::optional<QString> &notebookID, const std::vector<Note> &notes,
                                            const QLocale &locale = QLocale());
