// "Recently Deleted" on the model's side, against the stand-in: the capability probes and
// what a 404 turns off, the account check, a container trash listing overtaken by a local
// change, the recordings trash listing's effect on the library, the trashed notes, and the
// container purges the server finished.

#include "library/LibraryModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "model/Defaults.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "standin/NoteSyncState.h"

using namespace LibraryModelTest;
using RecordingStoreTest::at;

namespace {

class TrashListingsTest : public LibraryModelTest
{
protected:
    // Runs the reload to its end, so assertions after it see the settled state. Tests that must
    // act while a request is on its way hold the task themselves and pass it to runCoro later.
    void reload() { runCoro(model->library().reloadTrashedContainers()); }

    // The capability probes sent since the requests were last cleared (they ask for one item).
    [[nodiscard]] QList<QByteArray> probes() const
    {
        // Matching the end of the target keeps the listings out: they ask for "limit=100", which
        // does not end with "?limit=1". The path is returned without its query, in the order the
        // requests were recorded.
        QList<QByteArray> paths;
        for (const RecordedRequest &r : backend.requests())
            if (r.target.endsWith("?limit=1"))
                paths.append(r.path());
        return paths;
    }

    void setProbes(std::optional<LibraryCapabilityProbe> recordings, std::optional<LibraryCapabilityProbe> containers)
    {
        // Writes the remembered probe results without sending anything. std::nullopt stands for a
        // capability not yet asked about, which the next reload probes.
        ModelTestAccess::bookkeeping(model->library()).recordingTrashProbe = recordings;
        ModelTestAccess::bookkeeping(model->library()).containerTrashProbe = containers;
    }

    static Recording ownRecording(const QString &id, int hour)
    {
        Recording r = RecordingStoreTest::recording(id, at(hour));
        r.ownerId = s("user-1");
        return r;
    }

    static Note trashedNote(const QString &id, const QString &owner, int hour)
    {
        return Note::make(id, owner, s("c"), s("n"), std::nullopt, std::nullopt, s("Note ") + id,
                          Defaults::WorkbenchModel::noteDraft(), 1, at(8), at(hour), at(hour));
    }
};

TEST_F(TrashListingsTest, SignedOutAReloadResetsTheLibraryAndSendsNothing)
{
    // The model is made without signedIn(), so there is no account. The values set below all
    // differ from what a reset leaves, otherwise the checks would pass even if the reload did
    // nothing.
    makeModel();
    WorkbenchLibraryState &library = ModelTestAccess::state(model->library());
    library.supportsRecordingTrash.set(true);
    library.trashedRecordings.set({RecordingStoreTest::recording(s("t"))});
    setProbes(LibraryCapabilityProbe::supported, LibraryCapabilityProbe::supported);

    reload();

    EXPECT_FALSE(library.supportsRecordingTrash.get());
    EXPECT_TRUE(library.trashedRecordings.get().empty());
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).recordingTrashProbe, std::nullopt);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).containerTrashProbe, std::nullopt);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(TrashListingsTest, OnlyAnUnknownOrFailedCapabilityIsProbed)
{
    signedIn();
    // One capability is remembered as supported and the other as failed, so a single expected
    // probe shows both halves of the rule: the first is skipped, the second asked again.
    setProbes(LibraryCapabilityProbe::supported, LibraryCapabilityProbe::failed);
    reload();
    EXPECT_EQ(probes(), QList<QByteArray>{"/api/v1/course-spaces/trash"});
    EXPECT_TRUE(model->library().state().supportsRecordingTrash.get());
    EXPECT_TRUE(model->library().state().supportsContainerTrash.get());

    // A probe answered 500 leaves its trash off and is asked again next time.
    setProbes(std::nullopt, LibraryCapabilityProbe::supported);
    // A row left from earlier, so that the empty list checked below has to come from the failed
    // probe.
    ModelTestAccess::state(model->library()).trashedRecordings.set({RecordingStoreTest::recording(s("t"))});
    backend.queueAnswer("GET", "/api/v1/recordings/trash", StandInAnswer::json(500, R"({"error":"internal"})"));
    backend.clearRequests();
    reload();
    // A 500 is remembered as failed, not as unsupported: failed is probed again on the next
    // reload, while unsupported is not.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).recordingTrashProbe, LibraryCapabilityProbe::failed);
    EXPECT_FALSE(model->library().state().supportsRecordingTrash.get());
    EXPECT_TRUE(model->library().state().trashedRecordings.get().empty());

    backend.clearRequests();
    reload();
    EXPECT_EQ(probes(), QList<QByteArray>{"/api/v1/recordings/trash"});
    EXPECT_TRUE(model->library().state().supportsRecordingTrash.get());
}

