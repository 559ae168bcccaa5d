/*
 * Builds the back-end requests, sends them and turns refused answers into exceptions.
 * endpointURL() makes the address, standardRequest() adds time-out and headers, and send() passes
 * the result through exchange() and then validate(). exchange() itself throws for no status, so a
 * caller that must read a 404 can use it directly. The client's own fields are only read here;
 * validate() also reports to the shared update gate.
 */
#include "api/SessionAPIClient.h"

#include "api/ClientIdentity.h"
#include "api/ClientUpdateGate.h"
#include "api/URLPaths.h"

#include <QStringDecoder>

void SessionAPIClient::applyCommonHeaders(QNetworkRequest &request) const
{
    ClientIdentity::apply(request, Distribution::current());
    if (accessToken)
        request.setRawHeader("Authorization", "Bearer " + accessToken->toUtf8());
    if (userID) {
        // A null QByteArray would remove the header; an empty id is still sent.
        QByteArray value = userID->toUtf8();
        if (value.isNull())
            value = QByteArray("");
        request.setRawHeader("x-user-id", value);
    }
}

bool SessionAPIClient::hasCredentials() const
{
    // An empty token does not settle the matter: the user id still decides.
    if (accessToken && !accessToken->isEmpty())
        return true;
    return userID && !userID->isEmpty();
}

QUrl SessionAPIClient::endpointURL(QStringView path, const QStringList &identifiers) const
{
    if (!baseURL.isValid() || baseURL.isEmpty())
        throw APIClientError::invalidBaseURL();

    QString relative = path.toString();
    for (const QString &identifier : identifiers) {
        // Percent-encoding leaves dots as they are, so a dot segment would survive it and could be
        // resolved away as a path step.
        if (identifier.isEmpty() || identifier == u"." || identifier == u"..")
            throw APIClientError::invalidResponse();
        if (!relative.endsWith(u'/'))
            relative += u'/';
        // A slash inside an identifier is encoded too: "v1/sessions" with "a/b" gives
        // "v1/sessions/a%2Fb".
        relative += QString::fromLatin1(QUrl::toPercentEncoding(identifier));
    }

    const QUrl url = appendingPath(baseURL, relative);
    if (!url.isValid())
        throw APIClientError::invalidBaseURL();
    return url;
}

HTTPRequest SessionAPIClient::standardRequest(QByteArray method, const QUrl &url,
                                              std::optional<QByteArray> jsonBody) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setTransferTimeout(session.standardTimeoutMs());
    if (jsonBody)
        request.setRawHeader("Content-Type", "application/json");
    applyCommonHeaders(request);
    return HTTPRequest{request, std::move(method), std::move(jsonBody), std::nullopt};
}

void SessionAPIClient::validate(const HTTPResponse &response)
{
    if (!response.statusCode)
        throw APIClientError::invalidResponse();
    const int status = *response.statusCode;
    if (status >= 200 && status <= 299)
        return;

    ClientUpdateGate::shared().report(status, response.body);

    throw APIClientError::httpStatus(status, refusalText(response.body, QStringLiteral("Request failed")),
                                     isWebPage(response));
}

bool SessionAPIClient::isWebPage(const HTTPResponse &response)
{
    // Parameters and case do not matter: "Text/HTML; charset=utf-8" is compared as "text/html".
    const std::optional<QByteArray> type = response.header("Content-Type");
    if (!type)
        return false;
    // The media type, without parameters such as the character set.
    const QByteArray mediaType = type->split(';').constFirst().trimmed().toLower();
    return mediaType == "text/html" || mediaType == "application/xhtml+xml";
}

QString SessionAPIClient::refusalText(const QByteArray &body, const QString &fallback)
{
    // Stateless makes a sequence cut off at the end of the body count as an error instead of being
    // held for a next call. An empty body decodes without error, so it gives empty text, not the
    // fallback.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    return decoder.hasError() ? fallback : text;
}

QCoro::Task<HTTPResponse> SessionAPIClient::exchange(HTTPRequest request) const
{
    // Taken before the request leaves: the client may be gone when the answer comes.
    const HTTPSession transport = session;
    const std::function<void(const QString &)> refused = onAccessTokenRefused;
    std::optional<QString> bearer;
    // The token is read from the request, so the one reported is the one sent, even if accessToken
    // has since been replaced; 7 is the length of "Bearer ".
    if (const QByteArray authorization = request.request.rawHeader("Authorization"); authorization.startsWith("Bearer "))
        bearer = QString::fromUtf8(authorization.mid(7));
    HTTPResponse response = co_await transport.data(std::move(request));
    if (response.statusCode == 401 && bearer && !bearer->isEmpty() && refused)
        refused(*bearer);
    co_return response;
}

QCoro::Task<HTTPResponse> SessionAPIClient::send(HTTPRequest request) const
{
    HTTPResponse response = co_await exchange(std::move(request));
    // Static, so it touches no member of a client that may be gone by now.
    validate(response);
    co_return response;
}
