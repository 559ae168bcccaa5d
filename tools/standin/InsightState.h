#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// One insight job. Its status follows from its age: queued for the first half of its
// delay, processing for the second, then completed (or failed).
struct StandInInsightJob
{
    QString id;
    QString templateName;
    QString language;
    QString sourceHash;
    QDateTime createdAt;
    QElapsedTimer age;
    std::chrono::milliseconds completionDelay{0};
    std::optional<QString> failureCode; // the job ends failed with this code
    std::optional<QJsonObject> document; // the result written when it completes
};

// What the back end holds about one recording of one account.
struct StandInRecordingInsights
{
    std::optional<StandInInsightJob> job;
    // The reason a 404 gives while there is no job ("pending", "no_captions", "too_short",
    // "no_ai", "failed"); absent leaves "autoStatus" out of the answer.
    std::optional<QString> autoStatus;
    // Saved outlines in the outline's wire form, one per target language, in the order saved.
    QList<QJsonObject> outlines;
    // The assistant conversation in the turn's wire form, oldest first.
    QList<QJsonObject> turns;
};

// Insight jobs, outlines and the assistant.
struct InsightState
{
    // How long a job started from now on takes to complete.
    std::chrono::milliseconds completionDelay{200};
    // When set, jobs started from now on end failed with this code.
    std::optional<QString> failureCode;
    // When set, completed jobs started from now on carry this document instead of the
    // stand-in's own.
    std::optional<QJsonObject> resultDocument;

    // The templates the back end writes insights with.
    QStringList templates{QStringLiteral("education")};
    QString model = QStringLiteral("standin-insight-1");

    // By recordingKey(owner, recording id).
    QHash<QString, StandInRecordingInsights> recordings;

    int nextNumber = 1;

    [[nodiscard]] static QString recordingKey(const QString &owner, const QString &recordingId)
    {
        return owner + QChar(u'\n') + recordingId;
    }

    StandInRecordingInsights &recording(const QString &owner, const QString &recordingId)
    {
        return recordings[recordingKey(owner, recordingId)];
    }

    void forgetAccount(const QString &owner)
    {
        const QString prefix = owner + QChar(u'\n');
        for (auto entry = recordings.begin(); entry != recordings.end();) {
            if (entry.key().startsWith(prefix))
                entry = recordings.erase(entry);
            else
                ++entry;
        }
    }
};
