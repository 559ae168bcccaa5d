// The cloud copies of finished recordings, on the stand-in back end over loopback: the
// audio upload outbox drained into storage, and the transcript reconciled.

#include "workbench/WorkbenchModelTestSupport.h"

#include "auth/AuthManagerTestSupport.h"
#include "notestore/PendingAudioUpload.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/LogCapture.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <functional>
#include <mutex>

using namespace std::chrono_literals;
using namespace WorkbenchTest;

namespace {

// Both texts are compared whole, so any rewording in the application must be made here too. The
// first is the account banner after a failed upload, the second the lastError of a row whose audio
// file cannot be read.
const QString retryBannerText = QStringLiteral("Recording remains local; cloud upload will retry automatically");
const QString fileUnavailableText = QStringLiteral("The local recording file is unavailable");

QString syncJwt(const QString &subject)
{
    return AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), subject}});
}

// The body goes out as given, so a test can pair a status with a body that holds no code, such as
// 410 with {}, and see what the status does by itself.
StandInAnswer refusalAnswer(int status, const char *body)
{
    return StandInAnswer::json(status, QByteArray(body));
}

// An answer the stand-in holds back long enough for the test to act while it is awaited.
StandInAnswer heldAnswer(StandInAnswer answer)
{
    // Two seconds leave time to start a second call or change state before the answer comes, and
    // stay well inside the 20000 ms for which the tests using it then wait.
    answer.delay = 2s;
    return answer;
}

// Turns the end of a task into a flag that can be polled. A QCoro task starts running when it is
// called, so the awaited work has already reached its first suspension when this returns. The flag
// is held by reference and has to outlive the task; it stays false if the task throws.
QCoro::Task<void> finishInto(QCoro::Task<void> task, bool &finished)
{
    co_await std::move(task);
    finished = true;
}

// Storage that fails every upload at the transport level with the text Qt gives some of
// its failures, which names the whole address; every other request goes to the network.
class StorageDropReply final : public QNetworkReply
{
public:
    // The reply is a failure from birth: request, address, operation and error are all set before
    // the caller gets the pointer, and only the signals come later.
    StorageDropReply(const QNetworkRequest &request, QNetworkAccessManager::Operation operation, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(QIODevice::ReadOnly);
        // The text carries the full address, upload token included. That is the leak the test
        // looks for: an error string copied as it stands into the row or the log would show the
        // token.
        setError(QNetworkReply::RemoteHostClosedError,
                 QStringLiteral("Error transferring %1 - server replied: connection closed")
                     .arg(request.url().toString()));
        // Queued, because signals sent from the constructor would go out before the caller could
        // connect to them. With the reply as context object, the call is dropped if the reply is
        // destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Marked finished before the signals, so that a slot or an awaiting coroutine that
                // asks isFinished() already gets true.
                setFinished(true);
                Q_EMIT errorOccurred(error());
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    }
    // QNetworkReply declares this pure virtual, so it has to exist; there is no transfer here to
    // stop.
    void abort() override {}

protected:
    // A return of -1 means there is no body to read, so the error is all the caller gets.
    qint64 readData(char *, qint64) override { return -1; }
};

