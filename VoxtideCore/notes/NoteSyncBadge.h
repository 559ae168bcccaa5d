#pragma once

#include <QString>

class WorkbenchNotesState;

// What the toolbar's notes badge says about note sync: a symbol name (mapped to an icon by
// the views' symbol table), a short label and a long label for screen readers. The first
// rule that holds wins: a run under way or edits not yet in the store (waiting for their
// write, being written, or failed and waiting to be tried again), then notes held back by
// a conflict to review, then changes still queued (they outrank an error), then a failed
// sync, else all saved. Pure; never fails.
struct NoteSyncBadge
{
    QString symbol;
    QString shortLabel;
    QString longLabel;

    [[nodiscard]] static NoteSyncBadge forState(bool isSyncing, qint64 pendingMutations, bool hasSyncError,
                                                bool hasUnsavedEdits, qint64 conflicts = 0);
    [[nodiscard]] static NoteSyncBadge of(const WorkbenchNotesState &notes);

    friend bool operator==(const NoteSyncBadge &, const NoteSyncBadge &) = default;
};
