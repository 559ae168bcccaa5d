#pragma once

#include "account/EmailPreferences.h"
#include "account/EmailPreferencesUpdate.h"
#include "api/HTTPSession.h"
#include "api/RecordingInsightsFetchResult.h"
#include "app/SupportChatIdentity.h"
#include "insights/LiveOutline.h"
#include "model/APIClientError.h"
#include "model/AcademicSubject.h"
#include "model/AudioInputKind.h"
#include "model/CreatedRealtimeSession.h"
#include "model/JsonCoding.h"
#include "model/LanguageCode.h"
#include "model/RemoteAiMessageTurn.h"
#include "model/RemoteGlossaryMetadata.h"
#include "model/RemoteRecordingInsightJob.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include <QCoroTask>

// The REST client of the back end: a small value that knows where the back end is,
// who is asking and which HTTP session carries the requests. Copy it freely; it
// keeps no cache, no retry queue and no token refresh. Whoever holds one replaces
// the token (or the whole value) when the sign-in changes.
//
// Every endpoint builds the standard request, applies the common headers, sends it,
// then validates and decodes the answer. Failures are APIClientError, except the
// transport's own errors (TransportError), which pass through unchanged.
struct SessionAPIClient
{
    QUrl baseURL;
    std::optional<QString> userID;
    std::optional<QString> accessToken;
    HTTPSession session;

    // --- the request pipeline -------------------------------------------------

    // "X-Client", "X-Client-Version", then "Authorization: Bearer <token>" and
    // "x-user-id" when present (an empty value is still sent).
    void applyCommonHeaders(QNetworkRequest &request) const;

    // A non-empty access token, or else a non-empty user id. Expiry is not looked at.
    [[nodiscard]] bool hasCredentials() const;

    // `path` is a literal such as "v1/sessions"; each identifier becomes one
    // percent-encoded path segment after it, so an identifier can never reach
    // another path. Empty and dot-segment identifiers are refused (invalidResponse).
    [[nodiscard]] QUrl endpointURL(QStringView path, const QStringList &identifiers = {}) const;

    // The request with its 60 s timeout, content type (only with a body) and the
    // common headers.
    [[nodiscard]] HTTPRequest standardRequest(QByteArray method, const QUrl &url,
                                              std::optional<QByteArray> jsonBody = std::nullopt) const;

    // Throws APIClientError for anything but a 2xx HTTP answer, and shows every
    // failed status to the update gate first.
    static void validate(const HTTPResponse &response);

    // Validates, then decodes the body with `decode` (QJsonValue -> T). Any decoding
    // failure is invalidResponse; nothing of a partly decoded body escapes.
    template <typename Decode>
    [[nodiscard]] static auto decodeResponse(Decode decode, const HTTPResponse &response)
    {
        validate(response);
        try {
            return decode(Json::parse(response.body));
        } catch (const DecodingError &) {
            throw APIClientError::invalidResponse();
        }
    }

    // Sends a request built by standardRequest and validates the answer; for
    // endpoints that return nothing.
    [[nodiscard]] QCoro::Task<HTTPResponse> send(HTTPRequest request) const;

    // --- live sessions --------------------------------------------------------

    // POST v1/sessions. Biology and chemistry are asked for as the combined subject;
    // empty course space and notebook identifiers are left out. The answer is read by
    // decodeCreatedSession.
    [[nodiscard]] QCoro::Task<CreatedRealtimeSession>
    createSession(LanguageCode sourceLanguage, QList<LanguageCode> targetLanguages, AudioInputKind inputKind,
                  AcademicSubject subject, bool recording, std::optional<QString> courseSpaceID,
                  std::optional<QString> notebookID, bool enhancedTranslation) const;

    // POST v1/sessions/{id}/resume, no body: a new ticket for the same session.
    [[nodiscard]] QCoro::Task<CreatedRealtimeSession> resumeSession(QString id) const;

    // DELETE v1/sessions/{id}.
    [[nodiscard]] QCoro::Task<void> endSession(QString id) const;

    // GET v1/glossaries.
    [[nodiscard]] QCoro::Task<RemoteGlossaryMetadata> fetchGlossaries() const;

    // Validates, then reads the session grant. Unlike decodeResponse, a body that does
    // not read lets the DecodingError through. Target languages this client does not
    // know are dropped; none left is noAcceptedTargets. An expiry that does not parse
    // is left out rather than failing the grant.
    [[nodiscard]] static CreatedRealtimeSession decodeCreatedSession(const HTTPResponse &response);

    // --- account --------------------------------------------------------------

    // GET v1/account/email-preferences, never from a cache. A 404 is "no settings"
    // (nullopt) and is not shown to the update gate. Needs credentials.
    [[nodiscard]] QCoro::Task<std::optional<EmailPreferences>> fetchEmailPreferences() const;

    // PUT v1/account/email-preferences; here a 404 is an ordinary failure. Needs
    // credentials.
    [[nodiscard]] QCoro::Task<EmailPreferences> updateEmailPreferences(EmailPreferencesUpdate update) const;

    // POST v1/support/chat-identity with the body "{}", never from a cache. Never
    // throws: no credentials, a transport failure, a refusal (still shown to the
    // update gate) or an unreadable answer all give nullopt.
    [[nodiscard]] QCoro::Task<std::optional<SupportChatIdentity>> fetchSupportChatIdentity() const;

    // DELETE v1/account with {"confirmation":"DELETE"}; nothing else can be sent.
    // Needs credentials.
    [[nodiscard]] QCoro::Task<void> deleteAccount() const;

    // --- insights and assistant -----------------------------------------------

    // GET v1/recordings/{id}/insights. A 404 means no job yet; its body may say why.
    [[nodiscard]] QCoro::Task<RecordingInsightsFetchResult> fetchRecordingInsights(QString recordingID) const;

    // POST v1/recordings/{id}/insights with the trimmed language and the template as
    // given. A 404 is an error here.
    [[nodiscard]] QCoro::Task<RemoteRecordingInsightJob> requestRecordingInsights(QString recordingID, QString language,
                                                                                  QString templateName) const;

    // GET v1/recordings/{id}/outline[?language=…]; nullopt when the server has none (404).
    [[nodiscard]] QCoro::Task<std::optional<LiveOutline>> fetchRecordingOutline(QString recordingID,
                                                                                std::optional<QString> language) const;

    // GET v1/recordings/{id}/ai-messages; a 404 is an empty conversation.
    [[nodiscard]] QCoro::Task<std::vector<RemoteAiMessageTurn>> listAIMessages(QString recordingID) const;

    // POST v1/recordings/{id}/ai-messages with the trimmed question (1 to 2,000
    // user-perceived characters) and client request id (1 to 128).
    [[nodiscard]] QCoro::Task<RemoteAiMessageTurn> askAIQuestion(QString recordingID, QString question,
                                                                 QString clientRequestID) const;

    // The language trimmed of white space and line breaks, when it then has 2 to 32
    // user-perceived characters; otherwise throws invalidResponse.
    [[nodiscard]] static QString validatedOutlineLanguage(const QString &language);
};
