#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <vector>

// The transcripts the stand-in holds: per owner, per live session, the final segments the
// devices reconciled. Lives on the server's thread.
struct TranscriptState
{
    struct Segment
    {
        QString id;
        QString language; // wire code as sent
        QString kind; // "source" or "translation"
        QString text;
        qint64 startMs = 0;
        qint64 endMs = 0;
        QDateTime createdAt; // when the stand-in first stored it
    };

    // A segment is one (id, kind, language): a source segment and its translations may
    // share an id. Kept in order of first arrival.
    using Transcript = std::vector<Segment>;

    QHash<QString, QHash<QString, Transcript>> byOwner; // owner → session id → transcript
};
