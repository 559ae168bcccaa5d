/*
 * Prepares the opening of a realtime socket: its URL, the subprotocols to offer and the handshake
 * request. The session id travels in the path, the ticket in the query and the access token inside
 * a subprotocol name. connectionProblem() builds the same URL and returns a text for the user when
 * the id or the transport is unacceptable, otherwise nullopt.
 */
#include "realtime/RealtimeSessionConfiguration.h"

#include "api/ClientIdentity.h"
#include "api/HTTPSession.h"
#include "api/URLPaths.h"
#include "model/URLPolicy.h"

namespace {

bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

} // namespace

QUrl RealtimeSessionConfiguration::socketURL() const
{
    // Encoding keeps the id within one path segment: "a/b" is appended as "a%2Fb".
    QUrl url = appendingPath(
        endpoint, QStringLiteral("v1/realtime/sessions/") + QString::fromLatin1(QUrl::toPercentEncoding(sessionId)));
    if (!url.isValid())
        url = endpoint;

    QUrl withScheme = url;
    // Only https turns into wss; any other scheme becomes ws, which connectionProblem() then
    // examines.
    withScheme.setScheme(url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? QStringLiteral("wss")
                                                                                   : QStringLiteral("ws"));
    if (withScheme.isValid())
        url = withScheme;

    // Encoded by hand: QUrlQuery leaves "+" alone, which a server may read as a space.
    QUrl withTicket = url;
    const QString existing = url.query(QUrl::FullyEncoded);
    const QString ticketItem = QStringLiteral("ticket=") + QString::fromLatin1(QUrl::toPercentEncoding(ticket));
    // A query already present is kept: "a=1" with the ticket "x+y" gives "a=1&ticket=x%2By".
    withTicket.setQuery(existing.isEmpty() ? ticketItem : existing + u'&' + ticketItem, QUrl::StrictMode);
    if (withTicket.isValid())
        url = withTicket;
    return url;
}

QStringList RealtimeSessionConfiguration::subprotocols() const
{
    QStringList protocols{QStringLiteral("voxtide.v1")};
    if (hasText(accessToken)) {
        // Subprotocol names must be HTTP tokens, which allow neither "/" nor "="; the URL alphabet
        // without padding avoids both.
        const QByteArray encoded =
            accessToken->toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        protocols.append(QStringLiteral("voxtide.auth.") + QString::fromLatin1(encoded));
    }
    return protocols;
}

QNetworkRequest RealtimeSessionConfiguration::makeRequest(const QUrl &url, const QStringList &subprotocols,
                                                          AppDistribution distribution) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(HTTPSession::defaultTimeoutMs);
    request.setRawHeader("Sec-WebSocket-Protocol", subprotocols.join(QStringLiteral(", ")).toUtf8());
    ClientIdentity::apply(request, distribution);
    if (hasText(developmentUserID))
        request.setRawHeader("x-user-id", developmentUserID->toUtf8());
    return request;
}

std::optional<QString> RealtimeSessionConfiguration::connectionProblem() const
{
    // Percent-encoding leaves dots alone, so "." and ".." would act as relative path segments
    // instead of naming a session.
    if (sessionId.isEmpty() || sessionId == u"." || sessionId == u"..")
        return QStringLiteral("The translation service returned an invalid session.");
    const QUrl url = socketURL();
    if (url.scheme() == u"ws") {
        // The same rule as for any address we send data to: plain text only on loopback.
        QUrl asHttp = url;
        asHttp.setScheme(QStringLiteral("http"));
        if (!URLPolicy::isAllowedRemoteURL(asHttp))
            return QStringLiteral("Live translation needs a secure (https) connection to the translation service.");
    }
    return std::nullopt;
}
