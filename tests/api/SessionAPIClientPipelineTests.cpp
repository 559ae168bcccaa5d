/*
 * Checks how the client builds requests and judges answers without sending anything: URLs and
 * requests are inspected in memory, and hand-made HTTPResponse values go straight into validate
 * and decodeResponse. clientFor makes clients that differ in base address and credentials, and
 * validationFailure turns a thrown refusal into a value the tests can compare. The update gate is
 * shared by the whole process and a failed validation can change it, so the test that reads it
 * depends on the order of its steps.
 */
#include "api/ClientUpdateGate.h"
#include "api/SessionAPIClient.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// An argument left out gives std::nullopt, which the client treats differently from an empty
// string, so both are handed on untouched.
SessionAPIClient clientFor(const char *base, std::optional<QString> userID = std::nullopt,
                           std::optional<QString> token = std::nullopt)
{
    return SessionAPIClient{QUrl(QString::fromLatin1(base)), std::move(userID), std::move(token), HTTPSession()};
}

TEST(SessionAPIClientPipeline, CommonHeadersFollowPresenceNotContent)
{
    const auto emptyToken = clientFor("https://example.test", QStringLiteral("u1"), QString(""));
    QNetworkRequest request;
    emptyToken.applyCommonHeaders(request);
    EXPECT_EQ(request.rawHeader("X-Client"), QByteArray("mac-direct"));
    EXPECT_TRUE(request.hasRawHeader("X-Client-Version"));
    EXPECT_TRUE(request.hasRawHeader("Authorization"));
    // The token is empty but present, so the scheme goes out with its trailing space and nothing
    // after it.
    EXPECT_EQ(request.rawHeader("Authorization"), QByteArray("Bearer "));
    EXPECT_EQ(request.rawHeader("x-user-id"), QByteArray("u1"));
    EXPECT_TRUE(emptyToken.hasCredentials());

    const auto anonymous = clientFor("https://example.test");
    QNetworkRequest bare;
    anonymous.applyCommonHeaders(bare);
    EXPECT_FALSE(bare.hasRawHeader("Authorization"));
    EXPECT_FALSE(bare.hasRawHeader("x-user-id"));
    EXPECT_FALSE(anonymous.hasCredentials());

    // An empty user ID separates the two rules: the header is set because the optional holds a
    // value, yet hasCredentials looks at the content and says no.
    const auto emptyUser = clientFor("https://example.test", QString(""), std::nullopt);
    QNetworkRequest withEmptyUser;
    emptyUser.applyCommonHeaders(withEmptyUser);
    EXPECT_TRUE(withEmptyUser.hasRawHeader("x-user-id"));
    EXPECT_FALSE(emptyUser.hasCredentials());

    EXPECT_TRUE(clientFor("https://example.test", std::nullopt, QStringLiteral("t")).hasCredentials());
}

