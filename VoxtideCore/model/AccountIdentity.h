#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The signed-in person as far as the account screens show it.
struct AccountIdentity
{
    std::optional<QString> name;
    std::optional<QString> email;

    // Trims both of white space and line breaks; a field left empty becomes absent.
    [[nodiscard]] static AccountIdentity make(std::optional<QString> name, std::optional<QString> email);

    // The identity that the claims of an ID token describe; nullopt when they name neither
    // a person nor a usable e-mail address. A claim that is not text counts as absent, and
    // an address ending in ".invalid" (a placeholder some providers hand out) is dropped.
    [[nodiscard]] static std::optional<AccountIdentity> fromClaims(const QJsonObject &claims);

    // Takes the texts as they are, without trimming; either member may be missing.
    [[nodiscard]] static AccountIdentity fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const AccountIdentity &, const AccountIdentity &) = default;
};
