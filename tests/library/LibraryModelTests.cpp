// The library model on its own: the account's workspace, a fake of what it asks of the
// recordings, a real notes model, a note store in a temporary folder and a manual clock,
// against the stand-in back end.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesHost.h"
#include "notes/NotesModelParts.h"
#include "recordings/RecordingStoreTestSupport.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "workspace/ModelTestAccess.h"
#include "workspace/SheetErrorCapture.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Reason = RecordingDismissal::Reason;

// What the recordings' side would answer, and every change the library asked of it. Nothing
// is in the cloud, recorded or selected unless a test says so.
class FakeLibraryHost final : public LibraryHost
{
public:
    // The yes-or-no answers log their own names before replying, so a test can compare the whole
    // `calls` list and prove which questions were put and which were not.
    [[nodiscard]] bool isCloudRecording(const QString &) const override
    {
        // Logging from a const method works because `calls` is mutable; the const questions would
        // otherwise leave no trace to check.
        calls.append(s("isCloudRecording"));
        return false;
    }
    [[nodiscard]] bool isLiveRecordingBusy() const override
    {
        calls.append(s("isLiveRecordingBusy"));
        return false;
    }
    [[nodiscard]] bool isActiveRecording(const QString &id) const override
    {
        calls.append(s("isActiveRecording"));
        // While `activeRecording` is empty this compares unequal to any id, even an empty string,
        // so nothing is active until a test names a recording.
        return activeRecording == id;
    }
    [[nodiscard]] Recording recordingFromRemote(const RemoteRecording &remote) const override
    {
        // Fills in the id, owner, creation time and title, with an empty title when the remote has
        // none. `trashedAt` is left out on purpose of the fake's narrow answer: a row that shows
        // it must have got it from the library.
        calls.append(s("recordingFromRemote"));
        Recording recording;
        recording.id = remote.id;
        recording.ownerId = s("alice");
        recording.createdAt = remote.createdAt;
        recording.title = remote.title.value_or(QString());
        return recording;
    }

    // Hands out a reference to the fake's own hash, so a later dismissal or replacement is visible
    // through it. A caller that needs the earlier contents has to copy them first.
    [[nodiscard]] const QHash<QString, RecordingDismissal> &recordingDismissals() const override
    {
        calls.append(s("recordingDismissals"));
        return dismissals;
    }
    void dismissRecording(const QString &id, Reason reason) override
    {
        calls.append(s("dismissRecording"));
        // The list keeps repeats while the hash below keeps one entry per id, so dismissing the
        // same recording twice shows here as two entries.
        dismissalsMade.append(id);
        dismissals.insert(id, RecordingDismissal{reason, false});
    }
    void replaceRecordingDismissals(QHash<QString, RecordingDismissal> replacement, bool persist) override
    {
        calls.append(s("replaceRecordingDismissals"));
        // Swaps the whole set at once and leaves `dismissalsMade` alone. A test can therefore tell
        // a bulk replacement from single dismissals.
        dismissals = std::move(replacement);
        lastReplacementSaved = persist;
    }