TEST(SessionAPIClientPipeline, StandardRequestCarriesTheContentTypeOnlyWithABody)
{
    const auto client = clientFor("https://example.test/api", QStringLiteral("u1"), QStringLiteral("tok"));
    const HTTPRequest get = client.standardRequest("GET", client.endpointURL(u"v1/recordings"));
    EXPECT_FALSE(get.request.hasRawHeader("Content-Type"));
    EXPECT_EQ(get.request.transferTimeout(), 60'000);
    EXPECT_EQ(get.request.rawHeader("Authorization"), QByteArray("Bearer tok"));

    const HTTPRequest post = client.standardRequest("POST", client.endpointURL(u"v1/sessions"), QByteArray("{}"));
    EXPECT_EQ(post.request.rawHeader("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(post.method, QByteArray("POST"));
}

TEST(SessionAPIClientPipeline, IdentifiersBecomeSingleSegmentsUnderTheBasePath)
{
    struct Case
    {
        const char *base;
        QString identifier;
        const char *expected;
    };
    // The first two bases differ in a trailing slash and must give the same URL. In a/../b the
    // slashes turn into %2F, which keeps the dots inside one segment where they cannot climb out
    // of v1/sessions. A percent sign becomes %25, and é its two UTF-8 bytes, C3 A9.
    const Case cases[] = {
        {"http://127.0.0.1:5/api", QStringLiteral("s1"), "http://127.0.0.1:5/api/v1/sessions/s1"},
        {"http://127.0.0.1:5/api/", QStringLiteral("s1"), "http://127.0.0.1:5/api/v1/sessions/s1"},
        {"https://example.test", QStringLiteral("s1"), "https://example.test/v1/sessions/s1"},
        {"https://example.test", QStringLiteral("a/../b"), "https://example.test/v1/sessions/a%2F..%2Fb"},
        {"https://example.test", QStringLiteral("x?y#z %"), "https://example.test/v1/sessions/x%3Fy%23z%20%25"},
        {"https://example.test", QStringLiteral("é"), "https://example.test/v1/sessions/%C3%A9"},
    };
    for (const Case &c : cases) {
        const auto client = clientFor(c.base);
        EXPECT_EQ(client.endpointURL(u"v1/sessions", {c.identifier}).toString(QUrl::FullyEncoded),
                  QString::fromLatin1(c.expected))
            << c.base << ' ' << c.identifier.toStdString();
    }

    const auto client = clientFor("https://example.test/api");
    // Escaping cannot help these: an empty identifier names nothing, and dots are not reserved
    // characters, so . and .. would still be read as steps within the path. The client has to
    // throw instead.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        try {
            (void)client.endpointURL(u"v1/sessions", {bad});
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const APIClientError &error) {
            EXPECT_EQ(error.kind(), APIClientError::Kind::invalidResponse);
        }
    }
}

// Returns the error validate throws. If nothing is thrown the test is already marked failed, and
// invalidResponse is returned because some value must be; a caller that expects that very kind
// still fails.
APIClientError validationFailure(HTTPResponse response)
{
    try {
        SessionAPIClient::validate(response);
    } catch (const APIClientError &error) {
        return error;
    }
    ADD_FAILURE() << "validation passed";
    return APIClientError::invalidResponse();
}

TEST(SessionAPIClientPipeline, ValidationAcceptsOnly2xx)
{
    EXPECT_NO_THROW(SessionAPIClient::validate(HTTPResponse{204, {}, {}}));
    EXPECT_NO_THROW(SessionAPIClient::validate(HTTPResponse{299, {}, {}}));

    EXPECT_EQ(validationFailure(HTTPResponse{304, {}, {}}), APIClientError::httpStatus(304, QString()));
    EXPECT_EQ(validationFailure(HTTPResponse{101, {}, {}}), APIClientError::httpStatus(101, QString()));
    // The byte 0xFF cannot occur in UTF-8, so a fixed message replaces this body. An empty body is
    // valid text and leaves the message empty, as the next case shows.
    EXPECT_EQ(validationFailure(HTTPResponse{500, {}, QByteArray("\xff\xfe bad", 7)}),
              APIClientError::httpStatus(500, QStringLiteral("Request failed")));
    EXPECT_EQ(validationFailure(HTTPResponse{500, {}, {}}), APIClientError::httpStatus(500, QString()));
    EXPECT_EQ(validationFailure(HTTPResponse{400, {}, "caf\xc3\xa9"}), APIClientError::httpStatus(400, QStringLiteral("café")));
    EXPECT_EQ(validationFailure(HTTPResponse{std::nullopt, {}, "{}"}).kind(), APIClientError::Kind::invalidResponse);
}

// An error page served as HTML (a proxy's, or the server's own) never reaches the banner:
// the refusal keeps the page but shows the status alone.
TEST(SessionAPIClientPipeline, ARefusalServedAsAWebPageShowsTheStatusAlone)
{
    struct Case
    {
        const char *name;
        QByteArray contentType;
        bool webPage;
    };
    // The media type is matched without regard to letter case or to parameters after the
    // semicolon, as the second row shows.
    const Case cases[] = {
        {"html", "text/html", true},
        {"html with a character set", "Text/HTML; charset=utf-8", true},
        {"xhtml", "application/xhtml+xml", true},
        {"json", "application/json", false},
        {"plain text", "text/plain; charset=utf-8", false},
    };
    const QByteArray page = "<h1>502 Bad Gateway</h1><hr><center>nginx</center>";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const APIClientError error = validationFailure(HTTPResponse{502, {{"Content-Type", c.contentType}}, page});
        EXPECT_EQ(error, APIClientError::httpStatus(502, QString::fromUtf8(page), c.webPage));
        EXPECT_EQ(error.errorDescription(), c.webPage ? QStringLiteral("API request failed (502)")
                                                      : QStringLiteral("API request failed (502): ") + QString::fromUtf8(page));
    }
}

