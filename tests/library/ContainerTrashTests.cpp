// Moving a course or notebook to Recently Deleted against the stand-in: the notice and the
// repaired note context, the refusals and their texts, and a second device of the same
// account seeing the course leave and come back.

#include "library/LibraryRestoreTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "library/LibraryTrashTexts.h"
#include "model/Defaults.h"
#include "notestore/LocalNoteStore.h"

using namespace LibraryRestoreTest;

namespace {

class ContainerTrashTest : public RestoreTest
{
protected:
    // True means that the container is gone from the server's active lists, whether moved now or
    // no longer known there. False covers a refusal, a move that was not sent and an answer
    // dropped after an account change.
    bool trash(LibraryContainerKind kind, const QString &id)
    {
        return runCoro(model->library().trashContainer({kind, id}));
    }
};

TEST_F(ContainerTrashTest, ATrashedCourseLeavesTheListsAndTheNoteContextMovesOn)
{
    signedInWithTrash();
    ASSERT_TRUE(model->library().state().supportsContainerTrash.get());
    const std::optional<RemoteCourseSpace> physics = runCoro(model->library().createCourseSpace(s("Physics")));
    ASSERT_TRUE(physics);
    notebook(s("Optics"), physics->id);
    const RemoteCourseSpace chemistry = course(s("Chemistry"));
    notebook(s("Acids"), chemistry.id);
    reloadTrash();
    ASSERT_EQ(model->notes().state().courseSpaceID.get(), physics->id);
    const qint64 serial = model->library().state().libraryNoticeSerial.get();
    // Moves and listings draw on one sequence of numbers. If the last number is 7, the move takes
    // 8 and the listings of the reload take later ones, so a listing begun before the move is
    // recognised as outdated while the reload's own is accepted.
    const qint64 before = model->account().lastListingNumber();

    EXPECT_TRUE(trash(LibraryContainerKind::courseSpace, physics->id));

    const WorkbenchLibraryState &library = model->library().state();
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation, before + 1); // stamped before the reload's listings
    ASSERT_TRUE(library.lastTrashedGroup.get());
    EXPECT_EQ(library.lastTrashedGroup.get()->rootId, physics->id);
    EXPECT_EQ(library.libraryNotice.get(), s("The course and its 1 notebook, 0 notes and 0 recordings moved to "
                                             "Recently Deleted. You can restore them for 30 days."));
    EXPECT_EQ(library.libraryNoticeSerial.get(), serial + 1);
    EXPECT_EQ(courseNames(), QStringList{s("Chemistry")});
    // The entry itself must be gone; an empty list left under the trashed course's id would not
    // do.
    EXPECT_FALSE(library.notebooksByCourse.get().contains(physics->id));
    ASSERT_EQ(library.trashedContainers.get().size(), 1u);
    EXPECT_EQ(library.trashedContainers.get().front().id, physics->id);
    // Chemistry is the one course left, so the repair after the move has no other to pick.
    EXPECT_EQ(model->notes().state().courseSpaceID.get(), chemistry.id);
    EXPECT_EQ(banner(), std::nullopt);

    // The same notice again is a new notice.
    const RemoteNotebook labs = notebook(s("Labs"), chemistry.id);
    const RemoteNotebook reading = notebook(s("Reading"), chemistry.id);
    reloadTrash();
    EXPECT_TRUE(trash(LibraryContainerKind::notebook, labs.id));
    EXPECT_TRUE(trash(LibraryContainerKind::notebook, reading.id));
    EXPECT_EQ(library.libraryNotice.get(),
              s("The notebook and its 0 notes and 0 recordings moved to Recently Deleted. You can restore them for "
                "30 days."));
    // Three moves since the serial was read: Physics, Labs and Reading. The last two notices have
    // the same text, so the serial is what shows that there was a second one.
    EXPECT_EQ(library.libraryNoticeSerial.get(), serial + 3);
}

TEST_F(ContainerTrashTest, WithoutTheContainerLibraryNothingIsSent)
{
    // The plain sign-in, without the container trash that the other tests sign in with.
    signedIn();
    const RemoteCourseSpace physics = course(s("Physics"));

    EXPECT_FALSE(trash(LibraryContainerKind::courseSpace, physics.id));

    // The move is refused before a request is made, and silently: neither a banner nor a notice
    // appears.
    EXPECT_EQ(requestsTo("DELETE", "/v1/course-spaces/" + physics.id.toUtf8()), 0);
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_EQ(model->library().state().libraryNotice.get(), std::nullopt);
}

