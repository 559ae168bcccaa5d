#pragma once

#include "library/LibraryScreenContent.h"
#include "library/TrashedItemActions.h"
#include "model/LibraryContainerKind.h"
#include "model/LibraryCounts.h"
#include "model/LibraryRestoreOutcome.h"
#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"
#include "model/RemoteTrashedContainer.h"
#include "notestore/NoteConflictSnapshot.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

// The wording of Recently Deleted and of the sheets that restore or delete for good: the
// counts of what a course or notebook holds, the detail lines of trashed rows, the texts of
// a restore into a place the user chooses, and the confirmation of a course's deletion.
// Pure functions of their arguments; dates are written in the given locale (the user's by
// default) in the local time zone.

// "1 note", "0 notes", "2 recordings": the number, a space and the word, with "s" unless the
// number is exactly 1.
[[nodiscard]] QString countedWord(qint64 count, const QString &word);

// "a, b and c": all but the last part joined with ", ", then " and " and the last; one part
// alone, or the empty text for none.
[[nodiscard]] QString joinedList(const QStringList &parts);

// The device word of explanations: this computer for the main window, else the device's name.
[[nodiscard]] QString deviceWord(LibraryDevice device);

// What a deleted container holds: "3 notebooks · 12 notes · 1 recording" for a course (the
// notebooks only there), "4 notes · 0 recordings" for a notebook. Zero counts are shown.
[[nodiscard]] QString containerCountsLine(const LibraryCounts &counts, LibraryContainerKind kind);

// "3 deleted earlier stay in Recently Deleted after restore", for items that were already in
// Recently Deleted when their container was deleted; none when there were none.
[[nodiscard]] std::optional<QString>
alreadyTrashedLine(const std::optional<LibraryCounts::AlreadyTrashed> &alreadyTrashed);

// The notice once a course or notebook went to Recently Deleted: "The course and its 2
// notebooks, 6 notes and 2 recordings moved to Recently Deleted. You can restore them for 30
// days." Items deleted before are not counted again.
[[nodiscard]] QString trashedGroupNotice(LibraryContainerKind kind, const LibraryCounts &counts);

// What a restore into a chosen place tells the user when it did not close the sheet: none
// once the item is back or gone; the failure's own text (`fallback`) or a plain one; that
// the item is being deleted; or that the chosen course is itself unusable.
[[nodiscard]] std::optional<QString> restoreFailureMessage(const LibraryRestoreOutcome &outcome,
                                                           const std::optional<QString> &fallback);

// What a course (no notebook given) or one of its notebooks holds in the library lists: its
// notebooks (a course only), notes and recordings. A recording without a course is nowhere.
[[nodiscard]] LibraryCounts libraryCounts(const QString &courseSpaceID, const std::optional<QString> &notebookID,
                                          const std::vector<Recording> &recordings, const std::vector<Note> &notes,
                                          const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);

// The consequence text of deleting a course or notebook with what it holds now.
[[nodiscard]] QString containerDeletionMessage(LibraryContainerKind kind, qint64 notebooks, qint64 notes,
                                               qint64 recordings);

// Whether the name typed to confirm a deletion is the container's: both trimmed of white
// space and line breaks, case, accents and inner spaces significant; never for a blank name.
[[nodiscard]] bool typedNameMatches(const QString &typed, const QString &name);

// "Removed permanently by " and the date.
[[nodiscard]] QString permanentRemovalLine(const QDateTime &date, const QLocale &locale = QLocale());

// The lines under a deleted course or notebook's name: its counts, where a notebook came
// from, when it was deleted and will be erased, and what was deleted before it.
[[nodiscard]] QStringList trashedContainerDetails(const RemoteTrashedContainer &container,
                                                  const QLocale &locale = QLocale());

// The lines under a deleted recording: its duration and languages, the course or notebook it
// was deleted with (`container`, the listed container of its trash group, when any) and when
// it will be erased.
[[nodiscard]] QStringList trashedRecordingDetails(const Recording &recording, const RemoteTrashedContainer *container,
                                                  const QLocale &locale = QLocale());

// The lines under a deleted note: when it was deleted, the course or notebook it was deleted
// with and when that will be erased.
[[nodiscard]] QStringList trashedNoteDetails(const Note &note, const RemoteTrashedContainer *container,
                                             const QLocale &locale = QLocale());

// What a row of Recently Deleted shows: its symbol ("folder" for a course, "book.closed" for a
// notebook, "waveform" for a recording, "note.text" for a note), its title (the container's
// name, the recording's date and time, the note's title or "Untitled note"), its detail lines
// and its actions, the group's container looked up in `trashedContainers`.
struct TrashedRowContent
{
    QString systemImage;
    QString title;
    QStringList details;
    TrashedItemActions actions;
};
[[nodiscard]] TrashedRowContent trashedRowContent(const LibraryTrashedItem &item,
                                                  const std::vector<RemoteTrashedContainer> &trashedContainers,
                                                  bool canRestoreGroup, const QLocale &locale = QLocale());

// A restore into a place the user chooses: a recording or a note whose course cannot take it
// back, or this device's version of a note whose course is gone (a conflict). Identified by
// `id()`.
struct LibraryRestoreRequest
{
    using Item = std::variant<Recording, Note, NoteConflictSnapshot>;

    Item item;
    // The former course: erased for good (true), in Recently Deleted (false), or not said (the
    // user asked to restore elsewhere).
    std::optional<bool> originalDeleted;

    // For a conflict whose remedy is another course; none for other conflicts, which go to the
    // ordinary review.
    [[nodiscard]] static std::optional<LibraryRestoreRequest> fromConflict(const NoteConflictSnapshot &snapshot);

    // "recording-…", "note-…" or "conflict-…" and the record's id.
    [[nodiscard]] QString id() const;
    // The destination sheet's title.
    [[nodiscard]] QString title(const QLocale &locale = QLocale()) const;
    // Why the item needs a destination.
    [[nodiscard]] QString message(LibraryDevice device) const;
    // The remark for a chosen course without notebooks, where restoring makes one; none for a
    // recording, which may stay without a notebook.
    [[nodiscard]] std::optional<QString> notebookCreationNotice() const;

    friend bool operator==(const LibraryRestoreRequest &, const LibraryRestoreRequest &) = default;
};

// A permanent deletion awaiting its confirmation: a deleted course or notebook, or a deleted
// recording. Identified by `id()`.
struct LibraryPermanentDeletion
{
    std::variant<RemoteTrashedContainer, Recording> item;

    // "container-…" or "recording-…" and the record's id.
    [[nodiscard]] QString id() const;

    friend bool operator==(const LibraryPermanentDeletion &, const LibraryPermanentDeletion &) = default;
};

// A course or notebook whose deletion waits for the user to type its name, with what it held
// when the deletion was asked for.
struct PendingContainerDeletion
{
    LibraryContainerKind kind = LibraryContainerKind::courseSpace;
    QString id;
    QString name;
    LibraryCounts counts;

    friend bool operator==(const PendingContainerDeletion &, const PendingContainerDeletion &) = default;
};
