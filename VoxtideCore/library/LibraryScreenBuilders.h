#pragma once

#include "library/LibraryIndex.h"
#include "library/LibraryScreenContent.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class LibrarySearchIndex;

// What each library page lists, built from the snapshot of the library the main window
// takes. Pure functions of their arguments.

// All recordings, in the library's order.
[[nodiscard]] LibraryScreenContent allRecordingsRows(const LibraryScreenInput &input);
// All notes, in the library's order.
[[nodiscard]] LibraryScreenContent allNotesRows(const LibraryScreenInput &input);
// A course's page, or one of its notebooks' when `notebookID` is given: its recordings
// (only while the service keeps recordings in Recently Deleted) and its notes; notebooks
// are never listed.
[[nodiscard]] LibraryScreenContent courseRows(const QString &courseID, const std::optional<QString> &notebookID,
                                              const LibraryScreenInput &input);
// Recently Deleted: the courses and notebooks and the recordings only where the service
// offers their trash, the notes always.
[[nodiscard]] LibraryScreenContent recentlyDeletedRows(const LibraryScreenInput &input);
// The search results of `query` (trimmed by the caller) over the whole library, matched
// against the texts `searchIndex` keeps; the index must have been updated with `index`.
[[nodiscard]] LibraryScreenContent searchRows(const QString &query, const LibraryIndex &index,
                                              const LibrarySearchIndex &searchIndex);
// The same with rows that share the index's records and keep it alive.
[[nodiscard]] LibraryScreenContent searchRows(const QString &query, const std::shared_ptr<const LibraryIndex> &index,
                                              const LibrarySearchIndex &searchIndex);

// The first rows of the sidebar's note list and the number of notes in that list.
struct SidebarNoteRows
{
    std::vector<LibraryRow> rows;
    qsizetype count = 0;

    friend bool operator==(const SidebarNoteRows &, const SidebarNoteRows &) = default;
};
// `limit` is not negative.
[[nodiscard]] SidebarNoteRows sidebarNoteRows(qsizetype limit, const LibraryScreenInput &input);
