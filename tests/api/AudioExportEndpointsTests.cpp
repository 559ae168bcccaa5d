// The audio export: the download (redirects followed) and the head-only probe
// (redirects refused), against the stand-in.
#include "StandInClientFixture.h"

#include "api/ClientUpdateGate.h"
#include "standin/StandInState.h"

#include <QCoreApplication>

namespace {

const QByteArray exportPath = "/api/v1/recordings/rec-1/export";

class AudioExportEndpoints : public StandInClientTest
{
protected:
    void seed(StandInBackend &server, const QByteArray &data, const QString &contentType, const QString &key,
              const QString &owner = QStringLiteral("user-1"))
    {
        server.onServerThread([&](StandInServer &, StandInState &state) {
            state.audio.seedAudio(owner, QStringLiteral("rec-1"), data, contentType, key);
        });
    }

    std::optional<QString> probe() { return runCoro(client().probeRecordingAudioExtension(QStringLiteral("rec-1"))); }
};

TEST_F(AudioExportEndpoints, DownloadFollowsTheRedirectToStorage)
{
    seed(backend, "webm bytes", QStringLiteral("audio/webm"), QStringLiteral("rec-1.webm"));

    const DownloadedAudio downloaded = download(client(), QStringLiteral("rec-1"));

    EXPECT_EQ(downloaded, (DownloadedAudio{"webm bytes", QStringLiteral("audio/webm")}));
    const QList<RecordedRequest> requests = backend.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, exportPath + "?format=audio");
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_TRUE(requests[1].path().startsWith("/storage/exports/"));

    // Someone else's recording is not there for this account.
    auto untouched = std::make_shared<QByteArray>();
    EXPECT_EQ(failureOf(guestClient().downloadRecordingAudio(QStringLiteral("rec-1"), collectingSink(untouched)))
                  .statusCode(),
              404);
    EXPECT_TRUE(untouched->isEmpty()) << "a refusal's body reached the sink";
}

TEST_F(AudioExportEndpoints, CredentialsDoNotFollowARedirectToAnotherOrigin)
{
    StandInBackend storage;
    seed(storage, "m4a bytes", QStringLiteral("audio/mp4"), QStringLiteral("rec-1.m4a"));
    // The other origin's export redirects within itself; ours points at it.
    QString storageExport;
    storage.onServerThread([&storageExport](StandInServer &, StandInState &state) {
        storageExport = QStringLiteral("/storage/exports/") + state.audio.objects.begin()->exportToken;
    });
    backend.queueAnswer("GET", exportPath,
                        StandInAnswer::redirect(302, QUrl(storage.origin().toString() + storageExport)));

    const DownloadedAudio downloaded = download(client(), QStringLiteral("rec-1"));

    EXPECT_EQ(downloaded, (DownloadedAudio{"m4a bytes", QStringLiteral("audio/mp4")}));
    ASSERT_EQ(storage.requests().size(), 1);
    const RecordedRequest followed = storage.requests().first();
    EXPECT_FALSE(followed.header("Authorization").has_value());
    EXPECT_FALSE(followed.header("x-user-id").has_value());
}

TEST_F(AudioExportEndpoints, DownloadRefusalsAndAnswersWithoutContentType)
{
    StandInAnswer bare = StandInAnswer::empty(200);
    bare.body = "raw";
    backend.queueAnswer("GET", exportPath, bare);
    EXPECT_EQ(download(client(), QStringLiteral("rec-1")), (DownloadedAudio{"raw", std::nullopt}));

    const QByteArray demand =
        R"({"code":"client_update_required","message":"Update to listen.","updateUrl":"https://example.test/get"})";
    backend.queueAnswer("GET", exportPath, StandInAnswer::json(426, demand));
    auto refused = std::make_shared<QByteArray>();
    EXPECT_EQ(failureOf(client().downloadRecordingAudio(QStringLiteral("rec-1"), collectingSink(refused))),
              APIClientError::httpStatus(426, QString::fromUtf8(demand)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ClientUpdateGate::shared().required().has_value());

    const SessionAPIClient signedOut = client(std::nullopt, std::nullopt);
    const APIClientError unauthorised =
        failureOf(signedOut.downloadRecordingAudio(QStringLiteral("rec-1"), collectingSink(refused)));
    EXPECT_EQ(unauthorised.statusCode(), 401);
    EXPECT_TRUE(refused->isEmpty()) << "a refusal's body reached the sink";
}

// The download's progress tells the audio's own bytes, up to the whole: the redirect's answer
// has a body too, which is not the audio and is not told.
TEST_F(AudioExportEndpoints, DownloadProgressTellsTheAudiosBytesOnly)
{
    const QByteArray audio(512 * 1024, 'a');
    seed(backend, audio, QStringLiteral("audio/mp4"), QStringLiteral("rec-1.m4a"));
    QString storageExport;
    backend.onServerThread([&storageExport](StandInServer &, StandInState &state) {
        storageExport = QStringLiteral("/storage/exports/") + state.audio.objects.begin()->exportToken;
    });
    StandInAnswer moved = StandInAnswer::redirect(302, QUrl(backend.origin().toString() + storageExport));
    moved.body = "The audio has moved to storage.";
    backend.queueAnswer("GET", exportPath, moved);
    QList<std::pair<qint64, qint64>> told;
    HTTPSession::DownloadProgress progress = [&told](qint64 received, qint64 total) {
        told.append({received, total});
    };

    const DownloadedAudio downloaded = download(client(), QStringLiteral("rec-1"), std::move(progress));

    EXPECT_EQ(downloaded.bytes, audio);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last(), std::make_pair(qint64(audio.size()), qint64(audio.size())));
    for (const auto &[received, total] : std::as_const(told)) {
        EXPECT_NE(total, moved.body.size()) << "the redirect's body was told";
        EXPECT_LE(received, qint64(audio.size()));
    }
}

