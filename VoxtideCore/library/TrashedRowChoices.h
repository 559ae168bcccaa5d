#pragma once

#include "library/LibraryTrashTexts.h"
#include "library/TrashedItemActions.h"
#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteTrashedContainer.h"

#include <QString>

#include <variant>
#include <vector>

// What choosing an action on a row of Recently Deleted leads to, and how the row's controls
// read to a screen reader. Pure functions of their arguments; the window carries the effect
// out.

// Restore the item where it was (or, for a group restore, its course or notebook).
struct RestoreTrashedContainer
{
    RemoteTrashedContainer container;
    friend bool operator==(const RestoreTrashedContainer &, const RestoreTrashedContainer &) = default;
};
struct RestoreTrashedRecording
{
    Recording recording;
    friend bool operator==(const RestoreTrashedRecording &, const RestoreTrashedRecording &) = default;
};
struct RestoreTrashedNote
{
    Note note;
    friend bool operator==(const RestoreTrashedNote &, const RestoreTrashedNote &) = default;
};
// A note to erase, once the user confirms.
struct ConfirmNotePermanentDeletion
{
    Note note;
    friend bool operator==(const ConfirmNotePermanentDeletion &, const ConfirmNotePermanentDeletion &) = default;
};

// Nothing (monostate), a restore now, the destination sheet for a request, or a permanent
// deletion to confirm.
using TrashedRowEffect = std::variant<std::monostate, RestoreTrashedContainer, RestoreTrashedRecording,
                                      RestoreTrashedNote, LibraryRestoreRequest, LibraryPermanentDeletion,
                                      ConfirmNotePermanentDeletion>;

// The effect of `action` on `item`. A group restore finds the group's course or notebook
// through the item's own group id in `trashedContainers` at this moment (the name the action
// carries is only its title); a container row has no group of its own to restore.
[[nodiscard]] TrashedRowEffect trashedRowEffect(const TrashedRowAction &action, const LibraryTrashedItem &item,
                                                const std::vector<RemoteTrashedContainer> &trashedContainers);

// The accessible names of a row's two controls: "Restore note" for a note and "Restore"
// otherwise; "Delete " + the name + " permanently", the name being the row's title, or
// "the recording from " + the title for a recording (whose title is its date).
[[nodiscard]] QString trashedRestoreLabel(const LibraryTrashedItem &item);
[[nodiscard]] QString trashedDeleteLabel(const LibraryTrashedItem &item, const QString &rowTitle);
