#include "api/SessionAPIClient.h"

namespace {

// The body of an account deletion. The word is fixed here so that no caller can
// send anything but the confirmation the back end asks for.
struct DeleteAccountPayload
{
    static constexpr QLatin1StringView confirmation{"DELETE"};

    [[nodiscard]] static QByteArray encoded()
    {
        return Json::serialize(QJsonObject{{QStringLiteral("confirmation"), QString(confirmation)}});
    }
};

const QString emailSettingsRefusal = QStringLiteral("Sign in to change email settings");

// These reads must show what the server holds now, never a stored copy.
void bypassCache(HTTPRequest &request)
{
    request.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
}

} // namespace

QCoro::Task<std::optional<EmailPreferences>> SessionAPIClient::fetchEmailPreferences() const
{
    if (!hasCredentials())
        throw APIClientError::httpStatus(401, emailSettingsRefusal);
    HTTPRequest request = standardRequest("GET", endpointURL(u"v1/account/email-preferences"));
    bypassCache(request);
    const HTTPResponse response = co_await exchange(std::move(request));
    // An account without e-mail settings is not a failure, and no update demand hides here.
    if (response.statusCode == 404)
        co_return std::nullopt;
    co_return decodeResponse(&EmailPreferences::fromJson, response);
}

QCoro::Task<EmailPreferences> SessionAPIClient::updateEmailPreferences(EmailPreferencesUpdate update) const
{
    if (!hasCredentials())
        throw APIClientError::httpStatus(401, emailSettingsRefusal);
    const QUrl url = endpointURL(u"v1/account/email-preferences");
    const HTTPResponse response = co_await exchange(standardRequest("PUT", url, Json::serialize(update.toJson())));
    co_return decodeResponse(&EmailPreferences::fromJson, response);
}

QCoro::Task<std::optional<SupportChatIdentity>> SessionAPIClient::fetchSupportChatIdentity() const
{
    if (!hasCredentials())
        co_return std::nullopt;
    // The chat page opens without an identity rather than not at all, so every failure
    // is an absent identity; the validation still shows refusals to the update gate.
    try {
        HTTPRequest request = standardRequest("POST", endpointURL(u"v1/support/chat-identity"), QByteArray("{}"));
        bypassCache(request);
        const HTTPResponse response = co_await exchange(std::move(request));
        co_return decodeResponse(&SupportChatIdentity::fromJson, response);
    } catch (const TransportError &) {
    } catch (const APIClientError &) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> SessionAPIClient::deleteAccount() const
{
    if (!hasCredentials())
        throw APIClientError::httpStatus(401, QStringLiteral("Sign in to delete your account"));
    const QUrl url = endpointURL(u"v1/account");
    co_await send(standardRequest("DELETE", url, DeleteAccountPayload::encoded()));
}
