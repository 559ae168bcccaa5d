// A note's revision history on a model signed in at the stand-in: the list as loaded (the
// store's rows with the server's entries merged in, newest first), restoring an entry on the
// server or from the store, a load that a later one overtook, and the failures of a restore.

#include "NoteModelTestSupport.h"

#include "auth/AuthManagerTestSupport.h"
#include "library/LibraryModel.h"
#include "standin/StandInAnswer.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/StandInBackend.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <memory>

using namespace WorkbenchTest;
using namespace NoteModelTest;

namespace {

// Drives a signed-in model against an in-process server and checks a note's revision history from
// three sides: the model's state, the note store and the server's own data. The fixture signs in
// one account, builds a note with two synced versions and copies out what the server holds. Tests
// then load the history, pick an entry by its text and restore it, usually with a queued server
// answer to force one path. Order matters throughout: each text is synced before the next is
// typed, and a queued answer has to be in place before the call that is to meet it.
class NoteHistoryTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        platform.manualTime = true;
        // The account key given here, "user-1", is the one under which serverNote and
        // serverRevisions look up the server's data, so the three must agree.
        token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, HTTPSession(), *noteStore,
                                                 anonymousOwnerID, playback.get(), *defaults, platform);
        awaitStartUp(*model);
    }

    // A note written as "first", synced, then written as "second" and synced again.
    Note noteWithTwoVersions()
    {
        // Each text gets its own sync, so the server receives "first" before "second" replaces it.
        // With one sync at the end, the server would have no chance to record "first" as a
        // revision.
        runCoro(model->notes().createNote(std::nullopt));
        const QString id = *model->notes().state().selectedNoteID.get();
        typeInto(*model, id, s("first"));
        syncOnce(*model);
        typeInto(*model, id, s("second"));
        syncOnce(*model);
        return *shownNote(*model, id);
    }

    // Runs the load to its end, checks that the loading flag went down again, and returns a copy
    // of the list. Because it is a copy, a pointer from entryWithText stays good while the model
    // publishes newer lists.
    [[nodiscard]] std::vector<NoteRevisionSnapshot> loadedHistory(const Note &note)
    {
        runCoro(model->notes().loadNoteHistory(note));
        EXPECT_FALSE(model->notes().state().isLoadingNoteHistory.get());
        return model->notes().state().noteHistory.get();
    }

    // The copy is made on the server's thread, which owns the state, and is returned right after
    // the call. This relies on onServerThread having run the lambda before it returns.
    [[nodiscard]] Note serverNote(const QString &id) const
    {
        Note note;
        backend.onServerThread(
            [&](StandInServer &, StandInState &state) { note = state.noteSync.accounts[s("user-1")].notes.value(id); });
        return note;
    }
    [[nodiscard]] std::vector<RemoteNoteHistoryEntry> serverRevisions(const QString &id) const
    {
        std::vector<RemoteNoteHistoryEntry> revisions;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            revisions = state.noteSync.accounts[s("user-1")].revisions.value(id);
        });
        return revisions;
    }

    // Finds the first entry with exactly this text, which is the newest one in a list sorted
    // newest first, or null if there is none. The pointer points into the caller's list, so that
    // list must outlive it and stay unchanged.
    static const NoteRevisionSnapshot *entryWithText(const std::vector<NoteRevisionSnapshot> &history,
                                                     const QString &text)
    {
        const auto found = std::find_if(history.begin(), history.end(),
                                        [&](const NoteRevisionSnapshot &entry) { return entry.note.plainText == text; });
        return found == history.end() ? nullptr : &*found;
    }

    [[nodiscard]] std::optional<QString> banner() const { return model->account().banner().bannerError.get(); }

    // The server and the token are kept as members so that a test can sign in a second computer to
    // the same account.
    StandInBackend backend;
    QString token;
};

