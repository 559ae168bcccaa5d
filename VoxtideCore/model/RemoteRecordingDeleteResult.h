#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

// The answer to deleting a cloud recording. Read only.
struct RemoteRecordingDeleteResult
{
    bool deleted = false;
    std::optional<bool> trashed; // true: moved to Recently Deleted rather than deleted for good
    std::optional<QString> recordingId;
    std::optional<QDateTime> trashedAt;
    std::optional<QDateTime> purgeAfter;
    std::optional<qint64> linkedNotesUnlinked;

    [[nodiscard]] static RemoteRecordingDeleteResult fromJson(const QJsonValue &value); // throws DecodingError

    friend bool operator==(const RemoteRecordingDeleteResult &, const RemoteRecordingDeleteResult &) = default;
};

// What deleting a cloud recording came to, as the delete operation reports it.
struct RecordingDeleteOutcome
{
    enum class Kind {
        trashed,            // in Recently Deleted; `result` carries its dates
        permanentlyDeleted, // gone for good
        purgeInProgress,    // accepted; the server completes the deletion later
    };

    Kind kind = Kind::permanentlyDeleted;
    std::optional<RemoteRecordingDeleteResult> result; // only with trashed

    [[nodiscard]] static RecordingDeleteOutcome trashed(RemoteRecordingDeleteResult result)
    {
        return {Kind::trashed, std::move(result)};
    }
    [[nodiscard]] static RecordingDeleteOutcome permanentlyDeleted() { return {Kind::permanentlyDeleted, std::nullopt}; }
    [[nodiscard]] static RecordingDeleteOutcome purgeInProgress() { return {Kind::purgeInProgress, std::nullopt}; }

    friend bool operator==(const RecordingDeleteOutcome &a, const RecordingDeleteOutcome &b)
    {
        return a.kind == b.kind && (a.kind != Kind::trashed || a.result == b.result);
    }
};
