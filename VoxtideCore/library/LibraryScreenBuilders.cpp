/*
 * Turns library data into the content of each list screen: sections of rows, an optional empty
 * state for the whole screen and a flag for showing containers. The ordinary lists copy records
 * out of the input and move them into rows, while search rows share ownership of the index they
 * point into. Notes for the notes list, the course pages and the sidebar come through one helper,
 * so a note query affects all three alike. Sections are added even when they have no rows, except
 * those for deleted containers and recordings.
 */
#include "library/LibraryScreenBuilders.h"

#include "library/LibrarySearchIndex.h"
#include "library/NoteListQuery.h"

#include <algorithm>

namespace {

// The records are moved into their rows: a note's document is copied deeply.
template <typename Item, typename MakeRow>
std::vector<LibraryRow> rowsOf(std::vector<Item> items, MakeRow makeRow)
{
    // The items arrive by value, so the caller decides the cost: a list given with std::move is
    // used up, while one passed from the input is copied once and the input stays intact.
    std::vector<LibraryRow> rows;
    rows.reserve(items.size());
    for (Item &item : items)
        rows.push_back(makeRow(std::move(item)));
    return rows;
}

std::vector<LibraryRow> recordingRows(std::vector<Recording> recordings)
{
    return rowsOf(std::move(recordings), [](Recording recording) { return LibraryRow::recording(std::move(recording)); });
}

std::vector<LibraryRow> noteRows(std::vector<Note> notes)
{
    return rowsOf(std::move(notes), [](Note note) { return LibraryRow::note(std::move(note)); });
}

// The empty text belongs to this one section, while the screen's empty state is set separately; a
// screen can have both.
LibrarySection section(LibrarySection::Kind kind, std::optional<QString> title, std::vector<LibraryRow> rows,
                       std::optional<QString> emptyText = std::nullopt)
{
    return LibrarySection{kind, std::move(title), std::move(rows), std::move(emptyText)};
}

LibraryEmptyState message(const QString &title, const QString &systemImage, const QString &description)
{
    return LibraryEmptyState{LibraryEmptyState::Message{title, systemImage, description}};
}

// The notes the note lists show: all of the library's, in its order, unless the input
// carries a note-list query (the main window's never does).
std::vector<Note> noteList(const LibraryScreenInput &input)
{
    // The query is applied to the whole library here, before a caller narrows the result to a
    // course or to a number of rows.
    if (input.noteQuery)
        return filterNotes(input.index.notes, *input.noteQuery);
    return input.index.notes;
}

} // namespace

LibraryScreenContent allRecordingsRows(const LibraryScreenInput &input)
{
    LibraryScreenContent content;
    content.sections.push_back(
        section(LibrarySection::Kind::recordings, std::nullopt, recordingRows(input.index.recordings)));
    if (input.index.recordings.empty())
        content.emptyState = message(QStringLiteral("No recordings"), QStringLiteral("waveform.circle"),
                                     QStringLiteral("Recordings you make appear here."));
    content.showsContainer = true;
    return content;
}

LibraryScreenContent allNotesRows(const LibraryScreenInput &input)
{
    std::vector<Note> notes = noteList(input);
    // Read before the notes are moved into their rows; afterwards the vector no longer tells
    // whether anything was listed.
    const bool noneListed = notes.empty();
    LibraryScreenContent content;
    content.sections.push_back(section(LibrarySection::Kind::notes, std::nullopt, noteRows(std::move(notes))));
    // The unfiltered library is checked first, so an empty library says "No notes" even under a
    // query. With 12 notes of which the query keeps none, the second branch applies.
    if (input.index.notes.empty())
        content.emptyState = message(QStringLiteral("No notes"), QStringLiteral("note.text"),
                                     QStringLiteral("Press Ctrl+N to write one."));
    else if (noneListed)
        content.emptyState = LibraryEmptyState{LibraryEmptyState::NoMatchingNotes{}};
    content.showsContainer = true;
    return content;
}

LibraryScreenContent courseRows(const QString &courseID, const std::optional<QString> &notebookID,
                                const LibraryScreenInput &input)
{
    std::vector<Recording> recordings;
    // Without a recording trash on the server, recordings are left out of the page altogether. A
    // course with three recordings and no notes then counts as empty, and the description below
    // speaks of notes alone.
    if (input.supportsRecordingTrash) {
        for (const Recording &recording : input.index.recordings) {
            if (recording.courseSpaceId != courseID)
                continue;
            // With no notebook given, the whole course is listed, including what lies in its
            // notebooks.
            if (notebookID && recording.notebookId != *notebookID)
                continue;
            recordings.push_back(recording);
        }
    }
    std::vector<Note> notes;
    for (const Note &note : noteList(input)) {
        if (note.courseSpaceId == courseID && (!notebookID || note.notebookId == *notebookID))
            notes.push_back(note);
    }

    LibraryScreenContent content;
    // Must be worked out before both vectors are moved into their sections below.
    const bool empty = recordings.empty() && notes.empty();
    if (input.supportsRecordingTrash)
        content.sections.push_back(section(LibrarySection::Kind::recordings, QStringLiteral("Recordings"),
                                           recordingRows(std::move(recordings)), QStringLiteral("No recordings")));
    content.sections.push_back(section(LibrarySection::Kind::notes, QStringLiteral("Notes"), noteRows(std::move(notes)),
                                       QStringLiteral("No notes")));
    if (empty) {
        content.emptyState = message(
            notebookID ? QStringLiteral("This notebook is empty") : QStringLiteral("This course is empty"),
            notebookID ? QStringLiteral("book.closed") : QStringLiteral("folder"),
            input.supportsRecordingTrash ? QStringLiteral("Recordings and notes you add here appear in this list.")
                                         : QStringLiteral("Notes you add here appear in this list."));
    }
    content.showsContainer = false;
    return content;
}

