/*
 * Turns the JSON body of a token answer into a TokenResponse, or throws when the body cannot be
 * used.
 */
#include "auth/TokenResponse.h"

#include "auth/SignInError.h"
#include "foundation/JsonCoding.h"

TokenResponse TokenResponse::decode(const QByteArray &body)
{
    const QJsonObject object = Json::requireObject(Json::parse(body), "token answer");
    TokenResponse response{
        Json::string(object, QLatin1StringView("access_token")).trimmed(),
        Json::optionalString(object, QLatin1StringView("refresh_token")),
        Json::optionalNumber(object, QLatin1StringView("expires_in")),
        Json::optionalString(object, QLatin1StringView("id_token")),
    };
    // The token was trimmed above, so one of spaces alone, such as "  ", is refused here too.
    if (response.accessToken.isEmpty())
        throw SignInError::emptyAccessToken();
    return response;
}
