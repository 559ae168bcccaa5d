// The notes' side of "Recently Deleted": the trashed notes of this computer, with the
// server's note trash added when signed in.

#include "notes/NotesModel.h"

#include "foundation/Attempt.h"
#include "notes/NotesHost.h"
#include "notestore/LocalNoteStore.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/ListOrderings.h"
#include "workspace/WorkbenchLog.h"

namespace {

constexpr int trashPageSize = 100;

} // namespace

QCoro::Task<void> NotesModel::reloadTrashedNotes()
{
    const ResumeGuard guard = m_workspace.guard(this);
    QCoro::Task<std::vector<Note>> firstReading = readTrashedNotes();
    std::vector<Note> trashed = co_await std::move(firstReading);
    if (!guard.alive())
        co_return;

    if (m_workspace.hasAPICredentials()) {
        std::optional<std::vector<Note>> remote;
        try {
            const SessionAPIClient client = m_workspace.apiClient();
            QCoro::Task<std::vector<Note>> listing
                = client.fetchAllNotePages(client.endpointURL(u"v1/notes/trash"), trashPageSize);
            remote = co_await std::move(listing);
        } catch (const std::exception &error) {
            qCDebug(workbenchLog, "the note trash could not be listed: %s", error.what());
        }
        if (!guard.alive())
            co_return;
        std::vector<Note> fromServer;
        if (remote) {
            QSet<QString> present;
            for (const Note &note : trashed)
                present.insert(note.id);
            for (Note &note : *remote) {
                // A trashed copy on this computer wins; another owner's note is not ours.
                if (!isNoteOfShownWorkspace(note.ownerId) || present.contains(note.id))
                    continue;
                present.insert(note.id);
                fromServer.push_back(note);
                try {
                    QCoro::Task<void> caching = m_noteStore.cacheRemoteNote(std::move(note), fromServer.back().ownerId);
                    co_await std::move(caching);
                } catch (const std::exception &error) {
                    qCWarning(workbenchLog, "a trashed note of the server could not be kept here: %s", error.what());
                }
                if (!guard.alive())
                    co_return;
            }
        }
        // A note deleted here while the server answered is in the store, not in the list
        // read before: read it again. The server's notes are cached in it by now; the ones
        // that could not be are added.
        QCoro::Task<std::vector<Note>> secondReading = readTrashedNotes();
        trashed = co_await std::move(secondReading);
        if (!guard.alive())
            co_return;
        QSet<QString> present;
        for (const Note &note : trashed)
            present.insert(note.id);
        for (Note &note : fromServer) {
            if (!present.contains(note.id))
                trashed.push_back(std::move(note));
        }
    }
    std::erase_if(trashed,
                  [isShownOwner = shownWorkspaceOwnerTest()](const Note &note) { return !isShownOwner(note.ownerId); });
    sortNotesByOptionalDateNewestFirst(trashed);
    m_state.trashedNotes.set(std::move(trashed));
}
QCoro::Task<std::vector<Note>> NotesModel::readTrashedNotes()
{
    try {
        QCoro::Task<std::vector<Note>> reading = m_noteStore.trashedNotes(std::nullopt);
        co_return co_await std::move(reading);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "the trashed notes could not be read: %s", error.what());
    }
    co_return std::vector<Note>();
}

