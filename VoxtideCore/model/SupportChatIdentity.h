#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The signed identity the support chat page needs to recognise the user.
struct SupportChatIdentity
{
    QString identifier;
    QString identifierHash;
    std::optional<QString> email;
    std::optional<QString> name;

    [[nodiscard]] static SupportChatIdentity fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const SupportChatIdentity &, const SupportChatIdentity &) = default;
};
