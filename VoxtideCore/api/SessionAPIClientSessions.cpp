/*
 * Creates, resumes and ends live sessions and fetches the glossary metadata. createSession turns
 * its arguments into JSON through liveSessionBody, while resumeSession names the session in the
 * path; both hand the response to decodeCreatedSession. There the JSON passes through
 * SessionResponse, which mirrors the wire format, before it becomes a CreatedRealtimeSession with
 * a parsed expiry and known languages. endSession awaits send and decodes nothing.
 */
#include "api/SessionAPIClient.h"
#include "foundation/WireDate.h"

namespace {

using L = QLatin1StringView;

// The back end keeps one glossary for both sciences; the separate subjects only
// survive in older choices.
QString sessionSubject(AcademicSubject subject)
{
    // Mapped only on the way out, so the caller's own choice of subject stays as it was.
    if (subject == AcademicSubject::biology || subject == AcademicSubject::chemistry)
        return rawValue(AcademicSubject::biologyChemistry);
    return rawValue(subject);
}

QByteArray liveSessionBody(LanguageCode sourceLanguage, const QList<LanguageCode> &targetLanguages,
                           AudioInputKind inputKind, AcademicSubject subject, bool recording,
                           const std::optional<QString> &courseSpaceID, const std::optional<QString> &notebookID,
                           bool enhancedTranslation)
{
    QJsonArray targets;
    // The caller's order is kept, duplicates are not removed, and an empty list goes out as an
    // empty array.
    for (const LanguageCode language : targetLanguages)
        targets.append(rawValue(language));

    QJsonObject body{
        {QStringLiteral("sourceLanguage"), rawValue(sourceLanguage)},
        {QStringLiteral("targetLanguages"), targets},
        {QStringLiteral("inputKind"), rawValue(inputKind)},
        {QStringLiteral("recording"), recording},
        {QStringLiteral("platform"), QStringLiteral("macos")},
        {QStringLiteral("subject"), sessionSubject(subject)},
        {QStringLiteral("enhancedTranslation"), enhancedTranslation},
    };
    // An empty identifier counts as absent and its member is left out, where the recording calls
    // refuse one with an error. The two checks are independent, so a notebook can be sent without
    // a course space.
    if (courseSpaceID && !courseSpaceID->isEmpty())
        body.insert(QStringLiteral("courseSpaceId"), *courseSpaceID);
    if (notebookID && !notebookID->isEmpty())
        body.insert(QStringLiteral("notebookId"), *notebookID);
    return Json::serialize(body);
}

// The live-session answer as the back end writes it. Its expiry stays text here: a time
// stamp that does not parse costs the grant its expiry, not the grant itself.
struct SessionResponse
{
    QString sessionId;
    QString wsTicket;
    QString expiresAt;
    // Kept as raw codes, so that one unknown language does not make the whole answer unreadable;
    // decodeCreatedSession sorts them out.
    std::vector<QString> acceptedTargetLanguages;
    // From here on the members may be missing from the answer; the ones above are required.
    std::optional<QString> glossarySnapshotVersion;
    std::optional<qint64> selectedTermCount;
    std::optional<QString> courseSpaceId;
    std::optional<QString> notebookId;

    static SessionResponse fromJson(const QJsonValue &value) // throws DecodingError
    {
        const QJsonObject object = Json::requireObject(value, "session");
        // Filled by position, so the values must follow the order of the fields above. The first
        // three are all QString: swapping two of them would still compile and put, say, the ticket
        // where the session id belongs.
        return SessionResponse{
            Json::string(object, L("sessionId")),
            Json::string(object, L("wsTicket")),
            Json::string(object, L("expiresAt")),
            Json::elements(Json::array(object, L("acceptedTargetLanguages")),
                           [](const QJsonValue &code) { return Json::toString(code, "accepted language"); }),
            Json::optionalString(object, L("glossarySnapshotVersion")),
            Json::optionalInteger(object, L("selectedTermCount")),
            Json::optionalString(object, L("courseSpaceId")),
            Json::optionalString(object, L("notebookId")),
        };
    }
};

} // namespace

QCoro::Task<CreatedRealtimeSession>
SessionAPIClient::createSession(LanguageCode sourceLanguage, QList<LanguageCode> targetLanguages,
                                AudioInputKind inputKind, AcademicSubject subject, bool recording,
                                std::optional<QString> courseSpaceID, std::optional<QString> notebookID,
                                bool enhancedTranslation) const
{
    const QUrl url = endpointURL(u"v1/sessions");
    const QByteArray body = liveSessionBody(sourceLanguage, targetLanguages, inputKind, subject, recording,
                                            courseSpaceID, notebookID, enhancedTranslation);
    const HTTPResponse response = co_await exchange(standardRequest("POST", url, body));
    co_return decodeCreatedSession(response);
}

QCoro::Task<CreatedRealtimeSession> SessionAPIClient::resumeSession(QString id) const
{
    const QUrl url = endpointURL(u"v1/sessions", {id, QStringLiteral("resume")});
    // Sends no body, as the id in the path is the only input. The answer has the same form as that
    // of createSession, so it goes through the same decoder and can fail with noAcceptedTargets
    // too.
    const HTTPResponse response = co_await exchange(standardRequest("POST", url));
    co_return decodeCreatedSession(response);
}

QCoro::Task<void> SessionAPIClient::endSession(QString id) const
{
    const QUrl url = endpointURL(u"v1/sessions", {id});
    co_await send(standardRequest("DELETE", url));
}

QCoro::Task<RemoteGlossaryMetadata> SessionAPIClient::fetchGlossaries() const
{
    const QUrl url = endpointURL(u"v1/glossaries");
    const HTTPResponse response = co_await exchange(standardRequest("GET", url));
    co_return decodeResponse(&RemoteGlossaryMetadata::fromJson, response);
}

CreatedRealtimeSession SessionAPIClient::decodeCreatedSession(const HTTPResponse &response)
{
    // Runs before parsing, so that an error response is not read as a session.
    validate(response);

    SessionResponse answer = SessionResponse::fromJson(Json::parse(response.body));

    CreatedRealtimeSession created;
    created.sessionId = std::move(answer.sessionId);
    created.wsTicket = std::move(answer.wsTicket);
    created.expiresAt = WireDate::parseISO8601(answer.expiresAt);
    // A language this build does not know cannot be shown or chosen; the server's
    // order is kept for the rest.
    for (const QString &code : answer.acceptedTargetLanguages) {
        // Of three codes with an unknown second one, the first and third are appended, in that
        // order.
        if (const auto language = fromRawValue<LanguageCode>(code))
            created.acceptedTargetLanguages.append(*language);
    }
    // Checked after the filter, so it covers both a server that accepted no language and one that
    // accepted only languages unknown here.
    if (created.acceptedTargetLanguages.isEmpty())
        throw APIClientError::noAcceptedTargets();
    // The remaining members pass through unchanged, and each stays empty if the answer left it
    // out. Moving the strings is fine because answer is not used again.
    created.glossarySnapshotVersion = std::move(answer.glossarySnapshotVersion);
    created.selectedTermCount = answer.selectedTermCount;
    created.courseSpaceId = std::move(answer.courseSpaceId);
    created.notebookId = std::move(answer.notebookId);
    return created;
}
