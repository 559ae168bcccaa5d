#pragma once

#include "model/Note.h"
#include "model/RemoteNoteHistoryEntry.h"

#include <QDateTime>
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

    // Every change of a note itself goes to the feed, which other sessions pull, and to
    // the note's revisions; `origin` says what made it ("sync", "restore", "restore_revision", …).
    static void record(Account &account, const Note &note, const QString &operationId, const QString &origin);
    // A course or notebook that went to Recently Deleted or came back took the note with
    // it. Other sessions pull that, but it is no revision of the note: its revision and
    // history stay, so an edit a device made on that revision meanwhile still applies.
    static void recordContainerChange(Account &account, const Note &note);
    // The id of a change the server made itself, not a device's push.
    [[nodiscard]] static QString serverOperationId();
    // Gone for good: the content goes, a tombstone at `at` tells other devices.
    static void tombstone(Note &note, const QDateTime &at);
    // Back from Recently Deleted as a new revision at `at`.
    static void untrash(Note &note, const QDateTime &at);
    // Out of Recently Deleted with its course or notebook, at the revision it has.
    static void leaveTrash(Note &note);
};
