#pragma once

#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteTrashedContainer.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// What a row of Recently Deleted offers: restoring the item where it was, restoring the
// course or notebook it was deleted with (and everything deleted together), restoring it
// into another course, or erasing it now; and whether it is being erased already. Pure
// functions of their arguments.

// One row of Recently Deleted: a deleted course or notebook, recording or note.
using LibraryTrashedItem = std::variant<RemoteTrashedContainer, Recording, Note>;

struct TrashedRowAction
{
    // In declaration order.
    enum class Kind {
        restore,
        restoreGroup,
        restoreToAnotherCourse,
        deletePermanently,
    };

    Kind kind = Kind::restore;
    // The course or notebook a group restore brings back; empty for the other kinds.
    QString name;

    [[nodiscard]] static TrashedRowAction restore() { return {Kind::restore, {}}; }
    [[nodiscard]] static TrashedRowAction restoreGroup(QString name) { return {Kind::restoreGroup, std::move(name)}; }
    [[nodiscard]] static TrashedRowAction restoreToAnotherCourse() { return {Kind::restoreToAnotherCourse, {}}; }
    [[nodiscard]] static TrashedRowAction deletePermanently() { return {Kind::deletePermanently, {}}; }

    // "Restore", "Restore “name”", "Restore to Another Course…", "Delete Permanently…".
    [[nodiscard]] QString title() const;

    friend bool operator==(const TrashedRowAction &, const TrashedRowAction &) = default;
};

struct TrashedItemActions
{
    std::vector<TrashedRowAction> actions;
    // Deleted together with a course or notebook: the actions are the group's.
    bool isGrouped = false;
    // Being erased: the row shows that instead of its actions.
    bool isPurging = false;

    friend bool operator==(const TrashedItemActions &, const TrashedItemActions &) = default;
};

// The deleted course or notebook of an item's trash group: the first of `trashedContainers`
// with that group id; none without a group id or when the group's container is not listed.
[[nodiscard]] const RemoteTrashedContainer *trashedContainerOfGroup(
    const std::optional<QString> &trashGroupId, const std::vector<RemoteTrashedContainer> &trashedContainers);

// A deleted course or notebook is restored or erased as a whole: "Restore" and "Delete
// Permanently…", never grouped, purging while its group is.
[[nodiscard]] TrashedItemActions trashedContainerActions(const RemoteTrashedContainer &container);
// A recording on its own is restored or erased; one of a group goes back with its course
// (when `container` is listed and containers can be restored) or into another course.
[[nodiscard]] TrashedItemActions trashedRecordingGroupActions(const Recording &recording,
                                                              const RemoteTrashedContainer *container,
                                                              bool canRestoreGroup);
// The same for a note, which is purging only by its group's state.
[[nodiscard]] TrashedItemActions trashedNoteGroupActions(const Note &note, const RemoteTrashedContainer *container,
                                                         bool canRestoreGroup);

// What a row of Recently Deleted offers, its group's container looked up in
// `trashedContainers`; `canRestoreGroup` is whether the server restores containers.
[[nodiscard]] TrashedItemActions trashedItemActions(const LibraryTrashedItem &item,
                                                    const std::vector<RemoteTrashedContainer> &trashedContainers,
                                                    bool canRestoreGroup);
