// Renaming a recording through the model: on this computer only, or on the stand-in back
// end over loopback for a recording the cloud knows, with the new title shown at once and
// the previous one back when the service refuses.

#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AuthManagerTestSupport.h"
#include "model/RemoteRecording.h"
#include "recordings/RecordingName.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;
using namespace WorkbenchTest;

// GoogleTest prints the fields through this when a comparison fails. It is declared ahead of the
// tests and outside the unnamed namespace, because the lookup goes by the namespace of the
// argument's type.
void PrintTo(const RecordingTitleFields &fields, std::ostream *out);

namespace {

// The expected texts are spelled out, so a change of wording in the program fails these tests.
// This one covers a server error, a recording in Recently Deleted and an unreachable service
// alike; only a 404 gets the text that follows.
const QString renameConnectionText =
    QStringLiteral("Couldn't rename this recording. Check your connection and try again.");
const QString renameGoneText = QStringLiteral("This recording no longer exists.");
const QString renameLoadingText = QStringLiteral("Your library is still loading. Try renaming it again in a moment.");
const QString renameSignInText = QStringLiteral("Sign in to rename this recording.");

// A finished recording of user-1 with an automatic title.
Recording titledRecording(const QString &id)
{
    // Every title field gets a value, so a rename that loses or alters one of them shows in a
    // comparison of titleFields().
    Recording r = RecordingStoreTest::recording(id);
    r.ownerId = QStringLiteral("user-1");
    r.title = QStringLiteral("Lecture of 2025-03-01 09:00");
    r.titleSource = RecordingTitleSource::ai;
    r.category = QStringLiteral("Lecture");
    r.keywords = {QStringLiteral("entropy"), QStringLiteral("heat")};
    r.titleStatus = RecordingTitleStatus::done;
    return r;
}

// The same recording as the service holds it, with fields of its own that a successful
// rename brings over.
RemoteRecording cloudCopy(const Recording &local)
{
    RemoteRecording remote;
    remote.id = local.id;
    remote.createdAt = local.createdAt;
    remote.status = QStringLiteral("ended");
    remote.title = local.title;
    remote.titleSource = local.titleSource;
    // Category and keywords differ from the local "Lecture" and "entropy, heat": after a rename
    // they tell whether the fields came from the service or stayed local.
    remote.category = QStringLiteral("Physics");
    remote.keywords = {QStringLiteral("thermodynamics")};
    remote.titleStatus = RecordingTitleStatus::done;
    return remote;
}

// Moves the answer of a running rename into an optional the test can poll while the event loop
// turns. The task is held by value in the coroutine, but `result` is a reference and must outlive
// it.
QCoro::Task<void> renameInto(QCoro::Task<bool> rename, std::optional<bool> &result)
{
    result = co_await std::move(rename);
}

class RecordingRenameTest : public ModelTest
{
protected:
    // Signed in as user-1 against the stand-in (or against `base`), with the first cloud
    // listing arrived unless told otherwise.
    WorkbenchModel &signedIn(std::optional<QUrl> base = std::nullopt, bool listed = true)
    {
        // The old model goes first and the event loop is given a turn, so that its remaining work
        // is not mixed with that of the new model, which uses the same store and defaults.
        model.reset();
        settle();
        const QString token =
            backend.acceptToken(QStringLiteral("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
        model = std::make_unique<WorkbenchModel>(base.value_or(backend.apiBaseURL()), std::nullopt, token,
                                                 HTTPSession(), *noteStore, anonymousOwnerID, playback.get(),
                                                 *defaults, platform);
        settle();
        ModelTestAccess::state(model->recordings()).hasListedCloudRecordings.set(listed);
        return *model;
    }

    WorkbenchModel &signedOut()
    {
        model.reset();
        settle();
        makeModel();
        settle();
        return *model;
    }

    // The recording in its file and the listing; with `inCloud`, also on the stand-in and
    // among the ids the cloud listing reported.
    void add(const Recording &r, bool inCloud)
    {
        // The file and the listing are filled separately, because shown() reads the one in memory
        // and inFile() the one on disk, and a rename has to change both.
        LocalRecordingStore::save(r);
        ModelTestAccess::state(model->recordings()).recordings.modify([&](std::vector<Recording> &listed) {
            listed.push_back(RecordingStoreTest::listed(r));
            return true;
        });
        if (!inCloud)
            return;
        ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs.insert(r.id);
        const RemoteRecording remote = cloudCopy(r);
        backend.onServerThread(
            [&](StandInServer &, StandInState &state) { state.recordings.seed(QStringLiteral("user-1"), remote); });
    }

    [[nodiscard]] bool rename(const QString &id, const QString &name)
    {
        return runCoro(model->recordings().renameRecording(id, name), 30s);
    }

    [[nodiscard]] RecordingTitleFields shown(const QString &id) const
    {
        // A missing recording is reported as a test failure and yields empty fields, so the null
        // pointer is not followed.
        const Recording *r = model->recordings().recording(id);
        EXPECT_TRUE(r) << id.toStdString();
        return r ? r->titleFields() : RecordingTitleFields{};
    }

    [[nodiscard]] static RecordingTitleFields inFile(const QString &id)
    {
        const std::optional<Recording> r = LocalRecordingStore::load(id);
        EXPECT_TRUE(r) << id.toStdString();
        return r ? r->titleFields() : RecordingTitleFields{};
    }

    [[nodiscard]] QList<RecordedRequest> renameRequests() const
    {
        QList<RecordedRequest> patches;
        for (const RecordedRequest &request : backend.requests()) {
            if (request.method == "PATCH" && request.path().startsWith("/api/v1/recordings/"))
                patches.append(request);
        }
        return patches;
    }

    [[nodiscard]] std::optional<QString> banner() const { return model->account().banner().bannerError.get(); }

    StandInBackend backend;
};

} // namespace

// An unset source or status prints as -1 and an unset text as "(none)", which keeps them apart
// from an enumerator of value 0 and from an empty string.
void PrintTo(const RecordingTitleFields &fields, std::ostream *out)
{
    *out << '{' << fields.title.value_or(QStringLiteral("(none)")).toStdString() << ", source "
         << (fields.titleSource ? int(*fields.titleSource) : -1) << ", "
         << fields.category.value_or(QStringLiteral("(none)")).toStdString() << ", ["
         << fields.keywords.join(u',').toStdString() << "], status "
         << (fields.titleStatus ? int(*fields.titleStatus) : -1) << '}';
}

// A recording only on this computer takes the name at once and keeps its other title
// fields; nothing goes to the service, signed in or not.
TEST_F(RecordingRenameTest, ARecordingOnlyOnThisComputerIsRenamedHere)
{
    const struct
    {
        const char *what;
        bool signedIn;
        const char16_t *typed;
        // The title is trimmed before it is stored: the spaces and the line break around
        // "Thermodynamics, week 3" are gone. A name that is blank after trimming removes both the
        // title and its source.
        std::optional<QString> title;
        std::optional<RecordingTitleSource> source;
    } cases[] = {
        {"signed out", false, u"  Thermodynamics, week 3 \n", QStringLiteral("Thermodynamics, week 3"),
         RecordingTitleSource::user},
        {"signed out, the empty name", false, u"   ", std::nullopt, std::nullopt},
        {"signed in, not in the cloud", true, u"Entropy", QStringLiteral("Entropy"), RecordingTitleSource::user},
        {"signed in, not in the cloud, the empty name", true, u"", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.signedIn)
            signedIn();
        else
            signedOut();
        // Signed out, only a recording of nobody's account may be renamed: no title status.
        Recording local = titledRecording(QStringLiteral("local-rec"));
        local.ownerId = c.signedIn ? QStringLiteral("user-1") : anonymousOwnerID;
        if (!c.signedIn)
            local.titleStatus.reset();
        add(local, false);
        backend.clearRequests();

        EXPECT_TRUE(rename(local.id, QString::fromUtf16(c.typed)));

        // Starting from the recording's own fields and changing two of them also checks that
        // category, keywords and status are left as they were.
        RecordingTitleFields expected = local.titleFields();
        expected.title = c.title;
        expected.titleSource = c.source;
        EXPECT_EQ(shown(local.id), expected);
        EXPECT_EQ(inFile(local.id), expected);
        EXPECT_TRUE(renameRequests().isEmpty());
        EXPECT_FALSE(banner());
    }
}

// The new title shows while the request is under way; the service's answer then decides
// every title field.
TEST_F(RecordingRenameTest, ACloudRecordingShowsTheNewTitleAtOnceAndThenTheServicesFields)
{
    const struct
    {
        const char *what;
        const char16_t *typed;
        QString sent;
        // An empty name leaves the choice of a title to the service, so there is nothing to show
        // yet and the old title stays until the answer comes.
        bool showsAtOnce;
    } cases[] = {
        {"a name", u" Heat engines ", QStringLiteral("Heat engines"), true},
        {"the empty name", u"", QStringLiteral(""), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        signedIn();
        const Recording local = titledRecording(QStringLiteral("cloud-rec"));
        add(local, true);
        backend.clearRequests();
        // The service's answer, held back so that the title in between can be seen.
        RemoteRecording answer = cloudCopy(local);
        answer.title = c.sent.isEmpty() ? QStringLiteral("Lecture on heat") : c.sent;
        answer.titleSource = c.sent.isEmpty() ? RecordingTitleSource::ai : RecordingTitleSource::user;
        StandInAnswer held = StandInAnswer::json(200, QJsonDocument(answer.toJson()).toJson());
        held.delay = 1s;
        backend.queueAnswer("PATCH", "/api/v1/recordings/cloud-rec", held);

        std::optional<bool> result;
        // A QCoro task starts when it is called, so the title has changed and the request is on
        // its way before anything awaits the result.
        QCoro::Task<bool> request = model->recordings().renameRecording(local.id, QString::fromUtf16(c.typed));
        QCoro::Task<void> running = renameInto(std::move(request), result);
        ASSERT_TRUE(waitUntil([&] { return !renameRequests().isEmpty(); }));
        // For " Heat engines " the title becomes "Heat engines" with the source user, while the
        // category stays "Lecture" and the keywords stay "entropy" and "heat". For the empty name
        // nothing changes.
        RecordingTitleFields meanwhile = local.titleFields();
        if (c.showsAtOnce) {
            meanwhile.title = c.sent;
            meanwhile.titleSource = RecordingTitleSource::user;
        }
        EXPECT_EQ(shown(local.id), meanwhile);
        EXPECT_EQ(inFile(local.id), meanwhile);

        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20s));
        EXPECT_TRUE(*result);
        const QList<RecordedRequest> sent = renameRequests();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.front().path(), QByteArray("/api/v1/recordings/cloud-rec"));
        // The title is the only member of the body, already trimmed; the empty name travels as ""
        // and not as null or a missing member.
        EXPECT_EQ(QJsonDocument::fromJson(sent.front().body).object(), (QJsonObject{{s("title"), c.sent}}));
        // Now the service's fields replace the local ones: the category turns from "Lecture" to
        // "Physics" and the keywords become "thermodynamics".
        EXPECT_EQ(shown(local.id), answer.titleFields());
        EXPECT_EQ(inFile(local.id), answer.titleFields());
        EXPECT_FALSE(banner());
        // A listing asked for before the rename no longer restores the old title.
        EXPECT_GT(ModelTestAccess::bookkeeping(model->recordings()).recordingTitleChangeByID.value(local.id, 0), 0);
    }
}

