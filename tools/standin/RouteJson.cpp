/*
 * Reads request bodies as JSON objects and writes compact JSON answers, refusals, timestamps and
 * text lengths in the form the API uses.
 */
#include "standin/RouteJson.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTextBoundaryFinder>

namespace RouteJson {

std::optional<QJsonObject> objectBody(const RecordedRequest &request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    // A body such as [1] parses without error, so the object check is needed too; an empty body
    // already fails as a parse error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

StandInAnswer answer(int status, const QJsonObject &object)
{
    return StandInAnswer::json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

StandInAnswer answer(int status, const QJsonArray &array)
{
    return StandInAnswer::json(status, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

StandInAnswer refusal(int status, const QString &error, const QString &message)
{
    QJsonObject body{{QStringLiteral("error"), error}};
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    return answer(status, body);
}

QString timestamp()
{
    return timestamp(QDateTime::currentDateTimeUtc());
}

QString timestamp(const QDateTime &date)
{
    // The Z is quoted text, not a conversion, so toUTC() has to come first: 14:30 at +02:00 gives
    // 12:30:00Z.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each step passes one grapheme, so "e" plus a combining accent counts as 1; empty text gives
    // 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace RouteJson
