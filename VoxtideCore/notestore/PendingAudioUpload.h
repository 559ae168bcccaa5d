#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// One recording whose audio file still waits for its cloud upload.
struct PendingAudioUpload
{
    QString operationId; // also the record's identity
    QString recordingId;
    QString ownerId;
    QString fileName; // in the recordings folder
    QString contentType;
    QDateTime queuedAt;
    qint64 attempts = 0; // failed attempts so far
    std::optional<QString> lastError;

    [[nodiscard]] const QString &id() const { return operationId; }

    friend bool operator==(const PendingAudioUpload &, const PendingAudioUpload &) = default;
};
