#pragma once

#include "model/Note.h"
#include "model/RemoteNoteHistoryEntry.h"

#include <QHash>
#include <QString>

#include <vector>

// The notes the stand-in holds, per account: every note's current state, the change feed
// that pulls read, and every note's revisions. An account is an owner as RouteHelpers::caller
// names it, so two sessions (tokens) of one account share everything. Lives on the
// server's thread.
struct NoteSyncState
{
    // One entry of the change feed: the note as that change left it.
    struct Change
    {
        qint64 sequence = 0; // 1, 2, 3 … within the account
        QString operationId;
        Note note;
    };

    struct Account
    {
        QHash<QString, Note> notes; // by id; a purged note stays as a tombstone with deletedAt
        std::vector<Change> feed; // in sequence order
        QHash<QString, std::vector<RemoteNoteHistoryEntry>> revisions; // by note id, oldest first
        // Operations already applied, with their note: a push repeated after a lost
        // answer is not applied twice.
        QHash<QString, QString> noteIdByOperation;
    };

    QHash<QString, Account> accounts; // by owner
};
