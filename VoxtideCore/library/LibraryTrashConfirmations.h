#pragma once

#include "library/LibraryConfirmationTexts.h"
#include "library/LibraryTrashTexts.h"
#include "model/Note.h"
#include "model/RemoteTrashedContainer.h"


// The questions the main window asks before it erases something from Recently Deleted, or
// restores a course in place of an item deleted with it: the button that goes ahead, then
// "Cancel". Pure functions of their arguments.

// "Permanently delete this note?"
[[nodiscard]] LibraryConfirmationTexts notePermanentDeletionConfirmation();
// "Permanently delete this recording?" or "Permanently delete “name”?" for a course or
// notebook.
[[nodiscard]] LibraryConfirmationTexts permanentDeletionConfirmation(const LibraryPermanentDeletion &deletion);
// "Restore its course instead?", naming the course `parent` in the button and the message.
[[nodiscard]] LibraryConfirmationTexts parentRestoreConfirmation(const RemoteTrashedContainer &parent);
