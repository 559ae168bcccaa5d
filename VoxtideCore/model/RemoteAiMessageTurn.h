#pragma once

#include "model/RecordingInsightResult.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// One question to the recording assistant and its answer.
struct RemoteAiMessageTurn
{
    QString id;
    QString recordingId;
    QString clientRequestId; // echoed from the question's request, to match answers to questions
    QString question;
    QString answer;
    QList<RecordingInsightReference> references;
    QString createdAt; // the server's text

    [[nodiscard]] static RemoteAiMessageTurn fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteAiMessageTurn &, const RemoteAiMessageTurn &) = default;
};
