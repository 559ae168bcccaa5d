/*
 * Turns the action chosen on a trash row into a value describing what should happen, and words the
 * row's two control labels. Nothing is carried out here: the effect is a variant that the caller
 * acts on. The row's type is settled first and its action kind second, so the same kind gives a
 * different effect for a container, a recording or a note. Group restores of recordings and notes
 * share one lookup by trash group id.
 */
#include "library/TrashedRowChoices.h"

namespace {

TrashedRowEffect groupRestore(const std::optional<QString> &trashGroupId,
                              const std::vector<RemoteTrashedContainer> &trashedContainers)
{
    // The lookup gives null when the item has no group id or its container is not listed; the
    // choice then leads to nothing. The container found is copied into the effect, so the effect
    // does not depend on the list afterwards.
    if (const RemoteTrashedContainer *group = trashedContainerOfGroup(trashGroupId, trashedContainers))
        return RestoreTrashedContainer{*group};
    return std::monostate{};
}

} // namespace

TrashedRowEffect trashedRowEffect(const TrashedRowAction &action, const LibraryTrashedItem &item,
                                  const std::vector<RemoteTrashedContainer> &trashedContainers)
{
    using Kind = TrashedRowAction::Kind;
    if (const auto *container = std::get_if<RemoteTrashedContainer>(&item)) {
        switch (action.kind) {
        case Kind::restore:
            return RestoreTrashedContainer{*container};
        case Kind::deletePermanently:
            return LibraryPermanentDeletion{*container};
        case Kind::restoreGroup:
        // A container row has no group of its own and no other course to go to, so these kinds
        // lead to nothing.
        case Kind::restoreToAnotherCourse:
            return std::monostate{};
        }
        return std::monostate{};
    }
    if (const auto *recording = std::get_if<Recording>(&item)) {
        switch (action.kind) {
        case Kind::restore:
            return RestoreTrashedRecording{*recording};
        case Kind::restoreGroup:
            return groupRestore(recording->trashGroupId, trashedContainers);
        case Kind::restoreToAnotherCourse:
            return LibraryRestoreRequest{*recording, std::nullopt};
        case Kind::deletePermanently:
            return LibraryPermanentDeletion{*recording};
        }
        return std::monostate{};
    }
    const Note &note = std::get<Note>(item);
    switch (action.kind) {
    case Kind::restore:
        return RestoreTrashedNote{note};
    case Kind::restoreGroup:
        return groupRestore(note.trashGroupId, trashedContainers);
    case Kind::restoreToAnotherCourse:
        return LibraryRestoreRequest{note, std::nullopt};
    case Kind::deletePermanently:
        // Notes have a deletion effect of their own, where containers and recordings share
        // LibraryPermanentDeletion.
        return ConfirmNotePermanentDeletion{note};
    }
    return std::monostate{};
}

QString trashedRestoreLabel(const LibraryTrashedItem &item)
{
    return std::holds_alternative<Note>(item) ? QStringLiteral("Restore note") : QStringLiteral("Restore");
}

QString trashedDeleteLabel(const LibraryTrashedItem &item, const QString &rowTitle)
{
    const QString name = std::holds_alternative<Recording>(item) ? QStringLiteral("the recording from ") + rowTitle
                                                                 : rowTitle;
    return QStringLiteral("Delete ") + name + QStringLiteral(" permanently");
}
