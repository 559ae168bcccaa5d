#pragma once

#include "api/HTTPSession.h"
#include "model/APIClientError.h"
#include "model/JsonCoding.h"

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

    // DELETE v1/sessions/{id}.
    [[nodiscard]] QCoro::Task<void> endSession(QString id) const;
};
