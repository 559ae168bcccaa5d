// The cloud audio upload against the stand-in: registration, the storage PUT and
// finalisation.
#include "StandInClientFixture.h"

#include "api/ClientUpdateGate.h"
#include "standin/StandInState.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace {

class CloudAudioEndpoints : public StandInClientTest
{
protected:
    CloudAudioEndpoints()
    {
        // A few megabytes of varied bytes, so that a dropped or reordered chunk shows.
        QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 3);
        fileBytes = bytes;
        QFile file(directory.filePath(QStringLiteral("rec_01.m4a")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        fileURL = QUrl::fromLocalFile(file.fileName());
    }

    QCoro::Task<void> upload(const SessionAPIClient &c, QString operation = QStringLiteral("op-1"))
    {
        return c.uploadRecordingAudio(QStringLiteral("rec 01"), fileURL, QStringLiteral("audio/mp4"), operation);
    }

    QList<RecordedRequest> requestsTo(QByteArrayView method, QByteArrayView pathPrefix) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : backend.requests()) {
            if (request.method == method && request.path().startsWith(pathPrefix))
                out.append(request);
        }
        return out;
    }

    // A registration answer the test writes itself, sent for the next registration.
    void queueRegistration(const QByteArray &body, int status = 201)
    {
        backend.queueAnswer("POST", apiPath("v1/recordings/rec%2001/audio-objects"), StandInAnswer::json(status, body));
    }

    [[nodiscard]] QString storageURL(const QString &token) const
    {
        return backend.origin().toString() + QStringLiteral("/storage/uploads/") + token;
    }

    QTemporaryDir directory;
    QByteArray fileBytes;
    QUrl fileURL;
};