class StorageDroppingManager final : public QNetworkAccessManager
{
protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *data) override
    {
        if (request.url().path().startsWith(QLatin1StringView("/storage/uploads/")))
            return new StorageDropReply(request, operation, this);
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

// The model signed in against the stand-in, with recordings and their audio on disk.
class RecordingSyncTest : public ModelTest
{
protected:
    // Replaces the model, destroying the old one before the new one opens the same note store.
    // What the model held in memory goes, while outbox rows and recording files stay, so a second
    // call within a test acts as a restart of the application. State set through ModelTestAccess
    // has to be set after this call.
    WorkbenchModel &build(const QString &subject, HTTPSession session = HTTPSession())
    {
        model.reset();
        settle();
        const QString token = backend.acceptToken(subject, syncJwt(subject));
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, std::move(session),
                                                 *noteStore, anonymousOwnerID, playback.get(), *defaults, platform);
        return *model;
    }

    // A small audio file for `id` and its row in the outbox, queued for `owner`.
    QByteArray queueAudio(const QString &id, const QString &owner = QStringLiteral("user-1"),
                          std::optional<QString> fileName = std::nullopt)
    {
        // The content is made from the id, so "audio of rec-a" found in the cloud under rec-a
        // proves that the right file was sent and not just some file.
        const QByteArray bytes = "audio of " + id.toUtf8();
        QDir().mkpath(recordingsPath());
        // The file is written under the id whatever fileName the row is given. A row that stores
        // ../elsewhere/rec-b.m4a can therefore upload only if the drain reduces the name to
        // rec-b.m4a within the recordings folder.
        QFile file(audioFile(id + QStringLiteral(".m4a")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffered bytes to disk before the row that points to them is queued.
        file.close();
        (void)runCoro(noteStore->enqueueAudioUpload(id, owner, fileName.value_or(id + QStringLiteral(".m4a")),
                                                    QStringLiteral("audio/mp4"), QStringLiteral("op-") + id));
        return bytes;
    }

    // The limit of 100 is well above the 25 rows that the largest test queues for one account, so
    // the counts taken from this are not cut short.
    [[nodiscard]] std::vector<PendingAudioUpload> rows(const QString &owner = QStringLiteral("user-1")) const
    {
        return runCoro(noteStore->audioUploads(owner, 100));
    }

    // Looks among the rows of user-1 only. An empty result means that the row was uploaded,
    // dropped or never queued; tests tell these apart by cloudAudio() and registrations().
    [[nodiscard]] std::optional<PendingAudioUpload> row(const QString &id) const
    {
        for (const PendingAudioUpload &queued : rows())
            if (queued.recordingId == id)
                return queued;
        return std::nullopt;
    }

    [[nodiscard]] QByteArray registrationPath(const QString &id) const
    {
        return "/api/v1/recordings/" + id.toUtf8() + "/audio-objects";
    }

    // How often the drain asked to register the audio of `id`.
    [[nodiscard]] int registrations(const QString &id) const
    {
        return int(backend.requests("POST", registrationPath(id)).size());
    }

    // The bytes the cloud holds, finalised, for `id` of `owner`; none while it has none.
    [[nodiscard]] std::optional<QByteArray> cloudAudio(const QString &id,
                                                       const QString &owner = QStringLiteral("user-1")) const
    {
        // Two kinds of nothing are kept apart: no value means the cloud has no exportable object,
        // while an empty byte array means it has one without data.
        std::optional<QByteArray> data;
        // The state belongs to the server's thread and is read there. The result is used straight
        // after the call, so this relies on the lambda having run by the time onServerThread
        // returns.
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            if (const AudioState::Object *object = state.audio.exportable(owner, id))
                data = object->data.value_or(QByteArray());
        });
        return data;
    }

    // The limit covers a whole drain, which may register and upload up to twenty recordings, and
    // not a single request.
    void drain() { runCoro(model->recordings().drainAudioUploadOutbox(), 30s); }

    [[nodiscard]] std::optional<QString> banner() const { return model->account().banner().bannerError.get(); }

    StandInBackend backend;
};

// --- drain ---------------------------------------------------------------------------

TEST_F(RecordingSyncTest, ADrainRegistersPutsAndFinalisesEachRowByItsNameInTheRecordingsFolder)
{
    build(QStringLiteral("user-1"));
    const QByteArray plain = queueAudio(QStringLiteral("rec-a"));
    // Folder parts of the stored name never lead outside the recordings folder.
    const QByteArray nested = queueAudio(QStringLiteral("rec-b"), QStringLiteral("user-1"),
                                         QStringLiteral("../elsewhere/rec-b.m4a"));
    drain();

    EXPECT_EQ(cloudAudio(QStringLiteral("rec-a")), plain);
    EXPECT_EQ(cloudAudio(QStringLiteral("rec-b")), nested);
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(banner());
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->recordings()).isUploadingAudio);
    // Looks at what rec-a's registration said. The loop checks nothing when no such request was
    // recorded; that one was made follows from the audio found in the cloud above.
    for (const RecordedRequest &request : backend.requests()) {
        if (request.path() != registrationPath(QStringLiteral("rec-a")))
            continue;
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        EXPECT_EQ(body.value(QStringLiteral("operationId")).toString(), QStringLiteral("op-rec-a"));
        EXPECT_EQ(body.value(QStringLiteral("objectKey")).toString(), QStringLiteral("rec-a.m4a"));
        EXPECT_EQ(body.value(QStringLiteral("contentType")).toString(), QStringLiteral("audio/mp4"));
    }
}

