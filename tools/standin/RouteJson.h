#pragma once

#include "standin/RecordedRequest.h"
#include "standin/StandInAnswer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// JSON bodies in and out of the stand-in's routes.
namespace RouteJson {

// The request body when it is one JSON object; anything else gives nullopt.
[[nodiscard]] std::optional<QJsonObject> objectBody(const RecordedRequest &request);

[[nodiscard]] StandInAnswer answer(int status, const QJsonObject &object);
[[nodiscard]] StandInAnswer answer(int status, const QJsonArray &array);

// {"error": error} plus "message" when one is given, the shape the client reads refusals in.
[[nodiscard]] StandInAnswer refusal(int status, const QString &error, const QString &message = {});

// Now in the API's date form: UTC, whole seconds, "Z".
[[nodiscard]] QString timestamp();
[[nodiscard]] QString timestamp(const QDateTime &date);

// User-perceived characters, as the back end bounds its texts.
[[nodiscard]] qsizetype graphemeCount(const QString &text);

} // namespace RouteJson