    void stampLocalRecordingChange(const std::optional<QString> &) override
    {
        calls.append(s("stampLocalRecordingChange"));
    }
    void changeShownRecording(const QString &, const std::function<void(Recording &)> &) override
    {
        calls.append(s("changeShownRecording"));
    }
    // There is nothing to await, but `co_return` is what makes the body a coroutine. QCoro's Task
    // starts at the call, so the id is recorded before the caller awaits the result.
    [[nodiscard]] QCoro::Task<void> removeRecordingFromLists(QString id) override
    {
        calls.append(s("removeRecordingFromLists"));
        removedFromLists.append(id);
        co_return;
    }
    void removeTrashedFromLibrary(const QSet<QString> &ids) override
    {
        calls.append(s("removeTrashedFromLibrary"));
        // A set merges the ids of several calls and drops their order, so tests compare which
        // recordings were taken out, not how many calls it took.
        takenOutAsTrashed.unite(ids);
    }
    [[nodiscard]] std::optional<QString> selectedRecordingID() const override
    {
        calls.append(s("selectedRecordingID"));
        return std::nullopt;
    }
    [[nodiscard]] QCoro::Task<void> showMovedSelection(std::optional<QString>) override
    {
        calls.append(s("showMovedSelection"));
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> applyRestoredRecording(Recording recording, std::optional<RemoteRecording>,
                                                           std::optional<QString>, std::optional<QString>) override
    {
        calls.append(s("applyRestoredRecording"));
        // Of the arguments only the recording's id is kept; the unnamed ones are dropped and
        // cannot be checked through this fake.
        restored.append(recording.id);
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> relistRecordings() override
    {
        calls.append(s("relistRecordings"));
        co_return;
    }
    void stopPlaybackOf(const QString &id) override
    {
        calls.append(s("stopPlaybackOf"));
        // A list rather than a set, so that stopping the same recording twice would be seen.
        playbackStopped.append(id);
    }

    [[nodiscard]] QCoro::Task<void> uploadRecordingAudioNow(QString) override
    {
        calls.append(s("uploadRecordingAudioNow"));
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> skipPendingUpload(QString) override
    {
        calls.append(s("skipPendingUpload"));
        co_return;
    }

    // Set by a test to make one recording the active one; empty means that none is.
    std::optional<QString> activeRecording;
    // Tests fill this beforehand to stand for earlier dismissals and read it afterwards for the
    // outcome.
    QHash<QString, RecordingDismissal> dismissals;

    // Every method asked, in order.
    mutable QStringList calls;
    QStringList dismissalsMade;
    // Empty until a replacement is made. Comparing it with true therefore proves both that the
    // call came and that it asked for saving; only the last call's flag is kept.
    std::optional<bool> lastReplacementSaved;
    QStringList removedFromLists;
    QSet<QString> takenOutAsTrashed;
    QStringList restored;
    QStringList playbackStopped;
};

// What the main window answers the notes: no recording runs, and the courses and notebooks
// are the library's, as the model under test lists them.
class LibraryNotesHost final : public NotesHost
{
public:
    [[nodiscard]] bool isRecording() const override { return false; }
    [[nodiscard]] NoteAnchor activeRecordingAnchor() const override { return {}; }
    [[nodiscard]] LanguageCode selectedOutputLanguage() const override { return LanguageCode::japanese; }
    // From here on the answers that concern the library go through the `library` pointer without a
    // null check, so it has to be set before the notes model asks for courses or notebooks.
    [[nodiscard]] bool libraryListsLoaded() const override { return library->libraryListsLoaded(); }
    [[nodiscard]] const std::vector<RemoteCourseSpace> &courseSpaces() const override
    {
        // A reference into the library's state rather than a copy, so the notes see the same list
        // the library holds.
        return library->state().courseSpaces.get();
    }
    [[nodiscard]] bool hasTrashedCourseSpace() const override { return library->hasTrashedCourseSpace(); }
    [[nodiscard]] std::optional<std::vector<RemoteNotebook>> notebooks(const QString &courseID) const override
    {
        return library->notebooks(courseID);
    }
    void containerCreatedOnServer() override { library->containerCreatedOnServer(); }

    // Not owned. The fixture's constructor points it at its own library model.
    LibraryModel *library = nullptr;
};

// Both times are fixed in UTC, so the expected values do not depend on the machine's zone. The
// deletion falls 26 hours after the lecture: 8:00 on the 14th to 10:00 on the 15th.
const QDateTime lectureStart(QDate(2026, 9, 14), QTime(8, 0), QTimeZone::utc());
const QDateTime trashedOn(QDate(2026, 9, 15), QTime(10, 0), QTimeZone::utc());

// In a home of its own: the library reads and deletes this computer's recordings there.
class LibraryModelTest : public RecordingStoreTest::StoreTest,
                         protected NotesTest::NotesModelParts<LibraryNotesHost>
{
protected:
    // The body runs after the bases and members are built, so the host gets the address of a
    // finished library. The two refer to each other, and this closes the circle.
    LibraryModelTest() { host.library = &library; }

    // What the workspace does when another account signs in.
    void changeAccountTo(const QString &subject)
    {
        workspace.setAccessToken(backend.acceptToken(subject, NotesTest::tokenOf(subject)));
        workspace.clearAccountDetails();
        workspace.beginNewOwner();
    }

    // A finished cloud recording of alice's, in "Recently Deleted" when `trashed`.
    void seedRecording(const QString &id, bool trashed)
    {
        RemoteRecording remote;
        remote.id = id;
        remote.createdAt = lectureStart;
        remote.durationMs = 60000;
        remote.status = s("ended");
        if (trashed) {
            remote.trashedAt = trashedOn;
            // The stand-in purges what is due by its own clock, the wall clock.
            remote.purgeAfter = QDateTime::currentDateTimeUtc().addDays(30);
        }
        backend.onServerThread(
            [&](StandInServer &, StandInState &state) { state.recordings.seed(s("alice"), remote); });
    }

    // Alice's library: "Physics" with "Week 1", "Old" in Recently Deleted, and a recording there.
    // Returns Week 1.
    RemoteNotebook seedAlicesLibrary()
    {
        // The client is the workspace's current one, so this must run while alice is signed in.
        // After a change of account the same calls would fill another library.
        const SessionAPIClient alice = workspace.apiClient();
        // Each call is run to its end before the next, as the notebook needs the id the server
        // gave its course.
        const RemoteCourseSpace physics = runCoro(alice.createCourseSpace(s("Physics")));
        const RemoteNotebook week1 = runCoro(alice.createNotebook(s("Week 1"), physics.id));
        const RemoteCourseSpace old = runCoro(alice.createCourseSpace(s("Old")));
        // The course is created and then moved to the trash, which leaves one course in the normal
        // listing and one in Recently Deleted.
        runCoro(alice.trashContainer(LibraryContainerKind::courseSpace, old.id));
        seedRecording(s("t-1"), true);
        return week1;
    }

    static Recording alicesRecording(const QString &id)
    {
        // The owner is set to match the one the fake host gives to remote recordings, so local and
        // cloud copies belong to the same account.
        Recording recording = RecordingStoreTest::recording(id, lectureStart);
        recording.ownerId = s("alice");
        return recording;
    }

    [[nodiscard]] qsizetype requestsTo(const QByteArray &method, const QByteArray &path) const
    {
        // Works on a snapshot of the requests recorded since the last `clearRequests`. The path
        // must match in full, so a request for a course's notebooks is not counted as one for the
        // courses.
        const QList<RecordedRequest> sent = backend.requests();
        return std::ranges::count_if(
            sent, [&](const RecordedRequest &r) { return r.method == method && r.path() == path; });
    }

    void expectNothingOfThePreviousAccount() const
    {
        // These are expectations, not assertions, so one run reports every leftover instead of
        // stopping at the first.
        const WorkbenchLibraryState &state = library.state();
        EXPECT_TRUE(state.courseSpaces.get().empty());
        EXPECT_TRUE(state.notebooks.get().empty());
        EXPECT_TRUE(state.notebooksByCourse.get().isEmpty());
        EXPECT_FALSE(library.libraryListsLoaded());
        EXPECT_TRUE(state.trashedRecordings.get().empty());
        EXPECT_TRUE(state.trashedContainers.get().empty());
        EXPECT_EQ(state.libraryNotice.get(), std::nullopt);
        EXPECT_FALSE(state.supportsRecordingTrash.get());
        EXPECT_FALSE(state.supportsContainerTrash.get());
        // Unanswered: the new account's first reload asks the server again.
        EXPECT_EQ(ModelTestAccess::bookkeeping(library).recordingTrashProbe, std::nullopt);
        EXPECT_EQ(ModelTestAccess::bookkeeping(library).containerTrashProbe, std::nullopt);
        EXPECT_EQ(notes.state().courseSpaceID.get(), std::nullopt)
            << "the new account's notes would go to a course of the previous one";
    }

    // Declared before the library, which keeps a use of it: members are built in this order and
    // destroyed in reverse, so the host outlives the model.
    FakeLibraryHost libraryHost;
    LibraryModel library{workspace, libraryHost, notes, store, clock};
};

TEST_F(LibraryModelTest, ANewAccountFindsNoCourseNotebookTrashNoticeOrProbeOfThePreviousOne)
{
    seedAlicesLibrary();
    // Two reloads are needed to fill everything: this one brings the courses and notebooks, the
    // next the trashed recordings and containers.
    runCoro(library.reloadCourseSpacesWithNotebooks());
    runCoro(library.reloadTrashedContainers());
    library.postLibraryNotice(s("Recording deleted permanently."));
    const WorkbenchLibraryState &state = library.state();
    // The state must be full before the change. With an empty library the final check would pass
    // without showing that anything was cleared.
    ASSERT_FALSE(state.courseSpaces.get().empty());
    ASSERT_FALSE(state.notebooks.get().empty());
    ASSERT_FALSE(state.trashedRecordings.get().empty());
    ASSERT_FALSE(state.trashedContainers.get().empty());
    ASSERT_TRUE(state.supportsRecordingTrash.get() && state.supportsContainerTrash.get());
    ASSERT_TRUE(library.libraryListsLoaded());

    changeAccountTo(s("bob"));

    expectNothingOfThePreviousAccount();
}

TEST_F(LibraryModelTest, AListingAskedForByThePreviousAccountIsNotAppliedAfterTheChange)
{
    const RemoteNotebook week1 = seedAlicesLibrary();
    // The notebooks, held back long enough for the account to change while they are on their way.
    StandInAnswer heldNotebooks
        = StandInAnswer::json(200, QJsonDocument(QJsonArray{week1.toJson()}).toJson(QJsonDocument::Compact));
    // The delay leaves time to see the request arrive and to change the account while its answer
    // is still pending.
    heldNotebooks.delay = 400ms;
    const struct
    {
        const char *name;
        // Holds either a pointer to a member function, called on the model passed in, or a lambda
        // that first prepares an argument.
        std::function<QCoro::Task<void>(LibraryModel &)> reload;
        QByteArray inFlight; // the request whose answer comes after the change
        std::optional<StandInAnswer> held; // none: the change comes before any answer
    } cases[] = {
        {"the courses", &LibraryModel::reloadCourseSpacesWithNotebooks, "/api/v1/course-spaces", std::nullopt},
        {"the current course's notebooks, after the courses came", &LibraryModel::reloadCourseSpacesWithNotebooks,
         "/api/v1/course-spaces/" + week1.courseSpaceId.toUtf8() + "/notebooks", heldNotebooks},
        {"the trash probes, before the full container listing", &LibraryModel::reloadTrashedContainers,
         "/api/v1/recordings/trash", std::nullopt},
        {"the notebooks of a course being opened",
         [&](LibraryModel &model) {
             // The id has to be the real one of Physics, because the path of the request awaited
             // below is built from it.
             RemoteCourseSpace course;
             course.id = week1.courseSpaceId;
             course.name = s("Physics");
             return model.selectCourseSpace(course);
         },
         "/api/v1/course-spaces/" + week1.courseSpaceId.toUtf8() + "/notebooks", heldNotebooks},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round ended with bob signed in, so each case starts by going back to alice.
        changeAccountTo(s("alice"));
        // Earlier rounds and the seeding asked for some of the same paths; clearing makes a count
        // of one belong to this case alone.
        backend.clearRequests();
        if (c.held)
            backend.queueAnswer("GET", c.inFlight, *c.held);

        // The reload starts here and runs to its first wait. Its answers can only be handled once
        // the event loop turns.
        QCoro::Task<void> reloading = c.reload(library);
        if (c.held) {
            // Waiting turns the event loop, so the courses can arrive and the request for the
            // notebooks can go out. The cases without a held answer skip this, and the account
            // changes before any answer is handled.
            ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", c.inFlight) == 1; }));
        }
        // The account changes before the answer can be handled on this thread.
        changeAccountTo(s("bob"));
        // Runs the old reload to its end under the new account, so the late answer has really been
        // dealt with before the state is checked.
        runCoro(std::move(reloading));

        // Exactly one shows both that the listing was under way and that the old reload did not
        // ask again on bob's behalf.
        EXPECT_EQ(requestsTo("GET", c.inFlight), 1) << "the listing was never asked for";
        expectNothingOfThePreviousAccount();
    }
}

TEST_F(LibraryModelTest, ARecordingInTheCloudTrashLeavesTheLibraryThroughTheHostAndShowsInRecentlyDeleted)
{
    // One recording is new to this computer and the other was already deleted for good here, while
    // the server lists both as trashed.
    seedRecording(s("t-new"), true);
    seedRecording(s("t-gone"), true);
    libraryHost.dismissals = {{s("t-gone"), RecordingDismissal{Reason::cloudDeleted, false}}};

    runCoro(library.reloadTrashedContainers());

    EXPECT_EQ(libraryHost.takenOutAsTrashed, (QSet<QString>{s("t-new"), s("t-gone")}));
    // The recording without a dismissal gets one, with its flag set, while the one on record as
    // deleted keeps its stronger reason below.
    EXPECT_EQ(libraryHost.dismissals.value(s("t-new")), (RecordingDismissal{Reason::cloudTrashed, true}));
    EXPECT_EQ(libraryHost.dismissals.value(s("t-gone")).reason, Reason::cloudDeleted);
    EXPECT_EQ(libraryHost.lastReplacementSaved, true);
    // Deleted for good is no row of Recently Deleted, whatever the listing says.
    const std::vector<Recording> &rows = library.state().trashedRecordings.get();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().id, s("t-new"));
    // The fake host does not fill in this time, so the library has to copy it from the listing. Of
    // two listed recordings, one row remains.
    EXPECT_EQ(rows.front().trashedAt, trashedOn);
}

TEST_F(LibraryModelTest, TheActiveRecordingIsNotDeletedAndTheHostIsAskedNothingMore)
{
    const Recording recording = alicesRecording(s("rec-1"));
    libraryHost.activeRecording = recording.id;
    // Both ways of deleting go through the same refusal, so both must leave the server and the
    // host untouched.
    for (const bool cloud : {true, false}) {
        SCOPED_TRACE(cloud ? "in the cloud" : "from this computer");
        libraryHost.calls.clear();
        backend.clearRequests();
        // A fresh capture for each pass, so the second cannot succeed on the first one's message.
        const auto capture = std::make_shared<SheetErrorCapture>();

        runCoro(library.deleteRecording(recording, cloud, workspace.errorSink(capture)));

        // The message goes to the sink the caller passed, and the check below shows that it is not
        // repeated in the main window's banner.
        EXPECT_EQ(capture->error(), s("Stop the active recording before deleting it"));
        EXPECT_EQ(workspace.banner().bannerError.get(), std::nullopt);
        EXPECT_TRUE(backend.requests().isEmpty());
        // Comparing the whole log proves that the refusal comes before playback is stopped, a list
        // is changed or a dismissal is made.
        EXPECT_EQ(libraryHost.calls, QStringList{s("isActiveRecording")});
        // A refused deletion must not leave the item marked busy, or later actions on it would be
        // held off.
        EXPECT_FALSE(library.isLibraryItemBusy(LibraryModel::recordingItemKey(recording.id)));
    }
}

// A double click or a repeated key: the second call while the first is in flight sends nothing.
TEST_F(LibraryModelTest, ASecondDeletionWhileTheFirstIsInFlightSendsNothing)
{
    seedRecording(s("rec-1"), false);
    const Recording recording = alicesRecording(s("rec-1"));
    const auto capture = std::make_shared<SheetErrorCapture>();

    // Started but not awaited, which keeps the first deletion in flight while the second is tried.
    QCoro::Task<void> first = library.deleteRecording(recording, true, workspace.errorSink(capture));
    // The mark has to be set before the first wait inside the deletion, since it is what the
    // second call finds.
    ASSERT_TRUE(library.isLibraryItemBusy(LibraryModel::recordingItemKey(recording.id)));
    runCoro(library.deleteRecording(recording, true, workspace.errorSink(capture)));
    runCoro(std::move(first));

    EXPECT_EQ(requestsTo("DELETE", "/api/v1/recordings/rec-1"), 1);
    // The second call ends quietly: a repeated click is not an error to show.
    EXPECT_EQ(capture->error(), std::nullopt);
    // Each side effect is expected exactly once, so the lists would show it if the second call had
    // got any further.
    EXPECT_EQ(libraryHost.playbackStopped, QStringList{recording.id});
    EXPECT_EQ(libraryHost.removedFromLists, QStringList{recording.id});
    EXPECT_EQ(libraryHost.dismissalsMade, QStringList{recording.id});
    // The mark is released at the end, so the item can be acted on again.
    EXPECT_FALSE(library.isLibraryItemBusy(LibraryModel::recordingItemKey(recording.id)));
}

TEST_F(LibraryModelTest, OpeningACoursePlacesNewNotesInTheNotebookItListsOrDefersOne)
{
    const SessionAPIClient alice = workspace.apiClient();
    const RemoteCourseSpace physics = runCoro(alice.createCourseSpace(s("Physics")));
    runCoro(alice.createNotebook(s("Week 1"), physics.id));
    const RemoteNotebook week2 = runCoro(alice.createNotebook(s("Week 2"), physics.id));
    // Week 2 was written to last, though Week 1 comes first by name and by listing.
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        // Courses and notebooks share this map, keyed by id. A whole day is added so that the
        // order does not hang on how quickly the two notebooks were created.
        LibraryState::Container &stored = state.library.containers[week2.id];
        stored.updatedAt = stored.updatedAt.addDays(1);
    });
    const RemoteCourseSpace empty = runCoro(alice.createCourseSpace(s("Empty")));