// What one refusal of the first row's upload does to it, to the drain and to the user.
TEST_F(RecordingSyncTest, EachRefusalOfAnUploadKeepsOrDropsItsRowAndGoesOnOrEndsTheDrain)
{
    enum class Row { dropped, kept };
    // The code decides, not the status: recording_purged drops the row whether it comes with 410
    // or 403 and under "code" or "error", while a bare 410 keeps it. A purge in progress keeps the
    // row without a banner, other failures keep it with one, and the two account refusals end the
    // drain and show as a restriction instead.
    const struct
    {
        const char *name;
        int status;
        const char *body;
        Row row;
        bool nextUploaded; // the drain went on to the second row
        bool banner;
        bool restricted;
    } cases[] = {
        {"purged, 410", 410, R"({"code":"recording_purged"})", Row::dropped, true, false, false},
        {"purged, 403 in error", 403, R"({"error":"recording_purged"})", Row::dropped, true, false, false},
        {"purge in progress", 403, R"({"code":"purge_in_progress"})", Row::kept, true, false, false},
        {"403 without a code", 403, R"({"message":"Forbidden"})", Row::kept, true, true, false},
        {"410 without a code", 410, R"({})", Row::kept, true, true, false},
        {"server error", 500, R"({"error":"internal"})", Row::kept, true, true, false},
        {"session revoked", 401, R"({"error":"session_revoked"})", Row::kept, false, false, true},
        {"account suspended", 423, R"({"error":"account_suspended"})", Row::kept, false, false, true},
    };
    int round = 0;
    for (const auto &refusal : cases) {
        SCOPED_TRACE(refusal.name);
        const QString first = QStringLiteral("first-%1").arg(++round);
        const QString second = first + QStringLiteral("-next");
        // A new model for each case: a restriction, banner or back-off held by the previous one
        // would otherwise decide what this drain does.
        build(QStringLiteral("user-1"));
        queueAudio(first);
        queueAudio(second);
        backend.queueAnswer("POST", registrationPath(first), refusalAnswer(refusal.status, refusal.body));
        drain();

        const std::optional<PendingAudioUpload> kept = row(first);
        EXPECT_EQ(kept.has_value(), refusal.row == Row::kept);
        if (kept) {
            // Every kept row counts the try, including those refused for the account's sake. Only
            // the rows behind such a refusal stay at zero.
            EXPECT_EQ(kept->attempts, 1);
            EXPECT_TRUE(kept->lastError && !kept->lastError->isEmpty());
        }
        EXPECT_EQ(cloudAudio(second).has_value(), refusal.nextUploaded);
        EXPECT_EQ(row(second).has_value(), !refusal.nextUploaded);
        if (!refusal.nextUploaded) {
            EXPECT_EQ(row(second)->attempts, 0) << "the rows after an account refusal wait untouched";
        }
        EXPECT_EQ(banner(), refusal.banner ? std::optional(retryBannerText) : std::nullopt);
        EXPECT_EQ(model->account().state().accountRestrictions.get().current().has_value(), refusal.restricted);
        EXPECT_FALSE(ModelTestAccess::bookkeeping(model->recordings()).isUploadingAudio);
        // Kept rows live on in the note store, and a new model treats them as due at once, so
        // without this they would be tried again in the next round.
        runCoro(noteStore->deleteAudioUploads(first, QStringLiteral("user-1")));
        runCoro(noteStore->deleteAudioUploads(second, QStringLiteral("user-1")));
    }
}

// Signed storage addresses expire: storage then refuses the upload, and the recording is
// still only on this computer.
TEST_F(RecordingSyncTest, AStorageRefusalOfAnExpiredAddressKeepsTheRowAndSaysTheUploadWillRetry)
{
    build(QStringLiteral("user-1"));
    queueAudio(QStringLiteral("expired"));
    const QString expired = backend.origin().toString()
        + QStringLiteral("/storage/uploads/0123456789abcdef?X-Amz-Signature=5ec2e7a11d0e55e1f0a7e0c0ffee");
    // Registration itself succeeds with 201, so the refusal can come only from the storage step.
    // The two must not be confused: only a refusal that names the recording as purged may drop a
    // row.
    backend.queueAnswer("POST", registrationPath(QStringLiteral("expired")),
                        StandInAnswer::json(201, QJsonDocument(QJsonObject{{QStringLiteral("id"), QStringLiteral("obj-1")},
                                                                           {QStringLiteral("uploadUrl"), expired}})
                                                     .toJson(QJsonDocument::Compact)));
    drain();

    const std::optional<PendingAudioUpload> kept = row(QStringLiteral("expired"));
    ASSERT_TRUE(kept) << "the row of audio the cloud does not have was dropped";
    EXPECT_EQ(kept->attempts, 1);
    ASSERT_TRUE(kept->lastError);
    EXPECT_FALSE(kept->lastError->contains(QStringLiteral("5ec2e7a11d0e55e1f0a7e0c0ffee")));
    EXPECT_EQ(banner(), retryBannerText);
}

TEST_F(RecordingSyncTest, AFailureOfTheStorageUploadNeverRepeatsItsAddress)
{
    StorageDroppingManager manager;
    build(QStringLiteral("user-1"), HTTPSession(&manager));
    queueAudio(QStringLiteral("leaky"));
    QString token;
    // Capture starts just before the drain, so that what the application logs while the upload
    // fails is among the messages searched below.
    LogCapture log;
    drain();
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        for (const AudioState::Object &object : state.audio.objects)
            token = object.uploadToken;
    });
    // An empty token would spoil the checks below, because contains() is true for an empty string
    // in any text.
    ASSERT_FALSE(token.isEmpty()) << "the upload was never registered";

    const std::optional<PendingAudioUpload> kept = row(QStringLiteral("leaky"));
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->lastError);
    EXPECT_FALSE(kept->lastError->contains(token)) << kept->lastError->toStdString();
    EXPECT_TRUE(kept->lastError->contains(QStringLiteral("connection closed"))) << "the cause is still told";
    EXPECT_EQ(banner(), retryBannerText);
    for (const QString &message : log.messages()) {
        // The stand-in logs its own requests; the application never names the address.
        if (!message.startsWith(QLatin1StringView("voxtide.standin"))) {
            EXPECT_FALSE(message.contains(token)) << message.toStdString();
        }
    }
}