LibraryScreenContent recentlyDeletedRows(const LibraryScreenInput &input)
{
    // Support and content are both required: entries left in the input are not shown once the
    // server's support is gone, and an empty list gets no heading.
    const bool listsContainers = input.supportsContainerTrash && !input.trashedContainers.empty();
    const bool listsRecordings = input.supportsRecordingTrash && !input.trashedRecordings.empty();
    const std::vector<Note> &notes = input.trashedNotes;

    LibraryScreenContent content;
    if (listsContainers)
        content.sections.push_back(
            section(LibrarySection::Kind::deletedContainers, QStringLiteral("Courses and notebooks"),
                    rowsOf(input.trashedContainers,
                           [](RemoteTrashedContainer c) { return LibraryRow::trashedContainer(std::move(c)); })));
    if (listsRecordings)
        content.sections.push_back(section(
            LibrarySection::Kind::deletedRecordings, QStringLiteral("Recordings"),
            rowsOf(input.trashedRecordings, [](Recording r) { return LibraryRow::trashedRecording(std::move(r)); })));
    // Deleted notes depend on no server capability, so their section is there every time and
    // carries its own empty text.
    content.sections.push_back(section(LibrarySection::Kind::deletedNotes, QStringLiteral("Notes"),
                                       rowsOf(notes, [](Note n) { return LibraryRow::trashedNote(std::move(n)); }),
                                       QStringLiteral("No deleted notes")));
    // Uses the same two flags as the sections, so entries hidden for lack of support do not hold
    // back the empty state.
    if (!listsContainers && !listsRecordings && notes.empty())
        content.emptyState =
            message(QStringLiteral("Nothing in Recently deleted"), QStringLiteral("trash"),
                    QStringLiteral("Items you delete stay here until you restore them or delete them permanently."));
    content.showsContainer = false;
    return content;
}

LibraryScreenContent searchRows(const QString &query, const std::shared_ptr<const LibraryIndex> &index,
                                const LibrarySearchIndex &searchIndex)
{
    // The rows point into the index, which they keep alive, instead of copying tens of
    // thousands of records a keystroke.
    const std::vector<std::size_t> recordingsFound = searchIndex.matchingRecordings(query, *index);
    // The results are positions in this index's vectors, not IDs, and are used directly as
    // subscripts below. They mean nothing for another index.
    const std::vector<std::size_t> notesFound = searchIndex.matchingNotes(query, index->notes);
    std::vector<LibraryRow> recordings;
    recordings.reserve(recordingsFound.size());
    // Each pointer refers to one record but shares ownership of the whole index, so a single
    // surviving row keeps the entire index in memory.
    for (const std::size_t at : recordingsFound)
        recordings.push_back(LibraryRow::recording(std::shared_ptr<const Recording>(index, &index->recordings[at])));
    std::vector<LibraryRow> notes;
    notes.reserve(notesFound.size());
    for (const std::size_t at : notesFound)
        notes.push_back(LibraryRow::note(std::shared_ptr<const Note>(index, &index->notes[at])));
    const bool nothingFound = recordings.empty() && notes.empty();

    LibraryScreenContent content;
    content.sections.push_back(section(LibrarySection::Kind::recordings, QStringLiteral("Recordings"),
                                       std::move(recordings), QStringLiteral("No matching recordings")));
    content.sections.push_back(section(LibrarySection::Kind::notes, QStringLiteral("Notes"), std::move(notes),
                                       QStringLiteral("No matching notes")));
    if (nothingFound)
        content.emptyState = LibraryEmptyState{LibraryEmptyState::NoSearchResults{query}};
    content.showsContainer = true;
    return content;
}

// Copies the whole index once so that the rows can outlive the caller's own. A caller that already
// holds a shared index avoids the copy with the other overload.
LibraryScreenContent searchRows(const QString &query, const LibraryIndex &index, const LibrarySearchIndex &searchIndex)
{
    return searchRows(query, std::make_shared<const LibraryIndex>(index), searchIndex);
}

SidebarNoteRows sidebarNoteRows(qsizetype limit, const LibraryScreenInput &input)
{
    const std::vector<Note> notes = noteList(input);
    // Keeps the end of the copied range within the list: with 3 notes, a limit of 5 gives 3 and a
    // limit of -1 gives 0.
    const qsizetype shown = std::clamp<qsizetype>(limit, 0, qsizetype(notes.size()));
    SidebarNoteRows result;
    result.rows = noteRows(std::vector<Note>(notes.begin(), notes.begin() + shown));
    // Counts the notes before the cut, so 40 notes under a limit of 5 give five rows and a count
    // of 40.
    result.count = qsizetype(notes.size());
    return result;
}