TEST_F(NoteHistoryTest, TheHistoryListsEveryVersionNewestFirstWithItsTimeAndSourceAndOnlyOnce)
{
    const Note note = noteWithTwoVersions();
    const std::vector<NoteRevisionSnapshot> history = loadedHistory(note);

    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().note.plainText, s("second"));
    ASSERT_NE(entryWithText(history, s("first")), nullptr);
    // Comparing with "greater than" lets two entries share a time: the check fails only where an
    // entry is newer than the one before it.
    EXPECT_TRUE(std::is_sorted(history.begin(), history.end(),
                               [](const NoteRevisionSnapshot &a, const NoteRevisionSnapshot &b) {
                                   return a.recordedAt > b.recordedAt;
                               }));
    for (const NoteRevisionSnapshot &entry : history) {
        EXPECT_TRUE(entry.recordedAt.isValid()) << entry.id;
        EXPECT_FALSE(entry.origin.isEmpty()) << entry.id;
        EXPECT_EQ(entry.note.id, note.id);
    }
    EXPECT_TRUE(std::any_of(history.begin(), history.end(),
                            [](const NoteRevisionSnapshot &entry) { return entry.origin == s("local"); }));

    // What the server added is kept in the store: the next load lists it as a stored row and
    // does not add it again.
    const std::vector<NoteRevisionSnapshot> again = loadedHistory(note);
    // An equal count shows that the second load merged no server entry twice. Ids above zero
    // belong to stored rows; an entry known only from the server is modelled further down with a
    // negative id.
    EXPECT_EQ(again.size(), history.size());
    EXPECT_TRUE(std::all_of(again.begin(), again.end(), [](const NoteRevisionSnapshot &entry) { return entry.id > 0; }));
}

// This computer's words that the server never took keep the revision number they were
// written on, which the server gave another device's words: they come back from this
// computer's own copy, not as the server's revision of that number.
TEST_F(NoteHistoryTest, AVersionTheServerNeverTookComesBackWithItsOwnWords)
{
    // Both computers start from the synced "Prophase" and then edit it without seeing each other's
    // words. The other one syncs first, so the server takes "Mitosis", and this model's sync of
    // "Cell cycle" ends in a conflict instead of an upload.
    OtherDevice other(backend.apiBaseURL(), token);
    runCoro(model->notes().createNote(std::nullopt));
    const QString id = *model->notes().state().selectedNoteID.get();
    typeInto(*model, id, s("Prophase"));
    syncOnce(*model);
    syncOnce(*other.model);
    typeInto(*other.model, id, s("Mitosis"));
    typeInto(*model, id, s("Cell cycle"));
    syncOnce(*other.model);
    syncOnce(*model);
    ASSERT_EQ(model->notes().state().noteConflicts.get().size(), 1u);
    // Keeping the remote side makes "Mitosis" the note's text, which leaves "Cell cycle" only in
    // this computer's history.
    runCoro(model->library().resolveNoteConflict(model->notes().state().noteConflicts.get().front(),
                                                 NoteConflictResolution::keepRemote));
    const Note note = *shownNote(*model, id);
    ASSERT_EQ(note.plainText, s("Mitosis"));

    const std::vector<NoteRevisionSnapshot> history = loadedHistory(note);
    const NoteRevisionSnapshot *mine = entryWithText(history, s("Cell cycle"));
    ASSERT_NE(mine, nullptr);
    const std::vector<RemoteNoteHistoryEntry> onServer = serverRevisions(id);
    // Proves the premise: under the revision number of the "Cell cycle" entry the server holds
    // "Mitosis". Without this clash, a restore that trusted the number alone would pass the test
    // too.
    ASSERT_TRUE(std::any_of(onServer.begin(), onServer.end(), [&](const RemoteNoteHistoryEntry &entry) {
        return entry.revision == mine->note.revision && entry.note.plainText == s("Mitosis");
    }));

    EXPECT_EQ(runCoro(model->notes().restoreNoteRevision(*mine, note)).kind, LibraryRestoreOutcome::Kind::restored);
    EXPECT_EQ(banner(), std::nullopt);
    // This model syncs first to send the restored words up; only then can the other computer's
    // sync fetch them.
    syncOnce(*model);
    syncOnce(*other.model);

    EXPECT_EQ(shownNote(*model, id)->plainText, s("Cell cycle"));
    EXPECT_EQ(model->notes().state().noteDraft.get().plainText(), s("Cell cycle"));
    EXPECT_EQ(storedNote(*noteStore, id)->plainText, s("Cell cycle"));
    EXPECT_EQ(serverNote(id).plainText, s("Cell cycle"));
    EXPECT_EQ(storedNote(*other.store, id)->plainText, s("Cell cycle"));
    EXPECT_EQ(runCoro(noteStore->pendingMutationCount()), 0);
    EXPECT_TRUE(model->notes().state().noteConflicts.get().empty());
}

struct RestoreCase
{
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char *name;
    bool serverFails; // the server cannot restore it: the store's row is restored and synced
};

class NoteHistoryRestoreTest : public NoteHistoryTest, public testing::WithParamInterface<RestoreCase>
{
};