TEST_F(RecordingSyncTest, ADrainUploadsTheTwentyFirstRowsOfTheSignedInAccountOnly)
{
    build(QStringLiteral("user-1"));
    // Padding to two digits gives many-00 to many-24, so order by name and order of queueing
    // agree: unpadded, many-10 would sort before many-2.
    for (int i = 0; i < 25; ++i)
        queueAudio(QStringLiteral("many-%1").arg(i, 2, 10, QChar(u'0')));
    queueAudio(QStringLiteral("theirs"), QStringLiteral("user-2"));
    drain();

    // Of 25 rows one drain takes 20 and leaves 5. The other account's row counts neither towards
    // the 20 nor towards what is left.
    EXPECT_EQ(rows().size(), 5u);
    for (int i = 0; i < 25; ++i) {
        const QString id = QStringLiteral("many-%1").arg(i, 2, 10, QChar(u'0'));
        EXPECT_EQ(cloudAudio(id).has_value(), i < 20) << id.toStdString();
    }
    EXPECT_EQ(registrations(QStringLiteral("theirs")), 0);
    ASSERT_EQ(rows(QStringLiteral("user-2")).size(), 1u);
    EXPECT_EQ(rows(QStringLiteral("user-2")).front().attempts, 0);

    // The five left over were not tried before, so they have no wait to sit out and go up without
    // the clock being moved.
    drain();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(registrations(QStringLiteral("theirs")), 0);
}

