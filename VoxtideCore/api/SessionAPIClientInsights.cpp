/*
 * Reads and requests what the server derives from one recording: insight jobs, the outline and the
 * assistant messages. Each coroutine builds its address through recordingURL, awaits exchange and
 * hands the answer to decodeResponse. The three reads take a 404 aside before decoding, because
 * there it means that nothing exists yet, while the two POST calls leave it to decodeResponse. A
 * language, question or request id from the caller passes through boundedText first, so a refused
 * value throws before anything is sent.
 */
#include "api/SessionAPIClient.h"

#include <QTextBoundaryFinder>

namespace {

// User-perceived characters (grapheme clusters) of `text`, counting no further than
// one past `limit`, so an oversized text costs no more than a fitting one.
qsizetype graphemeCount(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at position 0, so each step closes one character, and the step past the
    // end gives -1. With a limit of 32, a text of 500 characters stops at 33, which is enough to
    // show that it is too long; an empty text gives 0.
    while (count <= limit && finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The value trimmed of white space and line breaks, when it then has `min` to `max`
// user-perceived characters; anything else is refused before a request is built.
QString boundedText(const QString &value, qsizetype min, qsizetype max)
{
    QString trimmed = value.trimmed();
    const qsizetype count = graphemeCount(trimmed, max);
    if (count < min || count > max)
        throw APIClientError::invalidResponse();
    return trimmed;
}

QUrl recordingURL(const SessionAPIClient &client, const QString &recordingID, const QString &last)
{
    return client.endpointURL(u"v1/recordings", {recordingID, last});
}

} // namespace

QString SessionAPIClient::validatedOutlineLanguage(const QString &language)
{
    // The bound is on length alone: " en " is cut to "en" and passes with 2 characters, while "e"
    // throws invalidResponse.
    return boundedText(language, 2, 32);
}

QCoro::Task<RecordingInsightsFetchResult> SessionAPIClient::fetchRecordingInsights(QString recordingID) const
{
    const QUrl url = recordingURL(*this, recordingID, QStringLiteral("insights"));
    const HTTPResponse response = co_await exchange(standardRequest("GET", url));
    // No job yet. The body only ever gives the reason; it is never read as a job.
    if (response.statusCode == 404)
        co_return RecordingInsightsFetchResult{std::nullopt, insightsAutoStatusFromResponse(response.body)};
    co_return RecordingInsightsFetchResult{decodeResponse(&RemoteRecordingInsightJob::fromJson, response),
                                           std::nullopt};
}

QCoro::Task<RemoteRecordingInsightJob>
SessionAPIClient::requestRecordingInsights(QString recordingID, QString language, QString templateName) const
{
    const QUrl url = recordingURL(*this, recordingID, QStringLiteral("insights"));
    // The language is checked while the body is built, so a bad one throws before the exchange;
    // the template name goes out as given.
    const QJsonObject body{
        {QStringLiteral("template"), templateName},
        {QStringLiteral("language"), validatedOutlineLanguage(language)},
    };
    const HTTPResponse response = co_await exchange(standardRequest("POST", url, Json::serialize(body)));
    co_return decodeResponse(&RemoteRecordingInsightJob::fromJson, response);
}

QCoro::Task<std::optional<LiveOutline>> SessionAPIClient::fetchRecordingOutline(QString recordingID,
                                                                                std::optional<QString> language) const
{
    QUrl url = recordingURL(*this, recordingID, QStringLiteral("outline"));
    // Without a language the address carries no query.
    if (language) {
        const QString trimmed = validatedOutlineLanguage(*language);
        // Every reserved character is escaped, so a "+" or "&" reaches the server as itself.
        url.setQuery(QStringLiteral("language=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed)),
                     QUrl::StrictMode);
        // StrictMode leaves the URL invalid rather than repairing a query it cannot parse, so this
        // check stops such a request before it is sent.
        if (!url.isValid())
            throw APIClientError::invalidBaseURL();
    }
    const HTTPResponse response = co_await exchange(standardRequest("GET", url));
    if (response.statusCode == 404)
        co_return std::nullopt;
    // The lambda is needed because fromJson takes the date format as a second argument here.
    co_return decodeResponse([](const QJsonValue &value) { return LiveOutline::fromJson(value, DateCoding::iso8601); },
                             response);
}

QCoro::Task<std::vector<RemoteAiMessageTurn>> SessionAPIClient::listAIMessages(QString recordingID) const
{
    const QUrl url = recordingURL(*this, recordingID, QStringLiteral("ai-messages"));
    const HTTPResponse response = co_await exchange(standardRequest("GET", url));
    // The caller gets an empty list, the same as for a recording whose list of messages is empty.
    if (response.statusCode == 404)
        co_return std::vector<RemoteAiMessageTurn>{};
    co_return decodeResponse(
        [](const QJsonValue &value) {
            return Json::elements(Json::requireArray(value, "assistant messages"), &RemoteAiMessageTurn::fromJson);
        },
        response);
}

QCoro::Task<RemoteAiMessageTurn> SessionAPIClient::askAIQuestion(QString recordingID, QString question,
                                                                 QString clientRequestID) const
{
    const QUrl url = recordingURL(*this, recordingID, QStringLiteral("ai-messages"));
    // Both texts are sent in their trimmed form, and both are checked before the request: a
    // question of 2000 characters passes, one of 2001 throws.
    const QString trimmedQuestion = boundedText(question, 1, 2000);
    const QString trimmedRequestID = boundedText(clientRequestID, 1, 128);
    const QJsonObject body{
        {QStringLiteral("question"), trimmedQuestion},
        {QStringLiteral("clientRequestId"), trimmedRequestID},
    };
    const HTTPResponse response = co_await exchange(standardRequest("POST", url, Json::serialize(body)));
    co_return decodeResponse(&RemoteAiMessageTurn::fromJson, response);
}