TEST_P(NoteHistoryRestoreTest, ARestoredVersionBecomesTheNotesTextHereAndOnTheServerAsANewRevision)
{
    const Note note = noteWithTwoVersions();
    const std::vector<NoteRevisionSnapshot> before = loadedHistory(note);
    const NoteRevisionSnapshot *first = entryWithText(before, s("first"));
    ASSERT_NE(first, nullptr);
    // Both server values are taken before the restore, as the baseline for the checks of a higher
    // revision number and exactly one more revision.
    const qint64 serverRevisionBefore = serverNote(note.id).revision;
    const size_t serverRevisionsBefore = serverRevisions(note.id).size();
    if (GetParam().serverFails)
        backend.queueAnswer("POST", "/api/v1/notes/" + note.id.toUtf8() + "/restore-revision",
                            StandInAnswer::json(500, R"({"error":"internal"})"));

    const LibraryRestoreOutcome outcome = runCoro(model->notes().restoreNoteRevision(*first, note));
    EXPECT_EQ(outcome.kind, LibraryRestoreOutcome::Kind::restored);
    EXPECT_EQ(banner(), std::nullopt);
    // The server holds these words under that revision's number, so it is asked first.
    EXPECT_EQ(backend.requests("POST", "/api/v1/notes/" + note.id.toUtf8() + "/restore-revision").size(), 1);
    // After a restore from the store, this sync is what carries "first" to the server. After a
    // restore on the server it must add nothing, since both cases expect exactly one new revision
    // below.
    syncOnce(*model);

    EXPECT_EQ(shownNote(*model, note.id)->plainText, s("first"));
    EXPECT_EQ(storedNote(*noteStore, note.id)->plainText, s("first"));
    EXPECT_EQ(model->notes().state().noteDraft.get().plainText(), s("first"));
    const Note server = serverNote(note.id);
    EXPECT_EQ(server.plainText, s("first"));
    EXPECT_GT(server.revision, serverRevisionBefore);
    EXPECT_EQ(serverRevisions(note.id).size(), serverRevisionsBefore + 1);

    // The restore is the newest entry; the versions before it stay.
    const std::vector<NoteRevisionSnapshot> after = model->notes().state().noteHistory.get();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().note.plainText, s("first"));
    EXPECT_GT(after.size(), before.size());
    EXPECT_NE(entryWithText(after, s("second")), nullptr);
    EXPECT_EQ(runCoro(noteStore->pendingMutationCount()), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, NoteHistoryRestoreTest,
                         testing::Values(RestoreCase{"onTheServer", false}, RestoreCase{"fromTheStore", true}),
                         [](const testing::TestParamInfo<RestoreCase> &info) { return std::string(info.param.name); });

TEST_F(NoteHistoryTest, ALoadThatALaterOneOvertookPublishesNothing)
{
    const Note earlier = noteWithTwoVersions();
    runCoro(model->notes().createNote(std::nullopt));
    const QString laterID = *model->notes().state().selectedNoteID.get();
    typeInto(*model, laterID, s("the later note"));
    syncOnce(*model);
    const Note later = *shownNote(*model, laterID);

    // The earlier note's server history comes only after the later load has ended.
    auto hold = std::make_shared<StandInHold>();
    StandInAnswer held = StandInAnswer::json(200, "[]");
    held.hold = hold;
    backend.queueAnswer("GET", "/api/v1/notes/" + earlier.id.toUtf8() + "/revisions", held);
    // Records the list at every change of the state, because a wrong list shown briefly and then
    // replaced would not be seen in the final state.
    std::vector<std::vector<NoteRevisionSnapshot>> published;
    QObject::connect(&model->notes().state(), &WorkbenchStateArea::changed, model.get(),
                     [&] { published.push_back(model->notes().state().noteHistory.get()); });

    QCoro::Task<void> overtaken = model->notes().loadNoteHistory(earlier);
    // Waits until the server has the earlier note's request, so that load is really under way when
    // the later one starts.
    ASSERT_TRUE(waitUntil([&] { return !backend.requests("GET", "/api/v1/notes/" + earlier.id.toUtf8() + "/revisions").isEmpty(); }));
    runCoro(model->notes().loadNoteHistory(later));
    backend.onServerThread([&](StandInServer &, StandInState &) { hold->release(); });
    // The overtaken load is run to its end before any check, so that whatever it would publish has
    // been published by then.
    runCoro(std::move(overtaken));

    const std::vector<NoteRevisionSnapshot> shown = model->notes().state().noteHistory.get();
    // Needed before the next check, since all_of is true for an empty list.
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(),
                            [&](const NoteRevisionSnapshot &entry) { return entry.note.id == later.id; }));
    EXPECT_FALSE(model->notes().state().isLoadingNoteHistory.get());
    for (const std::vector<NoteRevisionSnapshot> &list : published)
        for (const NoteRevisionSnapshot &entry : list)
            EXPECT_NE(entry.note.id, earlier.id);
}