// A refused or failed request puts back the title shown before, the automatic one
// included, and says why in the banner.
TEST_F(RecordingRenameTest, AFailedCloudRenameRestoresThePreviousTitleAndSaysWhy)
{
    enum class Failure { unknownToTheService, serverError, trashed, unreachable };
    const struct
    {
        const char *what;
        Failure failure;
        QString banner;
    } cases[] = {
        {"404: the service no longer has it", Failure::unknownToTheService, renameGoneText},
        {"500", Failure::serverError, renameConnectionText},
        {"409: in Recently Deleted", Failure::trashed, renameConnectionText},
        {"no connection", Failure::unreachable, renameConnectionText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.failure == Failure::unreachable)
            signedIn(QUrl(QStringLiteral("http://127.0.0.1:9/api")));
        else
            signedIn();
        const Recording local = titledRecording(QStringLiteral("failing-rec"));
        add(local, c.failure != Failure::unknownToTheService);
        if (c.failure == Failure::unknownToTheService)
            ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs.insert(local.id); // listed once, gone since
        if (c.failure == Failure::serverError) {
            backend.queueAnswer("PATCH", "/api/v1/recordings/failing-rec",
                                StandInAnswer::json(500, R"({"error":"internal"})"));
        }
        if (c.failure == Failure::trashed) {
            // This has to follow add(), which puts the record there; find() would have nothing to
            // point at before.
            backend.onServerThread([&](StandInServer &, StandInState &state) {
                state.recordings.find(QStringLiteral("user-1"), local.id)->record.trashedAt = local.createdAt;
            });
        }

        EXPECT_FALSE(rename(local.id, QStringLiteral("Heat engines")));

        // All title fields are compared, so the source has to return from user to ai along with
        // the title.
        EXPECT_EQ(shown(local.id), local.titleFields());
        EXPECT_EQ(inFile(local.id), local.titleFields());
        EXPECT_EQ(banner(), c.banner);
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        backend.clearRequests();
    }
}