TEST_F(RecordingSyncTest, ARecordingInTheCloudTrashStillUploadsAndOneKeptOnThisComputerDropsItsRow)
{
    build(QStringLiteral("user-1"));
    queueAudio(QStringLiteral("trashed"));
    queueAudio(QStringLiteral("device-only"));
    // Set after build(), since the dismissals are held in this model's state. Neither reason
    // touches the outbox row itself; it is the drain that reads them and decides.
    ModelTestAccess::state(model->recordings()).recordingDismissals.set(
        {{QStringLiteral("trashed"), RecordingDismissal{RecordingDismissal::Reason::cloudTrashed, false}},
         {QStringLiteral("device-only"), RecordingDismissal{RecordingDismissal::Reason::deviceOnly, false}}});
    drain();

    EXPECT_TRUE(cloudAudio(QStringLiteral("trashed")));
    // No request and no row left together show that the row was dropped on this side, without
    // asking the cloud.
    EXPECT_EQ(registrations(QStringLiteral("device-only")), 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(banner());
}

TEST_F(RecordingSyncTest, AMissingFileFailsItsRowWithoutHoldingUpTheOthers)
{
    build(QStringLiteral("user-1"));
    queueAudio(QStringLiteral("gone"));
    // The row outlives its file, as when a recording is removed from the folder by hand after it
    // was queued.
    QFile::remove(audioFile(QStringLiteral("gone.m4a")));
    queueAudio(QStringLiteral("here"));
    drain();

    ASSERT_TRUE(row(QStringLiteral("gone")));
    EXPECT_EQ(row(QStringLiteral("gone"))->lastError, fileUnavailableText);
    // The file is looked for before registration, so a missing one leaves no object in the cloud
    // still waiting for its bytes.
    EXPECT_EQ(registrations(QStringLiteral("gone")), 0);
    EXPECT_TRUE(cloudAudio(QStringLiteral("here")));
}

// Rows that keep failing neither stay at the head of the outbox nor hold up the rows
// behind them: each waits out its own back-off, which doubles with its failures, and a
// restart makes every row due once more.
TEST_F(RecordingSyncTest, AFailingRowWaitsOutItsOwnBackOffWhileLaterRowsUpload)
{
    // Set before build(), so that the model works by the manual clock from its first drain on.
    platform.manualTime = true;
    build(QStringLiteral("user-1"));
    queueAudio(QStringLiteral("flaky"));
    queueAudio(QStringLiteral("steady"));
    backend.queueAnswer("POST", registrationPath(QStringLiteral("flaky")), refusalAnswer(503, R"({})"));
    drain();
    EXPECT_EQ(registrations(QStringLiteral("flaky")), 1);
    EXPECT_TRUE(cloudAudio(QStringLiteral("steady")));

    // Within its wait the row is passed over; a row queued since goes ahead.
    queueAudio(QStringLiteral("later"));
    // One second short of the first wait, so the row must still be passed over. The next step adds
    // that second and lands exactly on the limit, where the row has to count as due.
    platform.manualClock.advance(RecordingsBookkeeping::audioUploadFirstRetry - 1s);
    drain();
    EXPECT_EQ(registrations(QStringLiteral("flaky")), 1);
    EXPECT_TRUE(cloudAudio(QStringLiteral("later")));

    // Its wait over, it is tried again, fails again and waits twice as long.
    backend.queueAnswer("POST", registrationPath(QStringLiteral("flaky")), refusalAnswer(503, R"({})"));
    platform.manualClock.advance(1s);
    drain();
    EXPECT_EQ(registrations(QStringLiteral("flaky")), 2);
    EXPECT_EQ(row(QStringLiteral("flaky"))->attempts, 2);
    // The second wait runs from the second failure and is twice the first. With a first wait of 60
    // s, for example, this would move on by 119 s and the row would still be waiting.
    platform.manualClock.advance(2 * RecordingsBookkeeping::audioUploadFirstRetry - 1s);
    drain();
    EXPECT_EQ(registrations(QStringLiteral("flaky")), 2);

    // The waits are kept in memory only: a new model tries every row at once.
    build(QStringLiteral("user-1"));
    drain();
    // The third try succeeds because both queued refusals are used up. The clock has not moved
    // since the last drain, so only the new model can have made the row due.
    EXPECT_EQ(registrations(QStringLiteral("flaky")), 3);
    EXPECT_TRUE(cloudAudio(QStringLiteral("flaky")));
    EXPECT_TRUE(rows().empty());
}

TEST_F(RecordingSyncTest, RowsThatFailedBeforeNoLongerHideARowQueuedAfterThem)
{
    build(QStringLiteral("user-1"));
    // A full page of rows whose files are gone, each failed on an earlier run.
    for (int i = 0; i < 20; ++i) {
        const QString id = QStringLiteral("lost-%1").arg(i, 2, 10, QChar(u'0'));
        queueAudio(id);
        QFile::remove(audioFile(id + QStringLiteral(".m4a")));
        // Written straight to the store under the operation id that queueAudio() gave the row. The
        // model knows of no back-off for these rows, so only the failures on record can tell them
        // from a fresh one.
        runCoro(noteStore->recordAudioUploadFailure(QStringLiteral("op-") + id, fileUnavailableText));
    }
    // This is the 21st row and a drain takes twenty, so in plain queue order it would not be
    // reached. One drain has to be enough.
    queueAudio(QStringLiteral("fresh"));
    drain();
    EXPECT_TRUE(cloudAudio(QStringLiteral("fresh")));
}

TEST_F(RecordingSyncTest, ASecondDrainWhileOneRunsReturnsAtOnce)
{
    build(QStringLiteral("user-1"));
    queueAudio(QStringLiteral("slow"));
    // Held back and then refused: the delay keeps the first drain waiting, and the refusal leaves
    // a row whose attempts can be counted.
    backend.queueAnswer("POST", registrationPath(QStringLiteral("slow")), heldAnswer(refusalAnswer(503, R"({})")));
    bool firstDone = false;
    // The task is kept in a variable while it runs, and the flag is declared before it because it
    // is written when the task ends. On return the drain has already marked itself as uploading,
    // which the next line needs.
    QCoro::Task<void> running = finishInto(model->recordings().drainAudioUploadOutbox(), firstDone);
    ASSERT_TRUE(ModelTestAccess::bookkeeping(model->recordings()).isUploadingAudio);
    runCoro(model->recordings().drainAudioUploadOutbox(), 2s);
    // The second call came back while the first still waited for its answer, so it did not simply
    // queue up behind it.
    EXPECT_FALSE(firstDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone; }, 20000));
    // One request and one attempt: had the second drain worked on the row as well, both would be
    // 2.
    EXPECT_EQ(registrations(QStringLiteral("slow")), 1);
    EXPECT_EQ(row(QStringLiteral("slow"))->attempts, 1);
}

// --- transcript reconcile ---------------------------------------------------------------

class TranscriptReconcileTest : public RecordingSyncTest
{
protected:
    static QList<TranscriptSegment> finals(int count, const QString &prefix = QStringLiteral("seg"))
    {
        QList<TranscriptSegment> segments;
        for (int i = 0; i < count; ++i)
            segments.append(TranscriptSegment{prefix + QString::number(i), LanguageCode::english,
                                              QStringLiteral("line %1").arg(i), i * 1000, i * 1000 + 900, true, {}});
        return segments;
    }

    // An ended, unsynced recording of `owner` with `segments`, saved to its file.
    static Recording saved(const QString &id, QList<TranscriptSegment> segments,
                           std::optional<QString> owner = QStringLiteral("user-1"))
    {
        Recording recording;
        recording.id = id;
        recording.ownerId = std::move(owner);
        recording.createdAt = QDateTime(QDate(2026, 9, 1), QTime(9, 0), QTimeZone::utc());
        recording.endedAt = recording.createdAt.addSecs(3600);
        recording.transcriptSegments = std::move(segments);
        // transcriptSyncedAt is left unset, which is what makes the recording due. The file is the
        // only place written: the model's published list does not learn of it here.
        LocalRecordingStore::save(recording);
        return recording;
    }

