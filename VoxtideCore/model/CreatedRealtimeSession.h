#pragma once

#include "model/LanguageCode.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What the back end grants when a live session is created or resumed. Only the
// session endpoints build it, and they refuse an answer without accepted target
// languages, so the list is never empty.
struct CreatedRealtimeSession
{
    QString sessionId;
    QString wsTicket;
    std::optional<QDateTime> expiresAt; // absent when the server's time stamp did not parse
    QList<LanguageCode> acceptedTargetLanguages;
    std::optional<QString> glossarySnapshotVersion;
    std::optional<qint64> selectedTermCount;
    std::optional<QString> courseSpaceId;
    std::optional<QString> notebookId;
};
