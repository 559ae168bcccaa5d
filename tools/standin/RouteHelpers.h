#pragma once

#include "standin/RecordedRequest.h"
#include "standin/StandInAnswer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>

#include <optional>

struct StandInState;

// Checks and answers that every route file shares.
namespace RouteHelpers {

// Who a request acts for.
struct Caller
{
    QString subject; // the account's user id, or a "guest:" owner
    bool signedIn = false;
};

// The token of "Authorization: Bearer <token>" (scheme case-insensitive), when it holds
// something besides blanks.
[[nodiscard]] std::optional<QString> bearerToken(const RecordedRequest &request);

// The account a request acts for, as the back end decides it: a bearer token names its
// account and nothing else counts; an unknown token is nobody. Without a token, "x-user-id"
// speaks only for a guest owner ("guest:…"), never for a signed-in account.
[[nodiscard]] std::optional<Caller> caller(const RecordedRequest &request, const StandInState &state);

// The caller when it holds a valid bearer token; destructive requests need one,
// whatever "x-user-id" says.
[[nodiscard]] std::optional<Caller> signedInCaller(const RecordedRequest &request, const StandInState &state);

// A route's path pattern.
[[nodiscard]] QRegularExpression route(const char *pattern);
// `status` with the JSON body.
[[nodiscard]] StandInAnswer jsonAnswer(int status, const QJsonObject &object);
[[nodiscard]] StandInAnswer jsonAnswer(int status, const QJsonArray &array);
// 400 with {"error": error}.
[[nodiscard]] StandInAnswer badRequest(const char *error);
// 401 with {"error":"unauthorized"}.
[[nodiscard]] StandInAnswer unauthorized();
// A path capture with its percent-encoding undone.
[[nodiscard]] QString decodedCapture(const QRegularExpressionMatch &match, int group);

} // namespace RouteHelpers
