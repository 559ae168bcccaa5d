#pragma once

#include "model/RemoteRecording.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

// The cloud recordings the stand-in holds, for every account. A recording belongs to
// one owner (an account subject or a "guest:" owner) and may sit in a course space and
// notebook of that owner (see LibraryState). Lives on the server's thread.
struct RecordingState
{
    struct Stored
    {
        QString ownerId;
        RemoteRecording record;
        bool purged = false;                       // gone for good; kept so that a repeated purge can say so
        std::optional<QDateTime> purgeCompletesAt; // a purge accepted with 202 ends then
        std::optional<QDateTime> automaticTitleAt; // the automatic title is ready then
    };

    QHash<QString, Stored> byId;
    // How long after a live session ends its automatic title is ready; tests make it 0.
    std::chrono::milliseconds automaticTitleDelay{3000};

    // A live session records into a cloud recording of its owner from its start, filed
    // where the session was asked to file it.
    void beginLiveRecording(const QString &ownerId, const QString &sessionId, const QJsonObject &request,
                            const QStringList &targetLanguages, const QDateTime &now)
    {
        RemoteRecording record;
        record.id = sessionId;
        record.createdAt = now;
        record.status = QStringLiteral("active");
        record.sourceLanguage = request.value(QLatin1StringView("sourceLanguage")).toString();
        record.targetLanguages = targetLanguages;
        record.inputKind = request.value(QLatin1StringView("inputKind")).toString();
        record.subject = request.value(QLatin1StringView("subject")).toString();
        if (const QJsonValue course = request.value(QLatin1StringView("courseSpaceId")); course.isString())
            record.courseSpaceId = course.toString();
        if (const QJsonValue notebook = request.value(QLatin1StringView("notebookId")); notebook.isString())
            record.notebookId = notebook.toString();
        record.updatedAt = now;
        seed(ownerId, std::move(record));
    }

    // The session ended: the recording is complete and its automatic title is on its way.
    void endLiveRecording(const QString &sessionId, const QDateTime &now)
    {
        const auto it = byId.find(sessionId);
        if (it == byId.end() || it->record.status == QLatin1StringView("ended"))
            return;
        it->record.status = QStringLiteral("ended");
        it->record.durationMs = it->record.createdAt.msecsTo(now);
        it->record.titleStatus = RecordingTitleStatus::pending;
        it->record.updatedAt = now;
        it->automaticTitleAt = now.addMSecs(automaticTitleDelay.count());
    }

    // Names the recordings whose automatic title is due by `now`.
    void settleAutomaticTitles(const QDateTime &now)
    {
        for (Stored &stored : byId) {
            if (!stored.automaticTitleAt || *stored.automaticTitleAt > now)
                continue;
            stored.automaticTitleAt.reset();
            if (stored.record.titleStatus != RecordingTitleStatus::pending)
                continue;
            stored.record.title = QStringLiteral("Lecture of ")
                                  + stored.record.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            stored.record.titleSource = RecordingTitleSource::ai;
            stored.record.category = QStringLiteral("Lecture");
            stored.record.keywords = QStringList{QStringLiteral("lecture")};
            stored.record.titleStatus = RecordingTitleStatus::done;
            stored.record.updatedAt = now;
        }
    }

    // Adds, or replaces, a recording of `ownerId`; for tests (through
    // StandInBackend::onServerThread) and demos.
    void seed(const QString &ownerId, RemoteRecording record)
    {
        const QString id = record.id;
        byId.insert(id, Stored{ownerId, std::move(record), false, std::nullopt, std::nullopt});
    }

    // The recording `id` of `ownerId`, purged ones included; null when there is none.
    [[nodiscard]] Stored *find(const QString &ownerId, const QString &id)
    {
        const auto it = byId.find(id);
        return it == byId.end() || it->ownerId != ownerId ? nullptr : &*it;
    }
};
