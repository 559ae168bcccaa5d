#include "library/NoteSearch.h"

#include "library/LibrarySearchText.h"

std::vector<Note> notesInScope(const std::optional<QString> &courseSpaceID, const std::optional<QString> &notebookID,
                               const std::vector<Note> &notes)
{
    if (!courseSpaceID)
        return notes;
    std::vector<Note> inScope;
    for (const Note &note : notes)
        if (note.courseSpaceId == *courseSpaceID && (!notebookID || note.notebookId == *notebookID))
            inScope.push_back(note);
    return inScope;
}

QString noteSearchText(const Note &note, const QLocale &locale)
{
    return lowercasedSearchText(note.title + QLatin1Char('\n') + note.plainText, locale);
}

QString noteSearchQuery(const QString &query, const QLocale &locale)
{
    return lowercasedSearchText(query.trimmed(), locale);
}

std::vector<Note> searchNotes(const QString &query, const std::optional<QString> &courseSpaceID,
                              const std::optional<QString> &notebookID, const std::vector<Note> &notes,
                              const QLocale &locale, const NoteSearchTextOf &searchTextOf)
{
    const QString folded = noteSearchQuery(query, locale);
    std::vector<Note> inScope = notesInScope(courseSpaceID, notebookID, notes);
    if (folded.isEmpty())
        return inScope;
    std::vector<Note> found;
    for (Note &note : inScope)
        if (searchTextContains(searchTextOf(note), folded))
            found.push_back(std::move(note));
    return found;
}

std::vector<Note> searchNotes(const QString &query, const std::optional<QString> &courseSpaceID,
                              const std::optional<QString> &notebookID, const std::vector<Note> &notes,
                              const QLocale &locale)
{
    QString text;
    return searchNotes(query, courseSpaceID, notebookID, notes, locale, [&](const Note &note) -> const QString & {
        text = noteSearchText(note, locale);
        return text;
    });
}
