#pragma once

#include "library/LibraryTrashTexts.h"
#include "model/Note.h"
#include "model/RemoteTrashedContainer.h"

#include <QString>

// The questions the main window asks before it erases something from Recently Deleted, or
// restores a course in place of an item deleted with it: a title, a message under it, and
// the button that goes ahead (the other is "Cancel"). Pure functions of their arguments.
struct LibraryConfirmationTexts
{
    QString title;
    QString message;
    QString confirmTitle;
    // Whether going ahead erases something: the button is drawn as a destructive one.
    bool isDestructive = true;

    friend bool operator==(const LibraryConfirmationTexts &, const LibraryConfirmationTexts &) = default;
};

// "Permanently delete this note?"
[[nodiscard]] LibraryConfirmationTexts notePermanentDeletionConfirmation();
// "Permanently delete this recording?" or "Permanently delete “name”?" for a course or
// notebook.
[[nodiscard]] LibraryConfirmationTexts permanentDeletionConfirmation(const LibraryPermanentDeletion &deletion);
// "Restore its course instead?", naming the course `parent` in the button and the message.
[[nodiscard]] LibraryConfirmationTexts parentRestoreConfirmation(const RemoteTrashedContainer &parent);
