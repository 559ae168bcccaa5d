#pragma once

#include "model/RecordingTitleFields.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// The back end's description of one cloud recording.
//
// Languages, capture kind and subject stay text so that a code this build does
// not know passes through unchanged. The title fields are written by the
// automatic titling, which may lag behind the rest of the record; a bad value
// there is dropped rather than failing the listing that carries the record, and
// so is a title, category or keyword longer than maximumTitleLength (with a line in
// the log).
struct RemoteRecording
{
    // In UTF-16 code units: many times any title a person or the titling gives a
    // lecture. Titles are shown in every list and saved with the recording.
    static constexpr qsizetype maximumTitleLength = 1024;

    QString id;
    QDateTime createdAt;
    qint64 durationMs = 0;
    std::optional<QString> sourceLanguage;
    std::optional<QStringList> targetLanguages;
    std::optional<QString> inputKind;
    std::optional<QString> subject;
    std::optional<QString> glossarySnapshotVersion;
    QString status; // "ended" marks a finished session
    bool hasAudio = false;

    std::optional<QString> courseSpaceId;
    std::optional<QString> notebookId;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> trashedAt;
    std::optional<QDateTime> purgeAfter;
    std::optional<QString> trashGroupId;
    std::optional<QString> trashGroupState; // spelled like TrashGroupState, kept as text
    std::optional<bool> purgeInProgress;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> title;
    std::optional<RecordingTitleSource> titleSource;
    std::optional<QString> category;
    QStringList keywords;
    std::optional<RecordingTitleStatus> titleStatus;

    // When the recording is due for permanent deletion: the earlier of purgeAfter
    // and expiresAt, but only once it is in Recently Deleted at all.
    [[nodiscard]] std::optional<QDateTime> purgeDeadline() const;
    [[nodiscard]] bool isPurging() const;
    // The five fields the automatic titling writes.
    [[nodiscard]] RecordingTitleFields titleFields() const;

    [[nodiscard]] static RemoteRecording fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteRecording &, const RemoteRecording &) = default;
};
