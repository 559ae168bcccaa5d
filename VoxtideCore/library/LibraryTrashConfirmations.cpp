/*
 * Words three questions as a title, a message and two buttons. The public functions choose the
 * wording and pass it to one helper, so the shape of the question is set in a single place. Both
 * deletion questions mark their go-ahead button as destructive, while restoring a course uses the
 * plain role because it erases nothing.
 */
#include "library/LibraryTrashConfirmations.h"

namespace {

using Role = LibraryConfirmationTexts::Button::Role;

QString quotedName(const QString &name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

LibraryConfirmationTexts asking(QString title, QString message, QString goAhead, Role role)
{
    // The role given by the caller applies to the first button only; the second keeps the cancel
    // role whatever the question is.
    return {std::move(title), std::move(message), {{std::move(goAhead), role}, {QStringLiteral("Cancel"), Role::cancel}}};
}

} // namespace

LibraryConfirmationTexts notePermanentDeletionConfirmation()
{
    return asking(QStringLiteral("Permanently delete this note?"),
            QStringLiteral("This removes the note and its revision history from this device and, when synced, from "
                           "the cloud. This cannot be undone."),
            QStringLiteral("Permanently delete"), Role::destructive);
}

LibraryConfirmationTexts permanentDeletionConfirmation(const LibraryPermanentDeletion &deletion)
{
    // get_if yields null when the variant holds a recording, so the text after this branch is the
    // recording's.
    if (const auto *container = std::get_if<RemoteTrashedContainer>(&deletion.item))
        return asking(QStringLiteral("Permanently delete ") + quotedName(container->name) + QStringLiteral("?"),
                QStringLiteral("Everything inside, including items already in Recently Deleted, is removed from all "
                               "your devices. This cannot be undone."),
                QStringLiteral("Delete Permanently"), Role::destructive);
    return asking(QStringLiteral("Permanently delete this recording?"),
            QStringLiteral("Its audio, captions and exports are removed from all your devices. Linked notes keep "
                           "their text. This cannot be undone."),
            QStringLiteral("Delete Permanently"), Role::destructive);
}

LibraryConfirmationTexts parentRestoreConfirmation(const RemoteTrashedContainer &parent)
{
    // For a course named Biology the button reads “Biology” after "Restore ", and the message
    // quotes the name in the same way.
    return asking(QStringLiteral("Restore its course instead?"),
            QStringLiteral("It was deleted together with ") + quotedName(parent.name)
                + QStringLiteral(". Restoring the course brings back everything deleted with it."),
            QStringLiteral("Restore ") + quotedName(parent.name), Role::plain);
}
