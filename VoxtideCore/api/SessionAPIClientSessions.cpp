#include "api/SessionAPIClient.h"

#include "model/WireDate.h"

namespace {

using L = QLatin1StringView;

// The back end keeps one glossary for both sciences; the separate subjects only
// survive in older choices.
QString sessionSubject(AcademicSubject subject)
{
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
    if (courseSpaceID && !courseSpaceID->isEmpty())
        body.insert(QStringLiteral("courseSpaceId"), *courseSpaceID);
    if (notebookID && !notebookID->isEmpty())
        body.insert(QStringLiteral("notebookId"), *notebookID);
    return Json::serialize(body);
}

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
    const HTTPResponse response = co_await session.data(standardRequest("POST", url, body));
    co_return decodeCreatedSession(response);
}

QCoro::Task<CreatedRealtimeSession> SessionAPIClient::resumeSession(QString id) const
{
    const QUrl url = endpointURL(u"v1/sessions", {id, QStringLiteral("resume")});
    const HTTPResponse response = co_await session.data(standardRequest("POST", url));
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
    const HTTPResponse response = co_await session.data(standardRequest("GET", url));
    co_return decodeResponse(&RemoteGlossaryMetadata::fromJson, response);
}

CreatedRealtimeSession SessionAPIClient::decodeCreatedSession(const HTTPResponse &response)
{
    validate(response);

    const QJsonObject object = Json::requireObject(Json::parse(response.body), "session");
    const QString sessionId = Json::string(object, L("sessionId"));
    const QString wsTicket = Json::string(object, L("wsTicket"));
    const QString expiresAt = Json::string(object, L("expiresAt"));
    const QJsonArray acceptedCodes = Json::array(object, L("acceptedTargetLanguages"));
    const auto codes = Json::elements(acceptedCodes,
                                      [](const QJsonValue &code) { return Json::toString(code, "accepted language"); });

    CreatedRealtimeSession created;
    created.sessionId = sessionId;
    created.wsTicket = wsTicket;
    created.glossarySnapshotVersion = Json::optionalString(object, L("glossarySnapshotVersion"));
    created.selectedTermCount = Json::optionalInteger(object, L("selectedTermCount"));
    created.courseSpaceId = Json::optionalString(object, L("courseSpaceId"));
    created.notebookId = Json::optionalString(object, L("notebookId"));

    // A language this build does not know cannot be shown or chosen; the server's
    // order is kept for the rest.
    for (const QString &code : codes) {
        if (const auto language = fromRawValue<LanguageCode>(code))
            created.acceptedTargetLanguages.append(*language);
    }
    if (created.acceptedTargetLanguages.isEmpty())
        throw APIClientError::noAcceptedTargets();

    created.expiresAt = WireDate::parseISO8601(expiresAt);
    return created;
}