// Renames the model refuses before anything changes, and the reason the menu entry shows.
TEST_F(RecordingRenameTest, ARenameThatCannotBeDoneNowChangesNothing)
{
    // An anonymous account here still has its token but works in the anonymous workspace;
    // signedInLoading has an account whose first cloud listing has not arrived.
    enum class Account { signedOut, anonymous, signedInLoading, signedIn };
    const auto accountLinked = [](Recording r) { return r; };
    // The base of the shapes below: once nothing of the account is left, each of them changes one
    // more field, so the outcome can be put down to that field.
    const auto withoutAccountTraces = [this](Recording r) {
        r.ownerId = anonymousOwnerID;
        r.titleStatus.reset();
        return r;
    };
    const auto syncedTranscript = [&](Recording r) {
        r = withoutAccountTraces(r);
        r.transcriptSyncedAt = r.createdAt;
        return r;
    };
    const auto titleStatusOnly = [&](Recording r) {
        r = withoutAccountTraces(r);
        r.titleStatus = RecordingTitleStatus::pending;
        return r;
    };
    // The owner "local-user" is nobody's account either, so this recording can be renamed while
    // signed out.
    const auto localUser = [&](Recording r) {
        r = withoutAccountTraces(r);
        r.ownerId = QStringLiteral("local-user");
        return r;
    };
    const struct
    {
        const char *what;
        Account account;
        std::function<Recording(Recording)> shape;
        QString id;   // the id asked for
        QString name; // the name typed
        // The block reason concerns the recording alone and is known before a name is typed, while
        // the banner is the outcome of the attempt. So a name of 81 characters has no block reason
        // but fills the banner, and an unknown id fills neither.
        std::optional<QString> blockReason;
        std::optional<QString> banner;
        bool renamed;
    } cases[] = {
        {"a name too long", Account::signedIn, accountLinked, s("rec"), QString(81, u'x'), std::nullopt,
         RecordingName::lengthMessage(), false},
        {"a tab inside the name", Account::signedOut, localUser, s("rec"), s("Week\t3"), std::nullopt,
         RecordingName::lengthMessage(), false},
        {"an unknown id", Account::signedIn, accountLinked, s("elsewhere"), s("Name"), std::nullopt, std::nullopt,
         false},
        {"the first listing still on its way", Account::signedInLoading, accountLinked, s("rec"), s("Name"),
         QStringLiteral("Loading your library…"), renameLoadingText, false},
        {"signed out, the account's recording", Account::signedOut, accountLinked, s("rec"), s("Name"),
         renameSignInText, renameSignInText, false},
        {"signed out, a synced transcript", Account::signedOut, syncedTranscript, s("rec"), s("Name"),
         renameSignInText, renameSignInText, false},
        {"signed out, a title status", Account::signedOut, titleStatusOnly, s("rec"), s("Name"), renameSignInText,
         renameSignInText, false},
        {"anonymous, the account's recording", Account::anonymous, accountLinked, s("rec"), s("Name"),
         renameSignInText, renameSignInText, false},
        {"signed out, the anonymous owner's", Account::signedOut, withoutAccountTraces, s("rec"), s("Name"),
         std::nullopt, std::nullopt, true},
        {"signed out, the local user's", Account::signedOut, localUser, s("rec"), s("Name"), std::nullopt,
         std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.account) {
        case Account::signedOut:
            signedOut();
            break;
        case Account::anonymous:
            signedIn();
            ModelTestAccess::setAnonymousWorkspace(model->account(), true);
            break;
        case Account::signedInLoading:
            signedIn(std::nullopt, false);
            break;
        case Account::signedIn:
            signedIn();
            break;
        }
        const Recording local = c.shape(titledRecording(s("rec")));
        // With an account the recording is also in the cloud, so a refusal that came too late
        // would send a PATCH and be caught by the check at the end of the pass.
        add(local, c.account != Account::signedOut);
        backend.clearRequests();

        EXPECT_EQ(model->recordings().recordingRenameBlockReason(local), c.blockReason);
        EXPECT_EQ(rename(c.id, c.name), c.renamed);
        EXPECT_EQ(banner(), c.banner);
        if (!c.renamed) {
            EXPECT_EQ(shown(local.id), local.titleFields());
            EXPECT_EQ(inFile(local.id), local.titleFields());
        }
        // This holds for the two renames that succeed as well, as both are done signed out and
        // stay on this computer.
        EXPECT_TRUE(renameRequests().isEmpty());
    }
}