TEST_F(ContainerTrashTest, AMoveAnsweredAfterTheAccountChangedIsDropped)
{
    signedInWithTrash();
    const RemoteCourseSpace physics = course(s("Physics"));
    const qint64 stamp = ModelTestAccess::bookkeeping(model->library()).lastContainerMutation;
    // The task starts at the call, so the move is under way for the first account when the token
    // and the account epoch change below.
    QCoro::Task<bool> moving = model->library().trashContainer({LibraryContainerKind::courseSpace, physics.id});
    SessionAPIClient other = client();
    other.accessToken = backend.acceptToken(s("user-2"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-2")}}));
    model->account().setAPIClient(other);
    // As a sign-in switches accounts: the new owner's token, then a new account epoch.
    model->account().beginNewOwner();

    // The result is false whatever the server answered, because the answer belongs to an account
    // that is no longer current. The checks below show that it leaves no notice, no group and no
    // stamp in the new account's state.
    EXPECT_FALSE(runCoro(std::move(moving)));
    EXPECT_EQ(model->library().state().libraryNotice.get(), std::nullopt);
    EXPECT_EQ(model->library().state().lastTrashedGroup.get(), std::nullopt);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation, stamp);
}

TEST_F(ContainerTrashTest, ARefusalSaysWhyAndChangesNothing)
{
    // A row is one answer of the server to the DELETE and its effect: the banner text, the result
    // of the call, and whether the trash is fetched again.
    struct Case
    {
        const char *why;
        LibraryContainerKind kind;
        Refusal refusal;
        std::optional<QString> text; // none: no text at all
        // Set where the server's own message follows a fixed beginning, so that the test pins down
        // the beginning and not the whole text.
        bool textIsPrefix;
        bool result;
        bool reloadsTrash;
    };
    // The reason is read from "code" in some bodies and from "error" in others. The two rows that
    // reload the trash are those whose answer shows that the model's lists are out of date: the
    // course is already trashed, or the server does not know the container.
    const Case cases[] = {
        {"a notebook of the course is being purged", LibraryContainerKind::courseSpace,
         {409, R"({"code":"nested_group_purge_in_progress"})"},
         s("A notebook in this course is being permanently deleted. Try again shortly."), false, false, false},
        {"the notebook's course is in the trash", LibraryContainerKind::notebook,
         {409, R"({"error":"parent_trashed","parentGroupId":"tg_1"})"},
         s("Its course is already in Recently Deleted."), false, false, true},
        {"a recording runs in the notebook", LibraryContainerKind::notebook, {409, R"({"code":"recording_active"})"},
         s("A recording in this notebook is still in progress. Stop it before deleting the notebook."), false, false,
         false},
        {"a recording runs in the course", LibraryContainerKind::courseSpace, {409, R"({"code":"recording_active"})"},
         s("A recording in this course is still in progress. Stop it before deleting the course."), false, false,
         false},
        {"the server no longer knows it", LibraryContainerKind::courseSpace, {404, R"({"error":"not_found"})"},
         std::nullopt, false, true, true},
        {"any other failure", LibraryContainerKind::notebook, {500, R"({"message":"Storage is down"})"},
         s("Unable to delete the notebook: "), true, false, false},
    };
    // One model serves all the rows, so a refusal must leave both containers in place for the next
    // row to try again.
    signedInWithTrash();
    const RemoteCourseSpace physics = course(s("Physics"));
    const RemoteNotebook optics = notebook(s("Optics"), physics.id);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Without this the text of the previous row would still stand, and the 404 row, which
        // expects no text, would fail.
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        const QString id = c.kind == LibraryContainerKind::courseSpace ? physics.id : optics.id;
        const QByteArray path = (c.kind == LibraryContainerKind::courseSpace ? "/v1/course-spaces/" : "/v1/notebooks/")
                                + id.toUtf8();
        refuseNext("DELETE", path, c.refusal);
        // Forgets the requests of earlier rows and of the set-up, so that the count of trash
        // reloads below covers this row alone.
        backend.clearRequests();
        const qint64 stamp = ModelTestAccess::bookkeeping(model->library()).lastContainerMutation;
        const qint64 serial = model->library().state().libraryNoticeSerial.get();

        EXPECT_EQ(trash(c.kind, id), c.result);

        if (c.textIsPrefix) {
            // Stops the test here when there is no banner, because the next lines dereference it.
            ASSERT_TRUE(banner());
            EXPECT_TRUE(banner()->startsWith(*c.text)) << banner()->toStdString();
            // Something must follow the prefix; a banner ending at the colon would give no reason.
            EXPECT_GT(banner()->size(), c.text->size());
        } else {
            EXPECT_EQ(banner(), c.text);
        }
        EXPECT_EQ(requestsTo("GET", "/v1/course-spaces/trash") > 0, c.reloadsTrash);
        // Holds for the 404 row as well: its result is true, but nothing was moved by this call,
        // so there is no new stamp, no notice and no group.
        EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation, stamp);
        EXPECT_EQ(model->library().state().libraryNoticeSerial.get(), serial);
        EXPECT_EQ(model->library().state().lastTrashedGroup.get(), std::nullopt);
    }
}