    [[nodiscard]] QByteArray reconcilePath(const QString &id) const
    {
        return "/api/v1/sessions/" + id.toUtf8() + "/transcript-segments/reconcile";
    }

    // The number of segments of each reconcile request for `id`, in order.
    [[nodiscard]] std::vector<qsizetype> batches(const QString &id) const
    {
        // Counts requests as they arrived, whatever their answer, so a refused batch is listed
        // too. An empty result means nothing was sent; 1200 segments give 500, 500 and 200.
        std::vector<qsizetype> sizes;
        for (const RecordedRequest &request : backend.requests())
            if (request.path() == reconcilePath(id))
                sizes.push_back(QJsonDocument::fromJson(request.body)
                                    .object()
                                    .value(QStringLiteral("segments"))
                                    .toArray()
                                    .size());
        return sizes;
    }

    // Reads the file and not the model's list, because the mark has to survive a restart. A
    // missing file also gives false, so tests about deletion look at the file itself.
    static bool isSynced(const QString &id)
    {
        const std::optional<Recording> stored = LocalRecordingStore::load(id);
        return stored && stored->transcriptSyncedAt;
    }

    // The raw JSON, for fields that loading into a Recording would lose. A file that cannot be
    // opened gives an empty object.
    static QJsonObject fileObject(const QString &id)
    {
        QFile file(metadataFile(id));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Without an argument the model finds the recordings that are due by itself; with one it works
    // through the given copies in their order, even if the files have changed since.
    void reconcile(std::optional<std::vector<Recording>> recordings = std::nullopt)
    {
        runCoro(model->recordings().reconcileTranscript(std::move(recordings)), 30s);
    }

    // Runs `change` on the stand-in's thread when the first reconcile request of `id`
    // arrives, before it is answered: a change made while the pass waits on the network.
    void whileReconciling(const QString &id, std::function<void()> change)
    {
        const QByteArray path = reconcilePath(id);
        backend.onServerThread([path, change = std::move(change)](StandInServer &server, StandInState &) {
            // Shared, because the slot lives on in the connection after this function has
            // returned. The connection stays for the server's lifetime, so the flag is what limits
            // the change to the first matching request.
            auto done = std::make_shared<bool>(false);
            QObject::connect(&server, &StandInServer::requestRecorded, &server, [&server, path, change, done] {
                if (!*done && server.requests().last().path() == path) {
                    *done = true;
                    change();
                }
            });
        });
    }
};

TEST_F(TranscriptReconcileTest, ALongTranscriptGoesInBatchesAndAFailedBatchLeavesItToBeSentWholeAgain)
{
    build(QStringLiteral("user-1"));
    saved(QStringLiteral("long"), finals(1200));
    const QByteArray path = reconcilePath(QStringLiteral("long"));
    // Two accepted batches and then a refusal: the first 1000 segments arrive and the last 200 do
    // not. No progress is kept per batch, so the recording stays unsynced and the next pass starts
    // from the first segment.
    backend.queueAnswer("POST", path, StandInAnswer::json(200, "{}"));
    backend.queueAnswer("POST", path, StandInAnswer::json(200, "{}"));
    backend.queueAnswer("POST", path, refusalAnswer(503, R"({"error":"unavailable"})"));
    reconcile();
    EXPECT_EQ(batches(QStringLiteral("long")), (std::vector<qsizetype>{500, 500, 200}));
    EXPECT_FALSE(isSynced(QStringLiteral("long")));

    backend.clearRequests();
    reconcile();
    EXPECT_EQ(batches(QStringLiteral("long")), (std::vector<qsizetype>{500, 500, 200}));
    EXPECT_TRUE(isSynced(QStringLiteral("long")));
    // Synced once, never sent again.
    backend.clearRequests();
    reconcile();
    EXPECT_TRUE(batches(QStringLiteral("long")).empty());
}

TEST_F(TranscriptReconcileTest, OnlyEndedUnsyncedRecordingsOfTheAccountWithFinalSegmentsAreSent)
{
    using Reason = RecordingDismissal::Reason;
    // Each case departs from "plain" in one respect, so a wrong result points at one rule. As with
    // audio, a recording in the cloud trash is still sent, while one deleted from the cloud or
    // kept on this computer is not.
    const struct
    {
        const char *id;
        std::function<void(Recording &)> shape;
        std::optional<Reason> dismissal;
        bool sent;
    } cases[] = {
        {"plain", [](Recording &) {}, std::nullopt, true},
        {"partials-only", [](Recording &r) { r.transcriptSegments[0].isFinal = false; }, std::nullopt, false},
        {"no-owner", [](Recording &r) { r.ownerId.reset(); }, std::nullopt, false},
        {"another-owner", [](Recording &r) { r.ownerId = QStringLiteral("user-2"); }, std::nullopt, false},
        {"not-ended", [](Recording &r) { r.endedAt.reset(); }, std::nullopt, false},
        {"synced", [](Recording &r) { r.transcriptSyncedAt = r.createdAt; }, std::nullopt, false},
        {"cloud-trashed", [](Recording &) {}, Reason::cloudTrashed, true},
        {"cloud-deleted", [](Recording &) {}, Reason::cloudDeleted, false},
        {"device-only", [](Recording &) {}, Reason::deviceOnly, false},
    };
    build(QStringLiteral("user-1"));
    QHash<QString, RecordingDismissal> dismissals;
    for (const auto &c : cases) {
        Recording recording = saved(QString::fromUtf8(c.id), finals(1));
        c.shape(recording);
        // The second save replaces the plain file with the shaped one. The dismissal goes into the
        // model's state, as the recording's file does not carry it.
        LocalRecordingStore::save(recording);
        if (c.dismissal)
            dismissals.insert(recording.id, RecordingDismissal{*c.dismissal, false});
    }
    ModelTestAccess::state(model->recordings()).recordingDismissals.set(dismissals);
    reconcile();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // One segment fits in one batch, so a recording that is sent makes exactly one request.
        EXPECT_EQ(batches(QString::fromUtf8(c.id)).size(), c.sent ? 1u : 0u);
        // This one is left out because it was marked beforehand: it is synced although nothing is
        // sent.
        if (QString::fromUtf8(c.id) != u"synced") {
            EXPECT_EQ(isSynced(QString::fromUtf8(c.id)), c.sent);
        }
    }
}