struct RestoreFailureCase
{
    const char *name;
    int serverStatus;
    const char *serverBody;
    bool serverOnlyEntry;  // the entry has no row in the store
    bool storeRefusesWrites;
    // Compared as a whole, not just by kind, so the arguments given to needsDestination count too.
    LibraryRestoreOutcome expected;
    const char *bannerHolds; // none: no banner
};

class NoteHistoryRestoreFailureTest : public NoteHistoryTest, public testing::WithParamInterface<RestoreFailureCase>
{
};

TEST_P(NoteHistoryRestoreFailureTest, AFailedRestoreSaysWhyAndLeavesTheNoteAsItWas)
{
    const RestoreFailureCase &c = GetParam();
    const Note note = noteWithTwoVersions();
    // The entry is copied because the loaded list is a temporary that ends with this statement,
    // and because its id may be changed next.
    NoteRevisionSnapshot entry = *entryWithText(loadedHistory(note), s("first"));
    // Gives the entry an id that no stored row has: revision 2, for example, becomes id -2. The
    // restore then finds nothing to fall back on in the store.
    if (c.serverOnlyEntry)
        entry.id = -entry.note.revision;
    backend.queueAnswer("POST", "/api/v1/notes/" + note.id.toUtf8() + "/restore-revision",
                        StandInAnswer::json(c.serverStatus, c.serverBody));
    // Set only now, because the note's two versions had to be written first and each note write
    // inserts a revision row, which this refuses.
    if (c.storeRefusesWrites)
        failNoteWrites(*noteStore);

    const LibraryRestoreOutcome outcome = runCoro(model->notes().restoreNoteRevision(entry, note));
    // Healed before the checks, so that a failed assertion cannot leave the store refusing writes.
    // It does no harm where nothing was refused, as the trigger is dropped only if it exists.
    healNoteWrites(*noteStore);

    EXPECT_EQ(outcome, c.expected);
    if (c.bannerHolds) {
        ASSERT_TRUE(banner());
        EXPECT_TRUE(banner()->startsWith(s("Unable to restore note history: "))) << banner()->toStdString();
        EXPECT_TRUE(banner()->contains(QString::fromUtf8(c.bannerHolds))) << banner()->toStdString();
    } else {
        EXPECT_EQ(banner(), std::nullopt);
    }
    // The text must be unchanged in all three places: the model's list, the store and the server.
    EXPECT_EQ(shownNote(*model, note.id)->plainText, s("second"));
    EXPECT_EQ(storedNote(*noteStore, note.id)->plainText, s("second"));
    EXPECT_EQ(serverNote(note.id).plainText, s("second"));
}

// The two 500 cases reach the store and fail there, one for want of a row, the other because the
// insert is refused with the very text the banner must hold. The two 409 cases end in a request
// for a destination without a banner, even though the entry has a stored row; the second flag of
// needsDestination is true only for "container_tombstoned".
INSTANTIATE_TEST_SUITE_P(
    Failures, NoteHistoryRestoreFailureTest,
    testing::Values(
        RestoreFailureCase{"serverOnlyEntryWhileTheServerFails", 500, R"({"error":"internal"})", true, false,
                           LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::failed), "was not found"},
        RestoreFailureCase{"storeRefusesTheWrite", 500, R"({"error":"internal"})", false, true,
                           LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::failed), "database or disk is full"},
        RestoreFailureCase{"courseInRecentlyDeleted", 409, R"({"error":"destination_required"})", false, false,
                           LibraryRestoreOutcome::needsDestination(std::nullopt, false), nullptr},
        RestoreFailureCase{"courseDeletedForGood", 409, R"({"code":"container_tombstoned"})", false, false,
                           LibraryRestoreOutcome::needsDestination(std::nullopt, true), nullptr}),
    [](const testing::TestParamInfo<RestoreFailureCase> &info) { return std::string(info.param.name); });

} // namespace
