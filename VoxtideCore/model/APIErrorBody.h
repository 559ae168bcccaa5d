#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Where the back end says an item is now: a course space and maybe a notebook.
struct RemoteContainerRef
{
    std::optional<QString> courseSpaceId;
    std::optional<QString> notebookId;

    [[nodiscard]] static RemoteContainerRef fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteContainerRef &, const RemoteContainerRef &) = default;
};

// The JSON object a refusal may carry. Each member is read on its own: absent,
// null or mistyped members are simply absent; only a body that is not a JSON
// object fails to read.
struct APIErrorBody
{
    std::optional<QString> error;
    std::optional<QString> code;
    std::optional<QString> reason;
    std::optional<QString> message;
    std::optional<QString> parentGroupId;
    std::optional<RemoteContainerRef> current;

    [[nodiscard]] static std::optional<APIErrorBody> fromBytes(const QByteArray &bytes);
    [[nodiscard]] static APIErrorBody fromObject(const QJsonObject &object);

    // `code` when present, else `error`.
    [[nodiscard]] std::optional<QString> effectiveCode() const { return code ? code : error; }

    friend bool operator==(const APIErrorBody &, const APIErrorBody &) = default;
};
