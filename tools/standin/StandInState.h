#pragma once

#include "standin/AccountState.h"
#include "standin/InsightState.h"
#include "standin/RealtimeState.h"
#include "standin/SessionState.h"
#include "standin/SignInState.h"
#include "standin/AudioState.h"
#include "standin/LibraryState.h"
#include "standin/NoteSyncState.h"
#include "standin/RecordingState.h"
#include "standin/TranscriptState.h"
#include "standin/UpdateFeedState.h"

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

    SessionState sessions;
    AccountState account;
    InsightState insights;
    NoteSyncState noteSync;
    AudioState audio;
    TranscriptState transcripts;
    RecordingState recordings;
    LibraryState library;
    RealtimeState realtime;
    SignInState signIn;
    UpdateFeedState updateFeed;
};