TEST_F(CloudAudioEndpoints, RegistersStreamsTheFileWithTheReturnedHeadersOnlyThenFinalises)
{
    runCoro(upload(client()));

    const QList<RecordedRequest> requests = backend.requests();
    ASSERT_EQ(requests.size(), 3);

    const RecordedRequest &registration = requests[0];
    EXPECT_EQ(registration.method, "POST");
    EXPECT_EQ(registration.path(), apiPath("v1/recordings/rec%2001/audio-objects"));
    EXPECT_EQ(registration.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(registration.header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(jsonObject(registration.body), (QJsonObject{{QStringLiteral("objectKey"), QStringLiteral("rec_01.m4a")},
                                                          {QStringLiteral("contentType"), QStringLiteral("audio/mp4")},
                                                          {QStringLiteral("operationId"), QStringLiteral("op-1")}}));

    QString objectId;
    backend.onServerThread(
        [&objectId](StandInServer &, StandInState &state) { objectId = state.audio.objects.keys().value(0); });
    const RecordedRequest &put = requests[1];
    EXPECT_EQ(put.method, "PUT");
    EXPECT_TRUE(put.path().startsWith("/storage/uploads/"));
    EXPECT_EQ(put.header("Content-Type"), QByteArray("audio/mp4"));
    EXPECT_EQ(put.header("x-standin-object"), objectId.toUtf8());
    for (const char *ours : {"Authorization", "X-Client", "X-Client-Version", "x-user-id"})
        EXPECT_FALSE(put.header(ours).has_value()) << ours;
    ASSERT_TRUE(put.streamedBody.has_value());
    EXPECT_EQ(put.streamedBody->length, fileBytes.size());
    EXPECT_EQ(put.streamedBody->sha256, QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256));

    const RecordedRequest &finalize = requests[2];
    EXPECT_EQ(finalize.method, "POST");
    EXPECT_EQ(finalize.path(), apiPath("v1/audio-objects/" + objectId.toUtf8() + "/finalize"));
    EXPECT_FALSE(finalize.header("Content-Type").has_value());
    EXPECT_TRUE(finalize.body.isEmpty());
    EXPECT_EQ(finalize.header("x-user-id"), QByteArray("user-1"));

    // Stored and finalised: the export hands the same bytes back.
    const DownloadedAudio exported = download(client(), QStringLiteral("rec 01"));
    EXPECT_EQ(exported.contentType, QStringLiteral("audio/mp4"));
    EXPECT_TRUE(exported.bytes == fileBytes);
}

TEST_F(CloudAudioEndpoints, NoUploadAddressMeansNotConfiguredAndNothingIsSentToStorage)
{
    backend.onServerThread([](StandInServer &, StandInState &state) { state.audio.storageConfigured = false; });
    EXPECT_EQ(failureOf(upload(client())),
              APIClientError::httpStatus(503, QStringLiteral("Cloud audio upload is not configured")));

    queueRegistration(R"({"id":"obj-1","uploadUrl":null,"uploadHeaders":null})");
    EXPECT_EQ(failureOf(upload(client())).statusCode(), 503);

    EXPECT_EQ(backend.requests().size(), 2);
    EXPECT_TRUE(requestsTo("PUT", "").isEmpty());
    EXPECT_TRUE(requestsTo("POST", "/api/v1/audio-objects").isEmpty());
}

TEST_F(CloudAudioEndpoints, AnUploadAddressOutsideThePolicyIsRefusedWithoutAPut)
{
    const char *addresses[] = {
        "http://storage.example.com/bucket/rec_01.m4a", // plain http to another machine
        "ftp://127.0.0.1/rec_01.m4a",
        "file:///tmp/rec_01.m4a",
        "http://user:secret@127.0.0.1/rec_01.m4a",
    };
    for (const char *address : addresses) {
        queueRegistration(QByteArray(R"({"id":"obj-1","uploadUrl":")") + address + R"("})");
        const APIClientError error = failureOf(upload(client()));
        EXPECT_EQ(error, APIClientError::httpStatus(503, QStringLiteral("Cloud audio upload address is not allowed")))
            << address;
        // The signed address never reaches the text the user might see.
        EXPECT_FALSE(error.errorDescription().contains(QStringLiteral("rec_01"))) << address;
    }
    EXPECT_TRUE(requestsTo("PUT", "").isEmpty());
    EXPECT_TRUE(requestsTo("POST", "/api/v1/audio-objects").isEmpty());
}

TEST_F(CloudAudioEndpoints, HeadersThatWouldSplitTheRequestAreRefused)
{
    const QByteArray url = storageURL(QStringLiteral("abc")).toUtf8();
    const QByteArray headerSets[] = {
        R"({"x-meta":"a\r\nAuthorization: Bearer stolen"})",
        R"({"bad name":"v"})",
        R"({"x-meta":"nul\u0000"})",
    };
    for (const QByteArray &headers : headerSets) {
        queueRegistration(R"({"id":"obj-1","uploadUrl":")" + url + R"(","uploadHeaders":)" + headers + '}');
        EXPECT_EQ(failureOf(upload(client())),
                  APIClientError::httpStatus(503, QStringLiteral("Cloud audio upload headers are not allowed")))
            << headers.constData();
    }
    EXPECT_TRUE(requestsTo("PUT", "").isEmpty());
}

TEST_F(CloudAudioEndpoints, TheStoragesContentTypeWinsOverTheCallers)
{
    const QByteArray url = storageURL(QStringLiteral("abc")).toUtf8();
    queueRegistration(R"({"id":"obj-1","uploadUrl":")" + url
                      + R"(","uploadHeaders":{"content-type":"audio/x-custom","x-amz-acl":"private"}})");
    backend.queueAnswer("PUT", "/storage/uploads/abc", StandInAnswer::empty(200));
    backend.queueAnswer("POST", apiPath("v1/audio-objects/obj-1/finalize"), StandInAnswer::json(200, "{}"));

    runCoro(upload(client()));

    const QList<RecordedRequest> puts = requestsTo("PUT", "/storage/uploads/abc");
    ASSERT_EQ(puts.size(), 1);
    int contentTypes = 0;
    for (const auto &[name, value] : puts.first().headers) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
            ++contentTypes;
            EXPECT_EQ(value, "audio/x-custom");
        }
    }
    EXPECT_EQ(contentTypes, 1);
    EXPECT_EQ(puts.first().header("x-amz-acl"), QByteArray("private"));
}

