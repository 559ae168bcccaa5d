// The stand-in's cloud audio: what its storage and objects refuse, on the raw wire.
#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Each test gets its own backend with one known account, user-1, whose token goes out on requests
// unless the test says otherwise.
class AudioRoutes : public ::testing::Test
{
protected:
    AudioRoutes() { backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1")); }

    // A header list passed here replaces the default one entirely and is not merged with it. A
    // caller that needs another header as well as the token must repeat the Authorization pair,
    // and an explicit {} sends the request with no account at all.
    HttpOutcome send(QByteArray method, const QUrl &url, QByteArray body = {},
                     QList<std::pair<QByteArray, QByteArray>> headers = {{"Authorization", "Bearer tok-1"}})
    {
        QNetworkRequest request = requestFor(url);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        return runCoro(exchange(manager.get(), request, std::move(method), std::move(body)));
    }

    QUrl api(const QString &path) const { return QUrl(backend.apiBaseURL().toString() + path); }

    // Registers an object for "rec-1" and returns the answer.
    QJsonObject registerObject(const QByteArray &operation = "op-1")
    {
        // The operation id is spliced into the JSON text without escaping, so it must not contain
        // quotes or backslashes.
        const HttpOutcome outcome = send("POST", api(QStringLiteral("/v1/recordings/rec-1/audio-objects")),
                                         R"({"objectKey":"rec-1.m4a","contentType":"audio/mp4","operationId":")"
                                             + operation + R"("})",
                                         {{"Authorization", "Bearer tok-1"}, {"Content-Type", "application/json"}});
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void. After a refusal the caller goes on with whatever object the body held, possibly an
        // empty one.
        EXPECT_EQ(outcome.status, 201);
        return QJsonDocument::fromJson(outcome.body).object();
    }

    HttpOutcome upload(const QJsonObject &object, QByteArray body,
                       QList<std::pair<QByteArray, QByteArray>> headers = {})
    {
        // With no headers given, the upload repeats the uploadHeaders from the registration
        // answer, which is the set storage accepts. An empty list therefore cannot be used here to
        // send none; a test that wants a wrong set must name at least one header.
        if (headers.isEmpty()) {
            const QJsonObject returned = object.value(QStringLiteral("uploadHeaders")).toObject();
            for (auto it = returned.begin(); it != returned.end(); ++it)
                headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        }
        return send("PUT", QUrl(object.value(QStringLiteral("uploadUrl")).toString()), std::move(body), headers);
    }

    HttpOutcome finalize(const QJsonObject &object)
    {
        return send(
            "POST",
            api(QStringLiteral("/v1/audio-objects/%1/finalize").arg(object.value(QStringLiteral("id")).toString())));
    }

    StandInBackend backend;
    // Declared after the backend, so it is destroyed first and the client side is gone before the
    // server it talks to.
    std::unique_ptr<QNetworkAccessManager> manager = loopbackManager();
};