TEST_F(TrashListingsTest, AnAccountChangeWhileProbingStoresNothing)
{
    signedIn();
    // A QCoro task starts at once and runs to its first suspension, so the reload has begun for
    // the first account before the lines below switch to another.
    QCoro::Task<void> reloading = model->library().reloadTrashedContainers();
    SessionAPIClient other = client();
    other.accessToken = backend.acceptToken(s("user-2"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-2")}}));
    model->account().setAPIClient(other);
    // As a sign-in switches accounts: the new owner's token, then a new account epoch.
    model->account().beginNewOwner();
    // Lets the suspended reload continue, now under the new owner. The task can be moved but not
    // copied.
    runCoro(std::move(reloading));

    // Still unknown rather than failed or supported: an answer obtained for the previous owner
    // must not decide what the new one is offered, and the new owner's own reload will probe.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).recordingTrashProbe, std::nullopt);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).containerTrashProbe, std::nullopt);
    EXPECT_FALSE(model->library().state().supportsContainerTrash.get());
    EXPECT_EQ(requestsTo("GET", "/v1/course-spaces"), 0);
}

// A listing answered 404 means the server no longer offers that trash: it stays off until
// the next reset, though its probe once said otherwise.
TEST_F(TrashListingsTest, ATrashListingAnswered404TurnsThatTrashOff)
{
    signedIn();
    reload();
    // Both trashes must be on first, or finding them off at the end would prove nothing.
    ASSERT_TRUE(model->library().state().supportsRecordingTrash.get());
    ASSERT_TRUE(model->library().state().supportsContainerTrash.get());
    // The probes are already remembered as supported, so the next reload goes straight to the
    // listings and it is a listing, not a probe, that meets the 404.
    backend.onServerThread([](StandInServer &, StandInState &state) { state.library.trashListingsOffered = false; });
    ModelTestAccess::state(model->library()).trashedContainers.set({RemoteTrashedContainer{}});

    reload();

    const WorkbenchLibraryState &library = model->library().state();
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).recordingTrashProbe, LibraryCapabilityProbe::unsupported);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).containerTrashProbe, LibraryCapabilityProbe::unsupported);
    EXPECT_FALSE(library.supportsRecordingTrash.get());
    EXPECT_FALSE(library.supportsContainerTrash.get());
    // The placeholder row set above goes too, so no container stays on show for a trash that has
    // been turned off.
    EXPECT_TRUE(library.trashedContainers.get().empty());
    backend.clearRequests();
    reload();
    EXPECT_TRUE(probes().isEmpty());
}

TEST_F(TrashListingsTest, AContainerTrashListingOvertakenByALocalChangeIsDropped)
{
    signedIn();
    // Settles the probes first. The container probe uses the same path as the listing, so an
    // outstanding one would take the delayed answer queued below.
    reload();
    RemoteTrashedContainer shown;
    shown.id = s("c-shown");
    ModelTestAccess::state(model->library()).trashedContainers.set({shown});
    // An empty list, so applying it by mistake would remove the shown container. The delay leaves
    // time to record a local change between the request and its answer.
    StandInAnswer late = StandInAnswer::json(200, "[]");
    late.delay = 200ms;
    backend.queueAnswer("GET", "/api/v1/course-spaces/trash", late);
    backend.clearRequests();
    const qint64 applied = ModelTestAccess::bookkeeping(model->library()).appliedContainerTrashListing;

    QCoro::Task<void> reloading = model->library().reloadTrashedContainers();
    ASSERT_TRUE(waitUntil([&] {
        const QList<RecordedRequest> sent = backend.requests();
        return std::ranges::any_of(sent, [](const RecordedRequest &r) {
            return r.path() == "/api/v1/course-spaces/trash" && r.target.contains("limit=100");
        });
    }));
    // A course was restored while the trash listing was on its way.
    model->library().stampContainerChange();
    runCoro(std::move(reloading));

    // The shown row stays and the number of the last applied listing does not move, so the
    // overtaken answer leaves no trace.
    EXPECT_EQ(model->library().state().trashedContainers.get().size(), 1u);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).appliedContainerTrashListing, applied);
}