TEST_F(CloudAudioEndpoints, StorageRefusalsAndRedirectsFailWithTheFixedText)
{
    const QByteArray url = storageURL(QStringLiteral("abc")).toUtf8();
    StandInAnswer xml = StandInAnswer::empty(403);
    xml.body = "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>";
    StandInAnswer moved = StandInAnswer::redirect(307, QUrl(storageURL(QStringLiteral("def"))));
    const std::pair<StandInAnswer, int> cases[] = {{xml, 403}, {moved, 307}};
    for (const auto &[answer, status] : cases) {
        queueRegistration(R"({"id":"obj-1","uploadUrl":")" + url + R"("})");
        backend.queueAnswer("PUT", "/storage/uploads/abc", answer);
        EXPECT_EQ(failureOf(upload(client())),
                  APIClientError::httpStatus(status, QStringLiteral("Cloud audio upload failed")));
    }
    // The redirect was not followed, and nothing was finalised.
    EXPECT_TRUE(requestsTo("PUT", "/storage/uploads/def").isEmpty());
    EXPECT_TRUE(requestsTo("POST", "/api/v1/audio-objects").isEmpty());
}

TEST_F(CloudAudioEndpoints, RegistrationFailures)
{
    const QByteArray demand =
        R"({"code":"client_update_required","message":"Update to upload.","updateUrl":"https://example.test/get"})";
    queueRegistration(demand, 426);
    EXPECT_EQ(failureOf(upload(client())), APIClientError::httpStatus(426, QString::fromUtf8(demand)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(ClientUpdateGate::shared().required().has_value());

    StandInAnswer garbled = StandInAnswer::empty(500);
    garbled.body = QByteArray("\xff\xfe refused", 10);
    backend.queueAnswer("POST", apiPath("v1/recordings/rec%2001/audio-objects"), garbled);
    EXPECT_EQ(failureOf(upload(client())),
              APIClientError::httpStatus(500, QStringLiteral("Upload registration failed")));

    // A 2xx answer that is not an audio object fails with the decoder's own error.
    for (const QByteArray &body : {QByteArray("not json"), QByteArray(R"({"uploadUrl":"https://s.example/x"})"),
                                   QByteArray(R"({"id":"o","uploadUrl":""})"),
                                   QByteArray(R"({"id":"o","uploadHeaders":{"x":1}})")}) {
        queueRegistration(body, 200);
        EXPECT_THROW(runCoro(upload(client())), DecodingError) << body.constData();
    }
    EXPECT_TRUE(requestsTo("PUT", "").isEmpty());
}

TEST_F(CloudAudioEndpoints, FinalisationRefusalsAndUnreadableFiles)
{
    const QByteArray url = storageURL(QStringLiteral("abc")).toUtf8();
    queueRegistration(R"({"id":"obj-9","uploadUrl":")" + url + R"("})");
    backend.queueAnswer("PUT", "/storage/uploads/abc", StandInAnswer::empty(200));
    backend.queueAnswer("POST", apiPath("v1/audio-objects/obj-9/finalize"),
                        StandInAnswer::json(409, R"({"error":"upload_incomplete"})"));
    EXPECT_EQ(failureOf(upload(client())),
              APIClientError::httpStatus(409, QStringLiteral(R"({"error":"upload_incomplete"})")));

    // A file that cannot be read is the transport's failure, after the registration.
    backend.clearRequests();
    fileURL = QUrl::fromLocalFile(directory.filePath(QStringLiteral("missing.m4a")));
    EXPECT_THROW(runCoro(upload(client())), TransportError);
    EXPECT_EQ(backend.requests().size(), 1);

    // Only a file on this computer can be uploaded.
    backend.clearRequests();
    fileURL = QUrl(QStringLiteral("https://example.test/rec_01.m4a"));
    EXPECT_EQ(failureOf(upload(client())).kind(), APIClientError::Kind::invalidResponse);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(CloudAudioEndpoints, ARetryRegistersWithTheSameOperationAndReplacesTheUpload)
{
    runCoro(upload(guestClient(), QStringLiteral("op-7")));
    runCoro(upload(guestClient(), QStringLiteral("op-7")));

    const QList<RecordedRequest> registrations = requestsTo("POST", "/api/v1/recordings/");
    ASSERT_EQ(registrations.size(), 2);
    EXPECT_EQ(jsonObject(registrations[0].body), jsonObject(registrations[1].body));
    int objects = 0;
    backend.onServerThread(
        [&objects](StandInServer &, StandInState &state) { objects = int(state.audio.objects.size()); });
    EXPECT_EQ(objects, 1);

    // Without a token or guest owner the back end refuses the registration.
    EXPECT_EQ(failureOf(upload(client(std::nullopt, QStringLiteral("user-1")))).statusCode(), 401);
}

} // namespace