TEST_F(AudioRoutes, StorageTakesOnlyItsSignedAddressAndHeaders)
{
    const QJsonObject object = registerObject();
    const QUrl uploadURL(object.value(QStringLiteral("uploadUrl")).toString());
    EXPECT_TRUE(uploadURL.path().startsWith(QStringLiteral("/storage/uploads/")));

    struct Case
    {
        const char *name;
        QList<std::pair<QByteArray, QByteArray>> headers;
        int status;
        QByteArray code;
    };
    const QByteArray id = object.value(QStringLiteral("id")).toString().toUtf8();
    // The accepted set is audio/mp4 plus the object's id. The first case leaves out the id and the
    // second changes the type, and both break the signature with 403. The third has both right and
    // adds a bearer token, so its 400 can only come from that extra header.
    const Case cases[] = {
        {"without the object header", {{"Content-Type", "audio/mp4"}}, 403, "SignatureDoesNotMatch"},
        {"another content type",
         {{"Content-Type", "audio/webm"}, {"x-standin-object", id}},
         403,
         "SignatureDoesNotMatch"},
        {"a bearer token",
         {{"Content-Type", "audio/mp4"}, {"x-standin-object", id}, {"Authorization", "Bearer tok-1"}},
         400,
         "InvalidArgument"},
    };
    for (const Case &c : cases) {
        const HttpOutcome refused = upload(object, "bytes", c.headers);
        EXPECT_EQ(refused.status, c.status) << c.name;
        EXPECT_TRUE(refused.body.contains("<Code>" + c.code + "</Code>")) << c.name;
    }
    // The headers are the right ones and the path keeps its prefix, so only the unknown last part
    // of the address can cause the refusal.
    QUrl forged = uploadURL;
    forged.setPath(QStringLiteral("/storage/uploads/0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(send("PUT", forged, "bytes", {{"Content-Type", "audio/mp4"}, {"x-standin-object", id}}).status, 403);

    // Nothing arrived, so nothing can be finalised.
    const HttpOutcome early = finalize(object);
    EXPECT_EQ(early.status, 409);
    EXPECT_EQ(early.body, R"({"error":"upload_incomplete"})");

    // The same object still takes a correct upload, so the refused attempts did not use up or
    // spoil its registration.
    EXPECT_EQ(upload(object, "bytes").status, 200);
    EXPECT_EQ(finalize(object).status, 200);
}

TEST_F(AudioRoutes, ObjectsBelongToTheirAccount)
{
    const QJsonObject object = registerObject();
    // The bytes are in place before the other account asks. A missing upload would answer 409, as
    // in the test above, so the 404 below is about ownership.
    ASSERT_EQ(upload(object, "bytes").status, 200);

    backend.acceptToken(QStringLiteral("user-2"), QStringLiteral("tok-2"));
    const QString path =
        QStringLiteral("/v1/audio-objects/%1/finalize").arg(object.value(QStringLiteral("id")).toString());
    EXPECT_EQ(send("POST", api(path), {}, {{"Authorization", "Bearer tok-2"}}).status, 404);
    // "x-user-id" naming the account, without its token, is nobody.
    EXPECT_EQ(send("POST", api(path), {}, {{"x-user-id", "user-1"}}).status, 401);
    EXPECT_EQ(send("GET", api(QStringLiteral("/v1/recordings/rec-1/export?format=audio")), {},
                   {{"Authorization", "Bearer tok-2"}})
                  .status,
              404);
}

TEST_F(AudioRoutes, ExportAsksForAudioAndKeepsOnlySmallUploads)
{
    EXPECT_EQ(send("GET", api(QStringLiteral("/v1/recordings/rec-1/export?format=audio"))).status, 404);

    const QJsonObject object = registerObject();
    // One byte over what the backend keeps. Upload and finalise both still succeed, and only the
    // export shows that the content was not kept.
    ASSERT_EQ(upload(object, QByteArray(AudioState::keptUploadBytes + 1, 'a')).status, 200);
    ASSERT_EQ(finalize(object).status, 200);

    const HttpOutcome tooLarge = send("GET", api(QStringLiteral("/v1/recordings/rec-1/export?format=audio")));
    EXPECT_EQ(tooLarge.status, 503);
    EXPECT_EQ(tooLarge.body, R"({"error":"export_unavailable"})");
    EXPECT_EQ(send("GET", api(QStringLiteral("/v1/recordings/rec-1/export?format=text"))).status, 400);

    // The retry of the same operation replaces the upload; the redirect names the file.
    const QJsonObject retried = registerObject("op-1");
    // The same operation id gives back the same object and not a second one, so the small upload
    // below takes the place of the large one.
    EXPECT_EQ(retried.value(QStringLiteral("id")), object.value(QStringLiteral("id")));
    ASSERT_EQ(upload(retried, "small").status, 200);
    ASSERT_EQ(finalize(retried).status, 200);
    const HttpOutcome redirect = send("GET", api(QStringLiteral("/v1/recordings/rec-1/export?format=audio")));
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.header("Content-Disposition"), QByteArray(R"(attachment; filename="rec-1.m4a")"));
    // Location is joined to the server's origin, not to the API base. The empty header list means
    // the stored file is fetched without a token.
    const HttpOutcome stored =
        send("GET", QUrl(backend.origin().toString() + QString::fromUtf8(*redirect.header("Location"))), {}, {});
    EXPECT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body, "small");
    EXPECT_EQ(stored.header("Content-Type"), QByteArray("audio/mp4"));
}

} // namespace