TEST_F(TrashListingsTest, TheRecordingsTrashListingTakesItsRecordingsOutOfTheLibrary)
{
    signedIn();
    Recording kept = ownRecording(s("a"), 11);
    Recording trashed = ownRecording(s("b"), 10);
    trashed.title = s("My own title");
    // The stored copy is what loadAll() hands to the listing below, and its title differs from the
    // server's so that the row shows which one was used.
    LocalRecordingStore::save(trashed);
    ModelTestAccess::state(model->recordings()).recordings.set({kept, trashed});
    ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs = {s("a"), s("b")};
    // The selection starts on the recording about to leave, so it has to move to the one that
    // remains.
    ModelTestAccess::state(model->recordings()).selectedRecordingID.set(s("b"));
    ModelTestAccess::state(model->recordings()).recordingDismissals.set({
        {s("d"), RecordingDismissal{RecordingDismissal::Reason::cloudDeleted, false}},
        {s("e"), RecordingDismissal{RecordingDismissal::Reason::cloudTrashed, true}},
    });

    RemoteRecording remote;
    remote.id = s("b");
    remote.createdAt = at(10);
    remote.title = s("Server title");
    remote.trashedAt = at(12);
    remote.purgeAfter = at(23);
    // Earlier than purgeAfter, and the earlier of the two becomes the row's date: 23 and 20 give
    // 20.
    remote.expiresAt = at(20);
    remote.trashGroupId = s("g-1");
    remote.notebookId = s("n-1");
    // Alike in all but its id, so what keeps "d" out of the trash list is its cloudDeleted
    // dismissal.
    RemoteRecording deleted = remote;
    deleted.id = s("d");
    // The listing is handed in directly, without a request. The 7 is its number, kept per
    // recording and checked below for "b".
    model->library().applyRecordingTrashListing({remote, deleted}, 7, LocalRecordingStore::loadAll());

    const WorkbenchLibraryState &library = model->library().state();
    ASSERT_EQ(library.trashedRecordings.get().size(), 1u); // "d" was deleted for good
    const Recording &row = library.trashedRecordings.get().front();
    EXPECT_EQ(row.title, s("My own title"));
    EXPECT_EQ(row.trashedAt, at(12));
    EXPECT_EQ(row.purgeAfter, at(20));
    EXPECT_EQ(row.trashGroupId, s("g-1"));
    EXPECT_EQ(row.notebookId, s("n-1"));

    EXPECT_EQ(model->recordings().state().recordings.get().size(), 1u);
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("a"));
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs, QSet<QString>{s("a")});
    EXPECT_EQ(model->recordings().state().recordingDismissals.get().value(s("b")),
              (RecordingDismissal{RecordingDismissal::Reason::cloudTrashed, true}));
    // Being listed in the trash does not turn a final deletion back into a trashed one.
    EXPECT_EQ(model->recordings().state().recordingDismissals.get().value(s("d")).reason, RecordingDismissal::Reason::cloudDeleted);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).recordingTrashListingByRecording.value(s("b")), 7);
    // Seen in the trash before and missing now: perhaps purged.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).purgedRecordingCandidates, QSet<QString>{s("e")});
}

TEST_F(TrashListingsTest, TheRecordingSelectedInPlaceOfATrashedOneShowsItsOwnCaptions)
{
    signedIn();
    const Recording kept = ownRecording(s("a"), 11);
    const Recording trashed = ownRecording(s("b"), 10);
    // The full copies, transcripts included, are on disk while the library holds the listed forms,
    // so the captions checked at the end must come from the stored copy.
    LocalRecordingStore::save(kept);
    LocalRecordingStore::save(trashed);
    // As a listing shows them: without their transcripts.
    ModelTestAccess::state(model->recordings()).recordings.set({RecordingStoreTest::listed(kept), RecordingStoreTest::listed(trashed)});
    ModelTestAccess::state(model->recordings()).selectedRecordingID.set(s("b"));
    RemoteRecording remote;
    remote.id = s("b");
    remote.createdAt = at(10);
    remote.trashedAt = at(12);
    remote.purgeAfter = QDateTime::currentDateTimeUtc().addDays(30); // not due, or the stand-in purges it
    backend.onServerThread([&](StandInServer &, StandInState &state) { state.recordings.seed(s("user-1"), remote); });

    // Goes through a real request, unlike applying a listing by hand, and skips the capability
    // probes by calling the recordings part directly.
    runCoro(model->library().reloadTrashedRecordings(client(), model->account().guard(model.get())));

    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("a"));
    const CaptionTranscript &shown = model->live().captions().transcriptSegments.get();
    ASSERT_EQ(shown.segments().size(), kept.transcriptSegments.size());
    EXPECT_EQ(shown.segments().front().text, kept.transcriptSegments.front().text);
}