    const struct
    {
        const char *name;
        RemoteCourseSpace course;
        // Empty when no notebook exists yet; the name is expected even then, since it is the one
        // the deferred notebook will get.
        std::optional<QString> notebookID;
        QString notebookName;
        bool notebookDeferred;
    } cases[] = {
        {"the course lists notebooks: the one written to last", physics, week2.id, s("Week 2"), false},
        {"the course lists none: the default one waits to be created", empty, std::nullopt, s("Lecture notes"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);

        // The second case runs with Week 2 still chosen from the first, so it also shows that
        // opening an empty course drops the old notebook's id.
        runCoro(library.selectCourseSpace(c.course));

        const WorkbenchNotesState &placed = notes.state();
        EXPECT_EQ(placed.courseSpaceID.get(), c.course.id);
        EXPECT_EQ(placed.courseSpaceName.get(), c.course.name);
        EXPECT_EQ(placed.noteListScope.get(), NoteListScope::courseSpace);
        // Compares two optionals: for the empty course both must be empty, as an id would send new
        // notes to a notebook of another course.
        EXPECT_EQ(placed.notebookID.get(), c.notebookID);
        EXPECT_EQ(placed.notebookName.get(), c.notebookName);
        EXPECT_EQ(placed.isNotebookCreationDeferred, c.notebookDeferred);
    }
}

} // namespace
