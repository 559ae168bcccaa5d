/*
 * Selects the notes that fit a query and puts them in the order it asks for. Filtering comes
 * first, so only matching notes are copied and sorted, and the caller's list stays unchanged.
 */
#include "library/NoteListQuery.h"

#include <QCollator>
#include <algorithm>
#include <iterator>

bool NoteListQuery::matches(const Note &note) const
{
    if (recordingID) {
        const bool byRecording = note.recordingId == *recordingID;
        // The anchor is optional and is tested before it is read. Either link is enough, so a note
        // whose own recording id differs still matches through its anchor.
        const bool byAnchor = note.anchor && note.anchor->recordingId == *recordingID;
        if (!byRecording && !byAnchor)
            return false;
    }
    return noteListFilterIncludes(filter, note);
}

std::vector<Note> sortNotes(std::vector<Note> notes, NoteListSort sort, const QLocale &locale)
{
    switch (sort) {
    case NoteListSort::updated:
        // The comparison is strict, as the sort requires: notes with equal times count as
        // equivalent and keep their incoming order.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const Note &a, const Note &b) { return a.updatedAt > b.updatedAt; });
        break;
    case NoteListSort::created:
        std::stable_sort(notes.begin(), notes.end(),
                         [](const Note &a, const Note &b) { return a.createdAt > b.createdAt; });
        break;
    case NoteListSort::title: {
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Titles that differ only in case, such as "Lab" and "lab", are meant to compare equal and
        // so stay in their incoming order.
        std::stable_sort(notes.begin(), notes.end(), [&collator](const Note &a, const Note &b) {
            return collator.compare(a.title, b.title) < 0;
        });
        break;
    }
    }
    return notes;
}

std::vector<Note> filterNotes(const std::vector<Note> &notes, const NoteListQuery &query, const QLocale &locale)
{
    std::vector<Note> matching;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(matching),
                 [&query](const Note &note) { return query.matches(note); });
    return sortNotes(std::move(matching), query.sort, locale);
}
