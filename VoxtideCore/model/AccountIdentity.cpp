/*
 * Builds an identity either from token claims, where texts are trimmed and blanks dropped, or from
 * JSON, where they stay as stored. Claims pass through claimText one at a time, and make()
 * assembles the result.
 */
#include "model/AccountIdentity.h"

#include "foundation/JsonCoding.h"
#include "model/TrimmedText.h"

namespace {

std::optional<QString> claimText(const QJsonObject &claims, QLatin1StringView key)
{
    return nonBlankTrimmed(Json::lenientString(claims, key));
}

} // namespace

AccountIdentity AccountIdentity::make(std::optional<QString> name, std::optional<QString> email)
{
    return AccountIdentity{nonBlankTrimmed(name), nonBlankTrimmed(email)};
}

std::optional<AccountIdentity> AccountIdentity::fromClaims(const QJsonObject &claims)
{
    std::optional<QString> name = claimText(claims, QLatin1StringView("name"));
    // Name parts count only when the full name is missing or blank. Joining just the parts found
    // means that a lone given name carries no stray space.
    if (!name) {
        QStringList parts;
        for (const QLatin1StringView key : {QLatin1StringView("given_name"), QLatin1StringView("family_name")}) {
            if (const auto part = claimText(claims, key))
                parts.append(*part);
        }
        if (!parts.isEmpty())
            name = parts.join(u' ');
    }

    std::optional<QString> email = claimText(claims, QLatin1StringView("email"));
    // Lower-casing serves the comparison alone; a kept address retains its case. Dropping it
    // before the next test makes a placeholder without a name yield nullopt.
    if (email && email->toLower().endsWith(QLatin1StringView(".invalid")))
        email.reset();

    if (!name && !email)
        return std::nullopt;
    return make(std::move(name), std::move(email));
}

AccountIdentity AccountIdentity::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "account identity");
    return AccountIdentity{
        Json::optionalString(object, QLatin1StringView("name")),
        Json::optionalString(object, QLatin1StringView("email")),
    };
}

QJsonObject AccountIdentity::toJson() const
{
    QJsonObject object;
    Json::insertIfPresent(object, QLatin1StringView("name"), name);
    Json::insertIfPresent(object, QLatin1StringView("email"), email);
    return object;
}
