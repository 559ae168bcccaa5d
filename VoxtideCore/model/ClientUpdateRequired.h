#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// The back end's demand for a newer client: HTTP 426 with code "client_update_required".
struct ClientUpdateRequired
{
    QString code;
    QString message; // shown to the user
    QUrl updateUrl;

    // nil unless the answer is a well-formed update demand; the body is not read
    // for any status other than 426.
    [[nodiscard]] static std::optional<ClientUpdateRequired> fromResponse(int statusCode, const QByteArray &body);

    [[nodiscard]] static ClientUpdateRequired fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const ClientUpdateRequired &, const ClientUpdateRequired &) = default;
};
