#include "notes/NoteSyncBadge.h"

#include "notes/WorkbenchNotesState.h"

NoteSyncBadge NoteSyncBadge::forState(bool isSyncing, qint64 pendingMutations, bool hasSyncError,
                                      bool hasUnsavedEdits, qint64 conflicts)
{
    // Words only in memory are not saved, whatever the sync says.
    if (isSyncing || hasUnsavedEdits)
        return {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Saving"), QStringLiteral("Saving notes")};
    // A conflict holds its note's changes back until the user settles it: "Saved offline"
    // would say they only wait for the network.
    if (conflicts > 0)
        return {QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"), QStringLiteral("Needs review"),
                QStringLiteral("Notes need review")};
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
                    notes.noteSyncError.get().has_value(), notes.hasUnsavedNoteEdits.get(),
                    qint64(notes.noteConflicts.get().size()));
}
