#pragma once

#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"
#include "notestore/NoteRevisionSnapshot.h"

#include <QLocale>
#include <vector>

// The fixed orders of the workbench's lists, so that every view shows a list the same
// way and a list refreshed from the server keeps its shape. Each sorts in place and is
// stable: elements whose keys are equal keep their previous relative order.

// Newest first; recordings created at the same instant by id, in code point order of
// the canonically composed ids, so the order does not depend on the order of the
// listing they came from.
void sortRecordingsNewestFirst(std::vector<Recording> &recordings);

// By name as the user's language sorts it, ignoring letter case (but not accents).
// `locale` is the user's; tests pass their own.
void sortCourseSpacesByName(std::vector<RemoteCourseSpace> &courseSpaces, const QLocale &locale = QLocale());
void sortNotebooksByName(std::vector<RemoteNotebook> &notebooks, const QLocale &locale = QLocale());
// The notebook updated last; among those updated at the same moment, the one whose id is
// greatest in string order. Null for an empty list.
[[nodiscard]] const RemoteNotebook *latestUpdatedNotebook(const std::vector<RemoteNotebook> &notebooks);

// Most recently trashed first; notes that were never trashed come after all others.
void sortNotesByOptionalDateNewestFirst(std::vector<Note> &notes);

void sortNotesByUpdatedAtNewestFirst(std::vector<Note> &notes);

void sortRevisionsNewestFirst(std::vector<NoteRevisionSnapshot> &revisions);
