/*
 * Finds notes by scope and text in two stages, so that a keystroke over a large library reads
 * little text. matchingNotes() narrows the notes to the scope, folds the query, fetches each
 * note's folded text and hands pointers to matchingNoteTexts(), whose positions it maps back to
 * positions in `notes`. The searchNotes() overloads turn those positions into note copies, still
 * in the order of `notes`. Query and notes must be folded with the same locale, or equal words may
 * not meet.
 */
#include "library/NoteSearch.h"

#include "foundation/IdleThreadsFor.h"
#include "library/LibrarySearchText.h"

namespace {

// Without a course every note passes and a notebook id given alone is ignored: notebooks narrow a
// course, never the library.
bool isInScope(const Note &note, const std::optional<QString> &courseSpaceID, const std::optional<QString> &notebookID)
{
    return !courseSpaceID || (note.courseSpaceId == *courseSpaceID && (!notebookID || note.notebookId == *notebookID));
}

} // namespace

std::vector<Note> notesInScope(const std::optional<QString> &courseSpaceID, const std::optional<QString> &notebookID,
                               const std::vector<Note> &notes)
{
    if (!courseSpaceID)
        return notes;
    std::vector<Note> inScope;
    for (const Note &note : notes)
        if (isInScope(note, courseSpaceID, notebookID))
            inScope.push_back(note);
    return inScope;
}

NoteSearchText noteSearchText(const Note &note, const QLocale &locale)
{
    NoteSearchText search;
    search.text = lowercasedSearchText(note.title + QLatin1Char('\n') + note.plainText, locale);
    // Built from the folded text, since the query's runs come from folded text too.
    search.runs = SearchTextRuns(search.text);
    return search;
}

QString noteSearchQuery(const QString &query, const QLocale &locale)
{
    return lowercasedSearchText(query.trimmed(), locale);
}

std::vector<std::size_t> matchingNoteTexts(const std::vector<const NoteSearchText *> &texts, const QString &foldedQuery)
{
    // Only the notes whose runs may hold the query's are read.
    const SearchTextRuns queryRuns(foldedQuery);
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i]->runs.mayContain(queryRuns))
            candidates.push_back(i);
    // One char per candidate and not vector<bool>, whose packed bits would make threads writing
    // neighbouring results race.
    std::vector<char> matched(candidates.size(), 0);
    constexpr std::size_t notesPerHelper = 512;
    forEachOnIdleThreads(candidates.size(), notesPerHelper, [&](std::size_t i) {
        matched[i] = searchTextContains(texts[candidates[i]]->text, foldedQuery) ? 1 : 0;
    });
    // Gathered on this thread once all results are in, which keeps the positions ascending:
    // candidates {2, 5, 9} with matched {1, 0, 1} give {2, 9}.
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (matched[i] != 0)
            found.push_back(candidates[i]);
    return found;
}

std::vector<std::size_t> matchingNotes(const QString &query, const std::optional<QString> &courseSpaceID,
                                       const std::optional<QString> &notebookID, const std::vector<Note> &notes,
                                       const QLocale &locale, const NoteSearchTextOf &searchTextOf)
{
    std::vector<std::size_t> inScope;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (isInScope(notes[i], courseSpaceID, notebookID))
            inScope.push_back(i);
    const QString folded = noteSearchQuery(query, locale);
    if (folded.isEmpty())
        return inScope;
    // Copies: `searchTextOf` may hand out a scratch text it reuses.
    std::vector<NoteSearchText> texts;
    texts.reserve(inScope.size());
    for (const std::size_t at : inScope)
        texts.push_back(searchTextOf(notes[at]));
    // Pointers are taken only after `texts` is complete, as a growing vector would move its
    // elements.
    std::vector<const NoteSearchText *> read;
    read.reserve(texts.size());
    for (const NoteSearchText &text : texts)
        read.push_back(&text);
    std::vector<std::size_t> found = matchingNoteTexts(read, folded);
    // `found` counts within `inScope`: with inScope {1, 4, 6}, found {0, 2} becomes {1, 6}.
    for (std::size_t &at : found)
        at = inScope[at];
    return found;
}

std::vector<Note> searchNotes(const QString &query, const std::optional<QString> &courseSpaceID,
                              const std::optional<QString> &notebookID, const std::vector<Note> &notes,
                              const QLocale &locale, const NoteSearchTextOf &searchTextOf)
{
    const std::vector<std::size_t> hits = matchingNotes(query, courseSpaceID, notebookID, notes, locale, searchTextOf);
    // Copied on the idle threads: a note's document is copied deeply, and a first letter
    // finds them all.
    std::vector<Note> found(hits.size());
    constexpr std::size_t notesPerHelper = 512;
    forEachOnIdleThreads(hits.size(), notesPerHelper, [&](std::size_t i) { found[i] = notes[hits[i]]; });
    return found;
}

std::vector<Note> searchNotes(const QString &query, const std::optional<QString> &courseSpaceID,
                              const std::optional<QString> &notebookID, const std::vector<Note> &notes,
                              const QLocale &locale)
{
    NoteSearchText text;
    // The spelled-out reference return type matters: without it the lambda would return a copy,
    // and the std::function's reference would dangle. Each call overwrites `text`.
    return searchNotes(query, courseSpaceID, notebookID, notes, locale, [&](const Note &note) -> const NoteSearchText & {
        text = noteSearchText(note, locale);
        return text;
    });
}