// Two renames in flight are not queued: when the first fails after the second succeeded,
// the second's title stays instead of the one shown before both.
TEST_F(RecordingRenameTest, AFailedRenameDoesNotUndoALaterOneThatSucceeded)
{
    signedIn();
    const Recording local = titledRecording(QStringLiteral("twice-rec"));
    add(local, true);
    backend.clearRequests();
    StandInAnswer slowFailure = StandInAnswer::json(500, R"({"error":"internal"})");
    slowFailure.delay = 1s;
    // One failure is queued, so it goes to whichever PATCH arrives first; the next one is answered
    // from the seeded recording.
    backend.queueAnswer("PATCH", "/api/v1/recordings/twice-rec", slowFailure);

    std::optional<bool> first;
    QCoro::Task<bool> firstRequest = model->recordings().renameRecording(local.id, QStringLiteral("First"));
    QCoro::Task<void> firstRunning = renameInto(std::move(firstRequest), first);
    // The second rename waits until the first has arrived, which makes sure the slow failure is
    // the first one's.
    ASSERT_TRUE(waitUntil([&] { return renameRequests().size() == 1; }));
    std::optional<bool> second;
    QCoro::Task<bool> secondRequest = model->recordings().renameRecording(local.id, QStringLiteral("Second"));
    QCoro::Task<void> secondRunning = renameInto(std::move(secondRequest), second);
    // The second finishes almost at once and the first after about a second, so the failure is
    // handled with "Second" already in place.
    ASSERT_TRUE(waitUntil([&] { return first.has_value() && second.has_value(); }, 20s));

    EXPECT_FALSE(*first);
    EXPECT_TRUE(*second);
    ASSERT_TRUE(model->recordings().recording(local.id));
    // Putting back what was shown before the first rename would bring back "Lecture of 2025-03-01
    // 09:00" and undo a title the service has accepted.
    EXPECT_EQ(model->recordings().recording(local.id)->title, QStringLiteral("Second"));
    EXPECT_EQ(inFile(local.id).title, QStringLiteral("Second"));
    EXPECT_EQ(banner(), renameConnectionText);
}
