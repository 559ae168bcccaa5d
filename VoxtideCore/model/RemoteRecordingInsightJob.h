#pragma once

#include "foundation/RawEnum.h"
#include "model/RecordingInsightResult.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The back end's job that writes a recording's insight document. The client
// starts it and polls while it is pending.
struct RemoteRecordingInsightJob
{
    enum class Status {
        queued,
        processing,
        completed,
        failed,
    };

    QString id;
    QString recordingId;
    QString templateName; // JSON "template"
    QString language;     // the wire code the job was started with
    QString sourceHash;
    Status status = Status::queued;
    QString model;
    QString createdAt; // time stamps stay the server's text
    QString updatedAt;
    std::optional<QString> completedAt;
    std::optional<QString> retentionClass;
    std::optional<QString> expiresAt;
    std::optional<QString> errorCode;
    std::optional<RecordingInsightResult> result;

    [[nodiscard]] bool isPending() const { return status == Status::queued || status == Status::processing; }

    [[nodiscard]] static RemoteRecordingInsightJob fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteRecordingInsightJob &, const RemoteRecordingInsightJob &) = default;
};

template <>
struct RawValues<RemoteRecordingInsightJob::Status>
{
    using E = RemoteRecordingInsightJob::Status;
    static constexpr std::array values{
        std::pair{E::queued, std::string_view{"queued"}},
        std::pair{E::processing, std::string_view{"processing"}},
        std::pair{E::completed, std::string_view{"completed"}},
        std::pair{E::failed, std::string_view{"failed"}},
    };
};