TEST(SessionAPIClientPipeline, EveryFailedStatusIsShownToTheSharedGate)
{
    SessionAPIClient::validate(HTTPResponse{204, {}, {}});
    (void)validationFailure(HTTPResponse{404, {}, R"({"error":"not_found"})"});
    (void)validationFailure(HTTPResponse{403, {}, R"({"code":"client_update_required","message":"m","updateUrl":"https://example.test"})"});
    // Events are run before the gate is read, so a change still waiting in the queue would show
    // up. The 403 has the same body as the 426 below, yet must leave the gate empty. This check
    // has to precede the 426, since nothing here resets the gate.
    QCoreApplication::processEvents();
    EXPECT_EQ(ClientUpdateGate::shared().required(), std::nullopt);

    (void)validationFailure(HTTPResponse{426, {}, R"({"code":"client_update_required","message":"m","updateUrl":"https://example.test"})"});
    QCoreApplication::processEvents();
    ASSERT_TRUE(ClientUpdateGate::shared().required().has_value());
    EXPECT_EQ(ClientUpdateGate::shared().required()->message, QStringLiteral("m"));
}

struct Stamp
{
    QString id;
    QDateTime at;
    static Stamp fromJson(const QJsonValue &value)
    {
        const QJsonObject object = Json::requireObject(value, "stamp");
        return {Json::string(object, QLatin1StringView("id")), Json::date(object, QLatin1StringView("at"), DateCoding::iso8601)};
    }
};

TEST(SessionAPIClientPipeline, DecodingFailuresAreInvalidResponses)
{
    const auto ok = SessionAPIClient::decodeResponse(Stamp::fromJson, HTTPResponse{200, {}, R"({"id":"a","at":"2025-03-01T09:30:00Z"})"});
    EXPECT_EQ(ok.id, QStringLiteral("a"));

    // In order: fractional seconds, which this date coding refuses, a missing date, an array in
    // place of the object, no bytes at all, and JSON that breaks off. All end in the same kind of
    // error.
    for (const char *body : {R"({"id":"a","at":"2025-03-01T09:30:00.123Z"})", R"({"id":"a"})", "[]", "", "{"}) {
        try {
            (void)SessionAPIClient::decodeResponse(Stamp::fromJson, HTTPResponse{200, {}, body});
            ADD_FAILURE() << "decoded " << body;
        } catch (const APIClientError &error) {
            EXPECT_EQ(error.kind(), APIClientError::Kind::invalidResponse) << body;
        }
    }
    // Validation comes first: a refusal is not a decoding failure.
    try {
        (void)SessionAPIClient::decodeResponse(Stamp::fromJson, HTTPResponse{409, {}, "{}"});
        ADD_FAILURE();
    } catch (const APIClientError &error) {
        // The body {} lacks both fields of Stamp, so decoding it first would have ended in
        // invalidResponse and not in 409.
        EXPECT_EQ(error.statusCode(), 409);
    }
}

} // namespace