TEST_F(ContainerTrashTest, TheNoticeCountsOnlyWhatMovedNow)
{
    // The totals include what was in the trash before, which is subtracted: 3 - 1 = 2 notebooks,
    // 10 - 4 = 6 notes and 2 - 0 = 2 recordings.
    LibraryCounts counts{3, 10, 2, LibraryCounts::AlreadyTrashed{1, 4, 0}};
    EXPECT_EQ(trashedGroupNotice(LibraryContainerKind::courseSpace, counts),
              s("The course and its 2 notebooks, 6 notes and 2 recordings moved to Recently Deleted. You can restore "
                "them for 30 days."));
    // More recordings already trashed than counted in total: 2 - 3 would be -1, and the notice
    // says 0. The single note, 1 - 0, takes the singular.
    counts = LibraryCounts{0, 1, 2, LibraryCounts::AlreadyTrashed{0, 0, 3}};
    EXPECT_EQ(trashedGroupNotice(LibraryContainerKind::notebook, counts),
              s("The notebook and its 1 note and 0 recordings moved to Recently Deleted. You can restore them for 30 "
                "days."));
}

// A second computer signed in to the same account, with its own data folder.
class SecondDeviceTest : public RestoreTest
{
protected:
    void TearDown() override
    {
        // The second device uses the fixture's backend and a folder under its home, so it has to
        // go before the base class takes those down. Left to the destructor it would outlive
        // TearDown.
        other.reset();
        RestoreTest::TearDown();
    }

    WorkbenchModel &secondDevice()
    {
        // The model lives inside other, so the reference is valid until TearDown resets it. A
        // second call would replace the device and leave earlier references dangling.
        WorkbenchModel &device = *other.emplace(backend, home() + s("/device-2"), anonymousOwnerID).model;
        // Every cycle of this device is due for the library reload.
        ModelTestAccess::timings(device).periodicLibraryReloadInterval = std::chrono::seconds(0);
        return device;
    }

    // Nothing tells this device of a change made on the first one; it finds out when a cycle runs.
    // The recordings reload is the way in, and the library reload comes along with it.
    void listingCycle(WorkbenchModel &device) { runCoro(device.recordings().reloadRecordings(true)); }

    std::optional<SecondDevice> other;
};

TEST_F(SecondDeviceTest, ATrashedCourseLeavesAndARestoredOneComesBackAfterOneCycle)
{
    signedInWithTrash();
    const RemoteCourseSpace physics = course(s("Physics"));
    course(s("Chemistry"));
    WorkbenchModel &device = secondDevice();
    listingCycle(device);
    // (The note sync may add the default course for new notes beside them.)
    ASSERT_TRUE(names(device.library().state().courseSpaces.get()).contains(s("Physics")));

    reloadTrash();
    ASSERT_TRUE(runCoro(model->library().trashContainer({LibraryContainerKind::courseSpace, physics.id})));
    listingCycle(device);
    EXPECT_FALSE(names(device.library().state().courseSpaces.get()).contains(s("Physics")));
    EXPECT_TRUE(names(device.library().state().courseSpaces.get()).contains(s("Chemistry")));
    ASSERT_EQ(device.library().state().trashedContainers.get().size(), 1u);
    EXPECT_EQ(device.library().state().trashedContainers.get().front().id, physics.id);

    // A copy, not a reference: the restore empties the list this entry is in, while the call still
    // needs the entry.
    const RemoteTrashedContainer trashed = model->library().state().trashedContainers.get().front();
    ASSERT_EQ(runCoro(model->library().restoreTrashedContainer(trashed)),
              ContainerRestoreOutcome::of(ContainerRestoreOutcome::Kind::restored));
    // The first device's restore becomes visible here through the same kind of cycle that showed
    // the move: the course is back in the list and its trash entry is gone.
    listingCycle(device);
    EXPECT_TRUE(names(device.library().state().courseSpaces.get()).contains(s("Physics")));
    EXPECT_TRUE(device.library().state().trashedContainers.get().empty());
}

} // namespace
