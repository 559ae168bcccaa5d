#pragma once

#include "standin/RecordedRequest.h"
#include "standin/StandInAnswer.h"

#include <QRegularExpressionMatch>
#include <QString>

// Checks and answers that every route file shares.
namespace RouteHelpers {

// True when the request carries "Authorization: Bearer <token>" with a non-empty token.
[[nodiscard]] bool hasBearerToken(const RecordedRequest &request);
// 401 with {"error":"unauthorized"}.
[[nodiscard]] StandInAnswer unauthorized();
// A path capture with its percent-encoding undone.
[[nodiscard]] QString decodedCapture(const QRegularExpressionMatch &match, int group);

} // namespace RouteHelpers
