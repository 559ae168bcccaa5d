#pragma once

#include "standin/AudioState.h"
#include "standin/LibraryState.h"
#include "standin/NoteSyncState.h"
#include "standin/RecordingState.h"
#include "standin/TranscriptState.h"

#include <QHash>
#include <QSet>
#include <QString>

// The stand-in's in-memory world, shared by the route files. Each subsystem's routes add
// the members they keep. Lives on the server's thread, like the routes that use it.
struct StandInState
{
    // Accounts. Every bearer token the stand-in accepts names one account subject (the
    // user id); a token it never issued is refused like an expired one.
    QHash<QString, QString> subjectByToken;

    // Issues a new opaque token for the account `subject`.
    QString issueToken(const QString &subject);

    // Sessions the client ended, by decoded identifier.
    QSet<QString> endedSessionIds;

    NoteSyncState noteSync;
    AudioState audio;
    TranscriptState transcripts;
    RecordingState recordings;
    LibraryState library;
};
