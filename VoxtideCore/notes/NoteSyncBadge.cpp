#include "notes/NoteSyncBadge.h"

#include "notes/WorkbenchNotesState.h"

NoteSyncBadge NoteSyncBadge::forState(bool isSyncing, qint64 pendingMutations, bool hasSyncError,
                                      bool hasUnsavedEdits)
{
    // Words only in memory are not saved, whatever the sync says.
    if (isSyncing || hasUnsavedEdits)
        return {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Saving"), QStringLiteral("Saving notes")};
    if (pendingMutations > 0)
        return {QStringLiteral("icloud.slash"), QStringLiteral("Saved offline"), QStringLiteral("Notes saved offline")};
    if (hasSyncError)
        return {QStringLiteral("exclamationmark.triangle"), QStringLiteral("Sync paused"),
                QStringLiteral("Notes sync paused")};
    return {QStringLiteral("checkmark.circle"), QStringLiteral("Saved"), QStringLiteral("Notes saved")};
}

NoteSyncBadge NoteSyncBadge::of(const WorkbenchNotesState &notes)
{
    return forState(notes.isSyncingNotes.get(), notes.pendingNoteMutationCount.get(),
                    notes.noteSyncError.get().has_value(), notes.hasUnsavedNoteEdits.get());
}
