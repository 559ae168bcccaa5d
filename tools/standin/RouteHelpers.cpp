/*
 * Works out who a request acts for and builds the JSON answers that routes share. caller() goes by
 * whether an Authorization header is there: with one, signedInCaller() decides alone, taking the
 * token from bearerToken() and looking it up in the state; without one, a guest owner in x-user-id
 * may still count. An empty optional means nobody, and the calling route chooses the refusal.
 */
#include "standin/RouteHelpers.h"

#include "foundation/JsonCoding.h"
#include "standin/StandInState.h"

#include <QUrl>

namespace RouteHelpers {

QRegularExpression route(const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern));
}

StandInAnswer jsonAnswer(int status, const QJsonObject &object)
{
    return StandInAnswer::json(status, Json::serialize(object));
}

StandInAnswer jsonAnswer(int status, const QJsonArray &array)
{
    return StandInAnswer::json(status, Json::serialize(array));
}

StandInAnswer badRequest(const char *error)
{
    return jsonAnswer(400, QJsonObject{{QStringLiteral("error"), QString::fromLatin1(error)}});
}

std::optional<QString> bearerToken(const RecordedRequest &request)
{
    const std::optional<QByteArray> authorization = request.header("Authorization");
    if (!authorization)
        return std::nullopt;
    const qsizetype space = authorization->indexOf(' ');
    if (space < 0)
        return std::nullopt;
    // The scheme is everything before the first space, compared whole: "bearer abc" passes,
    // "Bearerx abc" does not.
    if (QByteArrayView(*authorization).first(space).compare("Bearer", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArray token = authorization->mid(space + 1).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(token);
}

std::optional<Caller> caller(const RecordedRequest &request, const StandInState &state)
{
    // A header that is present but malformed or unknown ends as nobody here. It must not fall
    // through to x-user-id, or a failed sign-in would act as a guest.
    if (request.header("Authorization"))
        return signedInCaller(request, state);
    const std::optional<QByteArray> userID = request.header("x-user-id");
    // The prefix is six bytes long, so "guest:" alone is nobody and "guest:a" is a caller.
    if (userID && userID->startsWith("guest:") && userID->size() > 6)
        return Caller{QString::fromUtf8(*userID), false};
    return std::nullopt;
}

std::optional<Caller> signedInCaller(const RecordedRequest &request, const StandInState &state)
{
    const std::optional<QString> token = bearerToken(request);
    if (!token)
        return std::nullopt;
    const auto subject = state.subjectByToken.constFind(*token);
    if (subject == state.subjectByToken.cend())
        return std::nullopt;
    // A token from a sign-in route stops counting once it expires or its session ends.
    if (!state.signIn.acceptsAccessToken(*token))
        return std::nullopt;
    return Caller{*subject, true};
}

StandInAnswer unauthorized()
{
    return StandInAnswer::json(401, QByteArrayLiteral(R"({"error":"unauthorized"})"));
}

QString decodedCapture(const QRegularExpressionMatch &match, int group)
{
    return QUrl::fromPercentEncoding(match.captured(group).toLatin1());
}

} // namespace RouteHelpers
