#include "api/SessionAPIClient.h"
#include "foundation/RunOnPool.h"
#include "model/ServerDataLog.h"

#include <QJsonArray>

namespace {

// The server reconciles at most this many segments per request.
constexpr std::size_t reconcileBatchSize = 500;

// A segment as the reconcile body carries it: the wire has no target language, only
// "kind" beside the segment's own language, and every segment sent is final.
QJsonObject reconcileSegmentJson(const TranscriptSegment &segment)
{
    return QJsonObject{
        {QStringLiteral("id"), segment.id},
        {QStringLiteral("language"), rawValue(segment.language)},
        {QStringLiteral("kind"), segment.targetLanguage ? QStringLiteral("translation") : QStringLiteral("source")},
        {QStringLiteral("text"), segment.text},
        {QStringLiteral("startMs"), segment.startMs},
        {QStringLiteral("endMs"), segment.endMs},
        {QStringLiteral("isFinal"), true},
    };
}

// The longest text of a fetched segment, in UTF-16 code units: a segment is a sentence or
// two of a caption. A longer one is left out (with a line in the log), as one in a language
// we do not know is: it would swell the recording it is merged into past what its metadata
// file may hold.
constexpr qsizetype maximumSegmentTextLength = 16 * 1024;

// One element of the fetch answer. "sessionId" and "createdAt" are required even though
// nothing reads them: an element without them is not the server's segment.
struct RemoteTranscriptSegment
{
    QString id;
    QString sessionId;
    QString language;
    QString kind;
    QString text;
    qint64 startMs = 0;
    std::optional<qint64> endMs;
    bool isFinal = false;
    QDateTime createdAt;

    static RemoteTranscriptSegment fromJson(const QJsonValue &value)
    {
        const QJsonObject object = Json::requireObject(value, "transcript segment");
        return RemoteTranscriptSegment{
            Json::string(object, QLatin1StringView("id")),
            Json::string(object, QLatin1StringView("sessionId")),
            Json::string(object, QLatin1StringView("language")),
            Json::string(object, QLatin1StringView("kind")),
            Json::string(object, QLatin1StringView("text")),
            Json::integer(object, QLatin1StringView("startMs")),
            Json::optionalInteger(object, QLatin1StringView("endMs")),
            Json::boolean(object, QLatin1StringView("isFinal")),
            Json::date(object, QLatin1StringView("createdAt"), DateCoding::iso8601),
        };
    }

    // nullopt for a language outside the ten we speak, or a text beyond any caption's.
    [[nodiscard]] std::optional<TranscriptSegment> segment() const
    {
        const std::optional<LanguageCode> code = fromRawValue<LanguageCode>(language);
        if (!code)
            return std::nullopt;
        if (text.size() > maximumSegmentTextLength) {
            qCWarning(serverDataLog).noquote() << "a fetched transcript segment of" << text.size()
                                               << "characters was left out; the limit is" << maximumSegmentTextLength;
            return std::nullopt;
        }
        std::optional<LanguageCode> target;
        if (kind == u"translation")
            target = code;
        return TranscriptSegment{id, *code, text, startMs, endMs.value_or(startMs), isFinal, target};
    }
};

} // namespace

QCoro::Task<void> SessionAPIClient::reconcileTranscriptSegments(QString sessionID,
                                                                std::vector<TranscriptSegment> segments) const
{
    std::vector<QJsonObject> finals;
    for (const TranscriptSegment &segment : segments) {
        if (segment.isFinal)
            finals.push_back(reconcileSegmentJson(segment));
    }
    if (finals.empty())
        co_return;

    // Each batch waits for the previous one; keep our own copy of the client.
    const SessionAPIClient self = *this;
    const QUrl url = endpointURL(u"v1/sessions", {sessionID, QStringLiteral("transcript-segments"),
                                                  QStringLiteral("reconcile")});
    for (std::size_t start = 0; start < finals.size(); start += reconcileBatchSize) {
        const std::size_t end = std::min(finals.size(), start + reconcileBatchSize);
        QJsonArray batch;
        for (std::size_t i = start; i < end; ++i)
            batch.append(finals[i]);
        const QByteArray body = Json::serialize(QJsonObject{{QStringLiteral("segments"), batch}});
        HTTPRequest request = self.standardRequest("POST", url, body);
        co_await self.send(std::move(request));
    }
}

QCoro::Task<std::vector<TranscriptSegment>> SessionAPIClient::fetchTranscriptSegments(QString sessionID) const
{
    const QUrl url = endpointURL(u"v1/sessions", {sessionID, QStringLiteral("transcript-segments")});
    HTTPRequest request = standardRequest("GET", url);
    const HTTPResponse response = co_await exchange(std::move(request));
    validate(response);
    // A three-hour lecture's answer is some 2 MB of JSON, whose reading took the main thread
    // tens of milliseconds in one go: it is read on the pool. Named before the suspension:
    // GCC 12 destroys an init-captured value of a lambda made inside a co_await twice.
    auto decode = [body = response.body] {
        std::vector<RemoteTranscriptSegment> remote;
        try {
            remote = Json::elements(Json::requireArray(Json::parse(body), "transcript segments"),
                                    RemoteTranscriptSegment::fromJson);
        } catch (const DecodingError &) {
            throw APIClientError::invalidResponse();
        }
        std::vector<TranscriptSegment> converted;
        converted.reserve(remote.size());
        for (const RemoteTranscriptSegment &element : remote) {
            if (std::optional<TranscriptSegment> segment = element.segment())
                converted.push_back(std::move(*segment));
        }
        return converted;
    };
    co_return co_await runOnPool(std::move(decode));
}
