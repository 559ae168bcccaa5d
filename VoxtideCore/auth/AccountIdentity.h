#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The signed-in person as far as the account screens show it.
struct AccountIdentity
{
    std::optional<QString> name;
    std::optional<QString> email;

    [[nodiscard]] static AccountIdentity fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const AccountIdentity &, const AccountIdentity &) = default;
};
