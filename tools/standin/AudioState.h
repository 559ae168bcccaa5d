#pragma once

#include "standin/RecordedRequest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

// Cloud audio: the audio objects clients register, the storage behind their upload
// addresses, and the export of a recording's audio. Lives on the server's thread.
//
// Storage keeps an upload's bytes only up to `keptUploadBytes` (so that the export can
// hand them back); of larger uploads it keeps the length and SHA-256, which is what a test
// of a 100 MB upload needs, and their export answers 503 "export_unavailable".
struct AudioState
{
    static constexpr qsizetype keptUploadBytes = 8 * 1024 * 1024;

    struct Object
    {
        QString id;
        QString ownerId;
        QString recordingId;
        QString objectKey;
        QString contentType;
        QString operationId;
        QString uploadToken; // names the current upload address
        std::optional<RecordedRequest::StreamedBody> upload; // what storage received last
        std::optional<QByteArray> data; // the bytes, when small enough to keep
        bool finalized = false;
        qint64 finalizedOrder = 0; // later finalizations have greater values
        QString exportToken; // names the storage address of the export, once finalized
    };

    QHash<QString, Object> objects; // by id
    qint64 finalizations = 0;

    // Without storage, registrations answer without an upload address, as a back end
    // whose storage is not configured does.
    bool storageConfigured = true;
    // How the export answers: a redirect to storage (the usual way) or the bytes at once.
    bool exportRedirects = true;
    // Exported audio goes out at once, or, with a piece size, this many bytes per interval,
    // as from a slow link, so that a download's progress can be watched.
    qsizetype exportPieceBytes = 0;
    std::chrono::milliseconds exportPieceInterval{0};

    // A finalized audio of a recording, as if uploaded; for tests and demos. Returns its id.
    QString seedAudio(const QString &ownerId, const QString &recordingId, QByteArray data, QString contentType,
                      QString objectKey)
    {
        Object object;
        object.id = newToken();
        object.ownerId = ownerId;
        object.recordingId = recordingId;
        object.objectKey = std::move(objectKey);
        object.contentType = std::move(contentType);
        object.operationId = newToken();
        object.upload =
            RecordedRequest::StreamedBody{data.size(), QCryptographicHash::hash(data, QCryptographicHash::Sha256)};
        object.data = std::move(data);
        object.finalized = true;
        object.finalizedOrder = ++finalizations;
        object.exportToken = newToken();
        const QString id = object.id;
        objects.insert(id, std::move(object));
        return id;
    }

    // The most recently finalized object of `recordingId` that `ownerId` holds, or null.
    [[nodiscard]] const Object *exportable(const QString &ownerId, const QString &recordingId) const
    {
        const Object *newest = nullptr;
        for (const Object &object : objects) {
            if (object.ownerId != ownerId || object.recordingId != recordingId || !object.finalized)
                continue;
            if (!newest || object.finalizedOrder > newest->finalizedOrder)
                newest = &object;
        }
        return newest;
    }

    // An unguessable name, as a signed storage address would carry.
    [[nodiscard]] static QString newToken() { return QUuid::createUuid().toString(QUuid::Id128); }
};