// What a refusal of one recording does to it and to the rest of the pass.
TEST_F(TranscriptReconcileTest, EachRefusalMarksOrSkipsTheRecordingAndGoesOnOrEndsThePass)
{
    // Stricter than the audio drain: a server error or a 410 without a code ends the whole pass
    // here, where the drain would go on to the next row. Only an answer that speaks of this
    // recording's purge lets the pass continue.
    const struct
    {
        const char *name;
        int status;
        const char *body;
        bool synced; // marked, then removed from this computer as purged
        bool nextSent;
        bool restricted;
    } cases[] = {
        {"purged", 410, R"({"code":"recording_purged"})", true, true, false},
        {"purge in progress", 403, R"({"code":"purge_in_progress"})", false, true, false},
        {"410 without a code", 410, R"({})", false, false, false},
        {"server error", 500, R"({"error":"internal"})", false, false, false},
        {"session revoked", 401, R"({"error":"session_revoked"})", false, false, true},
    };
    int round = 0;
    for (const auto &refusal : cases) {
        SCOPED_TRACE(refusal.name);
        const QString first = QStringLiteral("refused-%1").arg(++round);
        const QString second = first + QStringLiteral("-next");
        build(QStringLiteral("user-1"));
        const Recording a = saved(first, finals(2));
        const Recording b = saved(second, finals(2));
        backend.queueAnswer("POST", reconcilePath(first), refusalAnswer(refusal.status, refusal.body));
        // Given in this order, so that the refusal of the first is met before the second is due.
        // Left to choose for itself, the model might take them the other way round.
        reconcile(std::vector<Recording>{a, b});

        if (refusal.synced) {
            // Gone for good in the cloud: the copy on this computer goes too, hidden for good.
            EXPECT_FALSE(LocalRecordingStore::load(first)) << "the local copy is deleted";
            EXPECT_EQ(model->recordings().state().recordingDismissals.get().value(first).reason,
                      RecordingDismissal::Reason::cloudDeleted);
        } else {
            EXPECT_FALSE(isSynced(first));
        }
        EXPECT_EQ(batches(second).size(), refusal.nextSent ? 1u : 0u);
        EXPECT_EQ(isSynced(second), refusal.nextSent);
        EXPECT_EQ(model->account().state().accountRestrictions.get().current().has_value(), refusal.restricted);
        EXPECT_FALSE(banner()) << "a reconcile never speaks";
        LocalRecordingStore::deleteRecording(first);
        LocalRecordingStore::deleteRecording(second);
    }
}

