#include "library/LibraryTrashConfirmations.h"

namespace {

QString quotedName(const QString &name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

LibraryConfirmationTexts notePermanentDeletionConfirmation()
{
    return {QStringLiteral("Permanently delete this note?"),
            QStringLiteral("This removes the note and its revision history from this device and, when synced, from "
                           "the cloud. This cannot be undone."),
            QStringLiteral("Permanently delete"), true};
}

LibraryConfirmationTexts permanentDeletionConfirmation(const LibraryPermanentDeletion &deletion)
{
    if (const auto *container = std::get_if<RemoteTrashedContainer>(&deletion.item))
        return {QStringLiteral("Permanently delete ") + quotedName(container->name) + QStringLiteral("?"),
                QStringLiteral("Everything inside, including items already in Recently Deleted, is removed from all "
                               "your devices. This cannot be undone."),
                QStringLiteral("Delete Permanently"), true};
    return {QStringLiteral("Permanently delete this recording?"),
            QStringLiteral("Its audio, captions and exports are removed from all your devices. Linked notes keep "
                           "their text. This cannot be undone."),
            QStringLiteral("Delete Permanently"), true};
}

LibraryConfirmationTexts parentRestoreConfirmation(const RemoteTrashedContainer &parent)
{
    return {QStringLiteral("Restore its course instead?"),
            QStringLiteral("It was deleted together with ") + quotedName(parent.name)
                + QStringLiteral(". Restoring the course brings back everything deleted with it."),
            QStringLiteral("Restore ") + quotedName(parent.name), false};
}
