/*
 * Checks how a session configuration turns into a websocket upgrade: the URL built from the REST
 * endpoint, the offered subprotocols, the request headers, and the rule for when connecting is
 * refused. The tests are tables or short sequences over one helper that fills in a valid
 * configuration, so each case states only what it varies. No socket is opened. The only shared
 * state is the process-wide application version, which the request test sets and clears again.
 */
#include "realtime/RealtimeSessionConfiguration.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Leaves the access token unset, so a test that needs one assigns it afterwards. The default
// identifier and ticket are valid, which means an unexpected result comes from the endpoint under
// test.
RealtimeSessionConfiguration configuration(QString endpoint, QString sessionId = QStringLiteral("session-1"),
                                           QString ticket = QStringLiteral("t-1"))
{
    return RealtimeSessionConfiguration{std::move(sessionId), std::move(ticket), QUrl(endpoint),
                                        {LanguageCode::french}, std::nullopt, std::nullopt};
}

TEST(RealtimeSessionConfiguration, SocketURLFollowsTheEndpoint)
{
    struct Case
    {
        const char *endpoint;
        const char *sessionId;
        const char *ticket;
        const char *expected;
    };
    // Only https maps to wss; the ftp row shows that other schemes fall to ws instead of failing
    // here, and connectionProblem() is what refuses them. A trailing slash on the base path must
    // not produce a double slash, and an upper-case scheme counts as the same scheme.
    const Case cases[] = {
        {"https://api.example.com/base", "s1", "t1", "wss://api.example.com/base/v1/realtime/sessions/s1?ticket=t1"},
        {"https://api.example.com/base/", "s1", "t1", "wss://api.example.com/base/v1/realtime/sessions/s1?ticket=t1"},
        {"HTTPS://api.example.com", "s1", "t1", "wss://api.example.com/v1/realtime/sessions/s1?ticket=t1"},
        {"http://127.0.0.1:8080/api", "s1", "t1", "ws://127.0.0.1:8080/api/v1/realtime/sessions/s1?ticket=t1"},
        {"ftp://example.com", "s1", "t1", "ws://example.com/v1/realtime/sessions/s1?ticket=t1"},
        // The endpoint's own query items stay first.
        {"https://api.example.com/x?region=eu", "s1", "t1",
         "wss://api.example.com/x/v1/realtime/sessions/s1?region=eu&ticket=t1"},
        // An identifier is one segment, and a ticket one query value, whatever they hold.
        {"https://api.example.com", "a/b?c", "p+q&r=s/t",
         "wss://api.example.com/v1/realtime/sessions/a%2Fb%3Fc?ticket=p%2Bq%26r%3Ds%2Ft"},
    };
    for (const Case &c : cases) {
        const QUrl url = configuration(QString::fromUtf8(c.endpoint), QString::fromUtf8(c.sessionId),
                                       QString::fromUtf8(c.ticket))
                             .socketURL();
        // The fully encoded form is compared because a decoded rendering could hide whether a
        // reserved character inside the ticket was escaped.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.expected)) << c.endpoint;
    }

    const QUrl url = configuration(QStringLiteral("https://api.example.com/base"), QStringLiteral("s9")).socketURL();
    EXPECT_EQ(url.scheme(), u"wss");
    EXPECT_EQ(url.host(), u"api.example.com");
    EXPECT_EQ(url.path(), u"/base/v1/realtime/sessions/s9");
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(QUrlQuery(url).queryItems(),
              (QList<QPair<QString, QString>>{{QStringLiteral("ticket"), QStringLiteral("t-1")}}));
}