TEST_F(TrashListingsTest, TrashedNotesJoinTheServersWithThisComputersCopies)
{
    signedIn();
    const Note local = runCoro(noteStore->createNote(s("user-1"), s("c"), s("n"), std::nullopt, std::nullopt));
    runCoro(noteStore->trashNote(local.id));
    // Same id as the local note but another title: the two must merge into one row, and the stored
    // title must stay the local one.
    Note serverCopyOfLocal = trashedNote(local.id, s("user-1"), 9);
    serverCopyOfLocal.title = s("Server version");
    const Note onlyOnServer = trashedNote(s("server-only"), s("user-1"), 10);
    // Sits in the account's own trash on the server but names another owner, so it must be neither
    // shown nor stored.
    const Note foreign = trashedNote(s("foreign"), s("user-2"), 11);
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        NoteSyncState::Account &account = state.noteSync.accounts[s("user-1")];
        for (const Note &note : {serverCopyOfLocal, onlyOnServer, foreign})
            account.notes.insert(note.id, note);
    });

    runCoro(model->notes().reloadTrashedNotes());

    QStringList shown;
    for (const Note &note : model->notes().state().trashedNotes.get())
        shown.append(note.id);
    // Three notes on the server and one here give two rows: the shared id counts once and the
    // foreign note is dropped.
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.contains(local.id));
    EXPECT_TRUE(shown.contains(s("server-only")));
    EXPECT_NE(runCoro(noteStore->note(s("server-only"))), std::nullopt);
    EXPECT_EQ(runCoro(noteStore->note(s("foreign"))), std::nullopt);
    EXPECT_EQ(runCoro(noteStore->note(local.id))->title, local.title);

    // The server's trash unavailable: this computer's trashed notes still show.
    ModelTestAccess::state(model->notes()).trashedNotes.set({});
    backend.queueAnswer("GET", "/api/v1/notes/trash", StandInAnswer::json(500, R"({"error":"internal"})"));
    runCoro(model->notes().reloadTrashedNotes());
    // Two rows without the server's help, because the earlier reload stored "server-only" here as
    // well.
    EXPECT_EQ(model->notes().state().trashedNotes.get().size(), 2u);

    // A note deleted here while the server's trash is on its way is listed too.
    const Note late = runCoro(noteStore->createNote(s("user-1"), s("c"), s("n"), std::nullopt, std::nullopt));
    // An error rather than a list, so the late note can reach the result only from the local
    // store, which must therefore be read after the request was sent.
    StandInAnswer slow = StandInAnswer::json(500, R"({"error":"internal"})");
    slow.delay = 400ms;
    backend.queueAnswer("GET", "/api/v1/notes/trash", slow);
    backend.clearRequests();
    QCoro::Task<void> reloading = model->notes().reloadTrashedNotes();
    // The requests were cleared just before, so a count of one means this reload's request has
    // arrived and its answer is still held back.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/v1/notes/trash") == 1; }));
    runCoro(noteStore->trashNote(late.id));
    runCoro(std::move(reloading));
    EXPECT_TRUE(std::ranges::any_of(model->notes().state().trashedNotes.get(),
                                    [&](const Note &n) { return n.id == late.id; }));
}

TEST_F(TrashListingsTest, APurgeEndsWhenItsContainerLeavesTheTrashListing)
{
    signedIn();
    const Recording member = ownRecording(s("r-1"), 9);
    LocalRecordingStore::save(member);
    ModelTestAccess::state(model->recordings()).recordings.set({member});
    // Two purges under way, each container with its member recordings. The call below is given the
    // containers still in the trash: "c-gone" is missing from them and so finished, "c-listed" is
    // still being purged.
    ModelTestAccess::bookkeeping(model->library()).purgingContainerMembers = {{s("c-gone"), {s("r-1")}}, {s("c-listed"), {s("r-2")}}};

    runCoro(model->library().finishContainerPurges({s("c-listed")}));

    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).purgingContainerMembers.keys(), QStringList{s("c-listed")});
    EXPECT_TRUE(model->recordings().state().recordings.get().empty());
    // The members of a finished purge are remembered as deleted for good, besides leaving the
    // library and the disk, so a later trash listing that still names one does not bring it back.
    EXPECT_EQ(model->recordings().state().recordingDismissals.get().value(s("r-1")).reason,
              RecordingDismissal::Reason::cloudDeleted);
    EXPECT_FALSE(std::ranges::any_of(LocalRecordingStore::loadAll(), [](const Recording &r) { return r.id == s("r-1"); }));

    // A state for a container that is not listed changes nothing.
    RemoteTrashedContainer listed;
    listed.id = s("c-listed");
    ModelTestAccess::state(model->library()).trashedContainers.set({listed});
    model->library().setTrashedContainerState(s("other"), TrashGroupState::purging);
    EXPECT_EQ(model->library().state().trashedContainers.get().front().state, TrashGroupState::trashed);
    model->library().setTrashedContainerState(s("c-listed"), TrashGroupState::purging);
    EXPECT_EQ(model->library().state().trashedContainers.get().front().state, TrashGroupState::purging);
}

} // namespace
