#pragma once

#include "model/AppDistribution.h"
#include "model/LanguageCode.h"

#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// What the realtime socket of one live session needs: the server session made through the
// REST API, its one-time ticket, and who is asking.
struct RealtimeSessionConfiguration
{
    QString sessionId;
    QString ticket;
    QUrl endpoint; // the back end's base URL, the same as the REST API's
    QList<LanguageCode> targetLanguages; // accepted by the service; the first is selected first
    std::optional<QString> accessToken;
    std::optional<QString> developmentUserID;

    // endpoint + "/v1/realtime/sessions/<id>" (the id as one percent-encoded segment), the
    // scheme "wss" for an "https" endpoint and "ws" for anything else, and the query item
    // "ticket" after the endpoint's own query items.
    [[nodiscard]] QUrl socketURL() const;

    // "voxtide.v1", then "voxtide.auth.<token as unpadded base64url>" when there is a
    // non-empty token. The token travels only here, never in an Authorization header.
    [[nodiscard]] QStringList subprotocols() const;

    // The upgrade request: 60 s timeout, "Sec-WebSocket-Protocol" (the subprotocols joined
    // by ", "), the client identity headers and "x-user-id" when there is a non-empty one.
    [[nodiscard]] QNetworkRequest makeRequest(const QUrl &url, const QStringList &subprotocols,
                                              AppDistribution distribution = Distribution::current()) const;

    // Why a socket must not be opened for this session, as a user-facing text; nothing when
    // it may. A plain "ws" URL is refused unless it stays on this computer: the access token
    // and the ticket would otherwise cross the network in the clear. A session identifier
    // that is empty or a dot segment would address another path and is refused too.
    [[nodiscard]] std::optional<QString> connectionProblem() const;

    friend bool operator==(const RealtimeSessionConfiguration &, const RealtimeSessionConfiguration &) = default;
};