TEST(RealtimeSessionConfiguration, SubprotocolsCarryTheTokenAsUnpaddedBase64Url)
{
    RealtimeSessionConfiguration c = configuration(QStringLiteral("https://api.example.com"));
    EXPECT_EQ(c.subprotocols(), QStringList{QStringLiteral("voxtide.v1")});
    // A null string still leaves the optional engaged, so an empty token has to be treated like an
    // absent one and add no auth entry.
    c.accessToken = QString();
    EXPECT_EQ(c.subprotocols(), QStringList{QStringLiteral("voxtide.v1")});
    // Standard base64 of this token is "Pz8+Pz8/YQ==".
    c.accessToken = QStringLiteral("?\?>?\?\?a");
    EXPECT_EQ(c.subprotocols(), (QStringList{QStringLiteral("voxtide.v1"), QStringLiteral("voxtide.auth.Pz8-Pz8_YQ")}));
}

TEST(RealtimeSessionConfiguration, RequestCarriesSubprotocolsIdentityAndUserButNoAuthorization)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5.0"));
    RealtimeSessionConfiguration c = configuration(QStringLiteral("https://api.example.com"));
    c.accessToken = QStringLiteral("secret-token");
    c.developmentUserID = QStringLiteral("dev-7");
    const QUrl url = c.socketURL();
    // The caller passes the URL and subprotocols in, so the request must carry exactly these. The
    // distribution selects the X-Client value: direct gives "mac-direct", appStore gives
    // "mac-store".
    const QNetworkRequest request = c.makeRequest(url, c.subprotocols(), AppDistribution::direct);
    EXPECT_EQ(request.url(), url);
    EXPECT_EQ(request.transferTimeout(), 60000);
    EXPECT_EQ(request.rawHeader("Sec-WebSocket-Protocol"), "voxtide.v1, voxtide.auth.c2VjcmV0LXRva2Vu");
    EXPECT_EQ(request.rawHeader("X-Client"), "mac-direct");
    EXPECT_EQ(request.rawHeader("X-Client-Version"), "2.5.0");
    EXPECT_EQ(request.rawHeader("x-user-id"), "dev-7");
    EXPECT_FALSE(request.hasRawHeader("Authorization"));
    // Looks through every header for the raw token. The subprotocol header passes because it holds
    // only the encoded form.
    for (const QByteArray &name : request.rawHeaderList())
        EXPECT_FALSE(request.rawHeader(name).contains("secret-token")) << name.constData();

    // An engaged but empty user ID must leave the header out, not send it blank.
    c.developmentUserID = QString();
    EXPECT_FALSE(c.makeRequest(url, c.subprotocols(), AppDistribution::appStore).hasRawHeader("x-user-id"));
    EXPECT_EQ(c.makeRequest(url, c.subprotocols(), AppDistribution::appStore).rawHeader("X-Client"), "mac-store");
    QCoreApplication::setApplicationVersion(QString());
}

TEST(RealtimeSessionConfiguration, PlainWebSocketsAreRefusedUnlessOnLoopback)
{
    struct Case
    {
        const char *endpoint;
        const char *sessionId;
        bool allowed;
    };
    const Case cases[] = {
        {"https://api.example.com", "s1", true},
        {"http://127.0.0.1:9000/api", "s1", true},
        {"http://localhost:9000", "s1", true},
        {"http://[::1]:9000", "s1", true},
        {"http://api.example.com", "s1", false},
        {"http://10.0.0.5:8080", "s1", false},
        {"ftp://api.example.com", "s1", false},
        {"api.example.com", "s1", false},
        {"http://user:pw@127.0.0.1", "s1", false},
        {"https://api.example.com", "", false},
        {"https://api.example.com", "..", false},
        {"https://api.example.com", ".", false},
    };
    for (const Case &c : cases) {
        const auto problem =
            configuration(QString::fromUtf8(c.endpoint), QString::fromUtf8(c.sessionId)).connectionProblem();
        EXPECT_EQ(!problem.has_value(), c.allowed) << c.endpoint << " " << c.sessionId;
    }
    EXPECT_EQ(configuration(QStringLiteral("http://api.example.com")).connectionProblem(),
              QStringLiteral("Live translation needs a secure (https) connection to the translation service."));
}

} // namespace
