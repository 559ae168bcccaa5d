/*
 * Decides which actions a trashed item offers and how they are titled. trashedItemActions() picks
 * the rule by the kind of item: a container always gets the plain pair of restore and delete,
 * while recordings and notes first look up the container of their trash group and then share
 * groupActions(). Purging is reported beside the actions and does not remove any of them here.
 */
#include "library/TrashedItemActions.h"

#include "model/TrashGroupState.h"

#include <algorithm>

namespace {

// An absent state compares unequal, so it counts as not purging.
bool isPurgingState(const std::optional<QString> &state)
{
    return state == rawValue(TrashGroupState::purging);
}

// The group actions of an item of group `trashGroupId`, purging or not as the caller found.
TrashedItemActions groupActions(const std::optional<QString> &trashGroupId, const RemoteTrashedContainer *container,
                                bool canRestoreGroup, bool isPurging)
{
    if (!trashGroupId)
        return {{TrashedRowAction::restore(), TrashedRowAction::deletePermanently()}, false, isPurging};
    // An item of a group is never offered permanent deletion by itself. Restoring the group needs
    // both its container, which supplies the name, and the caller's permission; with either
    // lacking, only the restore to another course remains.
    TrashedItemActions grouped{{}, true, isPurging};
    if (container && canRestoreGroup)
        grouped.actions.push_back(TrashedRowAction::restoreGroup(container->name));
    grouped.actions.push_back(TrashedRowAction::restoreToAnotherCourse());
    return grouped;
}

} // namespace

QString TrashedRowAction::title() const
{
    switch (kind) {
    case Kind::restore:
        return QStringLiteral("Restore");
    case Kind::restoreGroup:
        return QStringLiteral("Restore \u201C") + name + QStringLiteral("\u201D");
    case Kind::restoreToAnotherCourse:
        return QStringLiteral("Restore to Another Course\u2026");
    case Kind::deletePermanently:
        return QStringLiteral("Delete Permanently\u2026");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new kind lacks a title.
    return {};
}

// Points into the caller's vector and is valid only while that is unchanged. Null means no group,
// or a group whose container is not listed.
const RemoteTrashedContainer *trashedContainerOfGroup(const std::optional<QString> &trashGroupId,
                                                      const std::vector<RemoteTrashedContainer> &trashedContainers)
{
    if (!trashGroupId)
        return nullptr;
    const auto found = std::find_if(trashedContainers.begin(), trashedContainers.end(),
                                    [&](const RemoteTrashedContainer &each) { return each.trashGroupId == *trashGroupId; });
    return found == trashedContainers.end() ? nullptr : &*found;
}

TrashedItemActions trashedContainerActions(const RemoteTrashedContainer &container)
{
    return {{TrashedRowAction::restore(), TrashedRowAction::deletePermanently()}, false,
            container.state == TrashGroupState::purging};
}

TrashedItemActions trashedRecordingGroupActions(const Recording &recording, const RemoteTrashedContainer *container,
                                                bool canRestoreGroup)
{
    // Either source is enough: the recording may say so itself, or its container may, when there
    // is one.
    const bool purging = recording.isPurging() || (container && container->state == TrashGroupState::purging);
    return groupActions(recording.trashGroupId, container, canRestoreGroup, purging);
}

TrashedItemActions trashedNoteGroupActions(const Note &note, const RemoteTrashedContainer *container,
                                           bool canRestoreGroup)
{
    // A note carries its group's state as optional raw text, hence the comparison through
    // isPurgingState().
    const bool purging =
        isPurgingState(note.trashGroupState) || (container && container->state == TrashGroupState::purging);
    return groupActions(note.trashGroupId, container, canRestoreGroup, purging);
}

TrashedItemActions trashedItemActions(const LibraryTrashedItem &item,
                                      const std::vector<RemoteTrashedContainer> &trashedContainers,
                                      bool canRestoreGroup)
{
    if (const auto *container = std::get_if<RemoteTrashedContainer>(&item))
        return trashedContainerActions(*container);
    if (const auto *recording = std::get_if<Recording>(&item)) {
        return trashedRecordingGroupActions(
            *recording, trashedContainerOfGroup(recording->trashGroupId, trashedContainers), canRestoreGroup);
    }
    // std::get throws if the item holds yet another type, so a new alternative needs its own
    // branch above.
    const Note &note = std::get<Note>(item);
    return trashedNoteGroupActions(note, trashedContainerOfGroup(note.trashGroupId, trashedContainers),
                                   canRestoreGroup);
}
