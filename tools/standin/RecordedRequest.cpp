/*
 * Derives header values, the two halves of the target and the JSON body from the stored request on
 * each call, leaving the recorded bytes untouched.
 */
#include "standin/RecordedRequest.h"

#include <QJsonDocument>

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &[headerName, value] : headers) {
        if (QByteArrayView(headerName).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QByteArray RecordedRequest::path() const
{
    const qsizetype question = target.indexOf('?');
    // Only the first '?' splits: "/a?b=c?d" gives the path "/a" and the query "b=c?d".
    return question < 0 ? target : target.left(question);
}

QByteArray RecordedRequest::query() const
{
    const qsizetype question = target.indexOf('?');
    return question < 0 ? QByteArray() : target.mid(question + 1);
}

QJsonObject RecordedRequest::jsonObject() const
{
    return QJsonDocument::fromJson(body).object();
}