// Marking a recording synced changes only that in its file: a rename that arrived while
// the request ran stays, an outline this version cannot read stays, and the model's outline
// goes only where the file has none.
TEST_F(TranscriptReconcileTest, MarkingARecordingSyncedKeepsWhatChangedMeanwhileAndWhatItCannotRead)
{
    build(QStringLiteral("user-1"));
    const Recording renamed = saved(QStringLiteral("renamed"), finals(1));
    const QJsonObject unreadable{{QStringLiteral("targetLanguage"), QStringLiteral("tlh")},
                                 {QStringLiteral("format"), 9}};
    Recording withUnreadable = saved(QStringLiteral("odd-outline"), finals(1));
    {
        // Edited as JSON because a Recording has no way to hold an outline in this form. The other
        // fields of the file are kept as they were saved.
        QJsonObject object = fileObject(withUnreadable.id);
        object.insert(QStringLiteral("liveOutline"), unreadable);
        QFile file(metadataFile(withUnreadable.id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    // Loaded again to get the copy the application would have: its outline is empty although the
    // file has one. Saving such a copy whole would lose the field, so marking must leave it alone.
    withUnreadable = *LocalRecordingStore::load(withUnreadable.id);
    ASSERT_FALSE(withUnreadable.liveOutline);
    const Recording outlined = saved(QStringLiteral("outlined"), finals(1));

    // The library shows all three; only its copy of the last has an outline.
    const LiveOutline known(QStringLiteral("outlined"), LanguageCode::mandarin, 1, LiveOutlineSessionKind::lecture,
                            LiveOutlineTagMeaning::importance, {}, {},
                            QDateTime(QDate(2026, 9, 1), QTime(10, 0), QTimeZone::utc()));
    // Only the copy in the model's list has the outline; the file and the copy handed to the pass
    // have none. If the file has it afterwards, it came from the list.
    Recording shown = outlined;
    shown.liveOutline = known;
    ModelTestAccess::state(model->recordings()).recordings.set({renamed, withUnreadable, shown});

    // The id is captured by value, since the lambda runs later and on another thread. It saves the
    // new title while the pass still holds a copy without it, so writing that copy back would undo
    // the rename.
    whileReconciling(renamed.id, [id = renamed.id] {
        Recording changed = *LocalRecordingStore::load(id);
        changed.title = QStringLiteral("Thermodynamics, week 3");
        LocalRecordingStore::save(changed);
    });
    reconcile(std::vector<Recording>{renamed, withUnreadable, outlined});

    const std::optional<Recording> afterRename = LocalRecordingStore::load(renamed.id);
    ASSERT_TRUE(afterRename);
    EXPECT_TRUE(afterRename->transcriptSyncedAt);
    EXPECT_EQ(afterRename->title, QStringLiteral("Thermodynamics, week 3"));
    EXPECT_EQ(afterRename->transcriptSegments, renamed.transcriptSegments);

    EXPECT_TRUE(isSynced(withUnreadable.id));
    // Compared as raw JSON, because loading would show no outline whether the field was kept or
    // lost.
    EXPECT_EQ(fileObject(withUnreadable.id).value(QStringLiteral("liveOutline")).toObject(), unreadable);

    const std::optional<Recording> afterOutline = LocalRecordingStore::load(outlined.id);
    ASSERT_TRUE(afterOutline);
    EXPECT_TRUE(afterOutline->transcriptSyncedAt);
    EXPECT_EQ(afterOutline->liveOutline, known);

    // The published list follows the files.
    for (const Recording &listed : model->recordings().state().recordings.get()) {
        SCOPED_TRACE(listed.id.toStdString());
        // The list has to be given the same time as the file; otherwise a recording shown as
        // unsynced could be taken for one still due.
        EXPECT_EQ(listed.transcriptSyncedAt, LocalRecordingStore::load(listed.id)->transcriptSyncedAt);
    }
}

TEST_F(TranscriptReconcileTest, ARecordingDeletedWhileItsRequestRanIsNotWrittenBack)
{
    build(QStringLiteral("user-1"));
    const Recording doomed = saved(QStringLiteral("doomed"), finals(3));
    whileReconciling(doomed.id, [id = doomed.id] { LocalRecordingStore::deleteRecording(id); });
    reconcile();
    // Shows that the request did go out, so the deletion fell between sending and marking and not
    // before the pass.
    EXPECT_EQ(batches(doomed.id).size(), 1u);
    // Looks for the file itself, because marking has to load what is there and give up when
    // nothing is, and not save the copy it started with.
    EXPECT_FALSE(QFile::exists(metadataFile(doomed.id)));
}

TEST_F(TranscriptReconcileTest, ADismissalOrAnAccountChangeWhileTheRequestRanLeavesTheRecordingUnmarked)
{
    build(QStringLiteral("user-1"));
    const Recording dismissed = saved(QStringLiteral("dismissed"), finals(1));
    // The answer is a success, so if the recording stays unmarked, that is due to what changed
    // while it was held back.
    backend.queueAnswer("POST", reconcilePath(dismissed.id), heldAnswer(StandInAnswer::json(200, "{}")));
    bool done = false;
    QCoro::Task<void> running = finishInto(model->recordings().reconcileTranscript(), done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches(dismissed.id).size() == 1; }, 20000));
    ModelTestAccess::state(model->recordings()).recordingDismissals.set(
        {{dismissed.id, RecordingDismissal{RecordingDismissal::Reason::cloudDeleted, false}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    // The dismissal was absent when the pass chose the recording, so it must be looked up again
    // after the answer and before the mark is written.
    EXPECT_FALSE(isSynced(dismissed.id));
}

} // namespace