TEST_F(AudioExportEndpoints, TheProbeReadsTheFirstAnswerWithoutFollowingIt)
{
    seed(backend, "caf bytes", QStringLiteral("audio/x-caf"), QStringLiteral("rec-1.caf"));

    EXPECT_EQ(probe(), QStringLiteral("caf"));
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().first().target, exportPath + "?format=audio");

    // Served at once rather than redirected, the probe reads the 200 head.
    backend.onServerThread([](StandInServer &, StandInState &state) { state.audio.exportRedirects = false; });
    EXPECT_EQ(probe(), QStringLiteral("caf"));
    EXPECT_EQ(backend.requests().size(), 2);
}

struct ProbeCase
{
    const char *name;
    int status;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QString> extension;
};

void PrintTo(const ProbeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProbeHeads : public StandInClientTest, public ::testing::WithParamInterface<ProbeCase>
{
};

TEST_P(ProbeHeads, ExtensionComesFromTheFileNameThenTheContentType)
{
    const ProbeCase &c = GetParam();
    StandInAnswer answer = StandInAnswer::empty(c.status);
    answer.headers = c.headers;
    answer.body = "never read";
    backend.queueAnswer("GET", exportPath, answer);

    EXPECT_EQ(runCoro(client().probeRecordingAudioExtension(QStringLiteral("rec-1"))), c.extension);
    EXPECT_EQ(backend.requests().size(), 1) << "redirects are not followed";
}

const auto none = std::optional<QString>();

INSTANTIATE_TEST_SUITE_P(
    AudioExport, ProbeHeads,
    ::testing::Values(
        ProbeCase{"quoted upper-case name",
                  200,
                  {{"Content-Disposition", R"(attachment; filename="Lecture 3.M4A")"}},
                  QStringLiteral("m4a")},
        ProbeCase{"type with codecs", 200, {{"Content-Type", "audio/webm; codecs=opus"}}, QStringLiteral("webm")},
        ProbeCase{"type outside the mapping", 200, {{"Content-Type", "audio/mpeg"}}, none},
        ProbeCase{"redirect naming a caf file",
                  302,
                  {{"Location", "/elsewhere"}, {"Content-Disposition", "attachment; filename=rec.caf"}},
                  QStringLiteral("caf")},
        ProbeCase{
            "redirect without a file name", 302, {{"Location", "/elsewhere"}, {"Content-Type", "audio/webm"}}, none},
        ProbeCase{"only the encoded name",
                  200,
                  {{"Content-Disposition", "attachment; filename*=UTF-8''rec.caf"}, {"Content-Type", "audio/mp4"}},
                  QStringLiteral("m4a")},
        ProbeCase{"name parameter in capitals",
                  200,
                  {{"Content-Disposition", "attachment; FILENAME=rec.caf"}, {"Content-Type", "audio/m4a"}},
                  QStringLiteral("m4a")},
        ProbeCase{"unknown extension still returned",
                  200,
                  {{"Content-Disposition", "attachment; filename=a.FLAC"}},
                  QStringLiteral("flac")},
        ProbeCase{"quoted name cut at a semicolon",
                  200,
                  {{"Content-Disposition", R"(attachment; filename="a;b.caf")"}, {"Content-Type", "audio/webm"}},
                  QStringLiteral("webm")},
        ProbeCase{"no dot in the name", 200, {{"Content-Disposition", "attachment; filename=audio"}}, none},
        ProbeCase{"type with a blank before the parameters", 200, {{"Content-Type", "audio/webm ; codecs=opus"}}, none},
        ProbeCase{"nothing to go by", 204, {}, none}),
    [](const ::testing::TestParamInfo<ProbeCase> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(AudioExportEndpoints, ProbeRefusalsCarryTheFixedTextAndSkipTheGate)
{
    const QByteArray demand =
        R"({"code":"client_update_required","message":"Update.","updateUrl":"https://example.test/probe"})";
    backend.queueAnswer("GET", exportPath, StandInAnswer::json(404, R"({"error":"not_found"})"));
    backend.queueAnswer("GET", exportPath, StandInAnswer::json(426, demand));

    EXPECT_EQ(failureOf(client().probeRecordingAudioExtension(QStringLiteral("rec-1"))),
              APIClientError::httpStatus(404, QStringLiteral("Request failed")));
    EXPECT_EQ(failureOf(client().probeRecordingAudioExtension(QStringLiteral("rec-1"))),
              APIClientError::httpStatus(426, QStringLiteral("Request failed")));
    QCoreApplication::processEvents();
    const auto &required = ClientUpdateGate::shared().required();
    EXPECT_FALSE(required && required->updateUrl == QUrl(QStringLiteral("https://example.test/probe")));
}

} // namespace
