/*
 * Recognises the server's demand for a newer client and converts it to and from JSON. fromResponse
 * checks the status, decodes through fromJson, then applies its own tests on code, message and
 * address; any failure gives nullopt.
 */
#include "model/ClientUpdateRequired.h"

#include "foundation/JsonCoding.h"
#include "model/URLPolicy.h"

std::optional<ClientUpdateRequired> ClientUpdateRequired::fromResponse(int statusCode, const QByteArray &body)
{
    if (statusCode != 426)
        return std::nullopt;
    try {
        ClientUpdateRequired demand = fromJson(Json::parse(body));
        // The message is what the user reads; blanks count as present. The update page
        // is opened for the user, so only a web address will do.
        if (demand.code != u"client_update_required" || demand.message.isEmpty()
            || !URLPolicy::isAllowedRemoteURL(demand.updateUrl))
            return std::nullopt;
        return demand;
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

ClientUpdateRequired ClientUpdateRequired::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "update demand");
    const QString link = Json::string(object, QLatin1StringView("updateUrl"));
    // StrictMode refuses a malformed link instead of repairing it. Whether the address is an
    // allowed remote one is tested only in fromResponse, so a direct caller of fromJson gets no
    // such check.
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid())
        throw DecodingError("\"updateUrl\" is not a URL");
    return ClientUpdateRequired{
        Json::string(object, QLatin1StringView("code")),
        Json::string(object, QLatin1StringView("message")),
        url,
    };
}

QJsonObject ClientUpdateRequired::toJson() const
{
    // FullyEncoded writes the link percent-encoded, in a form that strict parsing can read again.
    return QJsonObject{
        {QStringLiteral("code"), code},
        {QStringLiteral("message"), message},
        {QStringLiteral("updateUrl"), updateUrl.toString(QUrl::FullyEncoded)},
    };
}
