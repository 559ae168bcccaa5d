#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// A course space as the back end returns it.
struct RemoteCourseSpace
{
    QString id;
    QString ownerId;
    QString name;
    std::optional<QString> description;
    QDateTime createdAt;
    QDateTime updatedAt;

    [[nodiscard]] static RemoteCourseSpace fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteCourseSpace &, const RemoteCourseSpace &) = default;
};

// A notebook as the back end returns it; it always sits in one course space.
struct RemoteNotebook
{
    QString id;
    QString ownerId;
    QString courseSpaceId;
    QString name;
    std::optional<QString> description;
    QDateTime createdAt;
    QDateTime updatedAt;

    [[nodiscard]] static RemoteNotebook fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteNotebook &, const RemoteNotebook &) = default;
};
