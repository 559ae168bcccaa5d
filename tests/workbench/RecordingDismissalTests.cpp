// The recordings that left the library: their dismissals stored per owner and read back,
// the settling of trash dismissals by a cloud listing, "Show Hidden Recordings", the
// removal of a recording the service no longer holds, and the reset of the library's
// bookkeeping when the owner changes.

#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AuthManagerTestSupport.h"
#include "foundation/JsonCoding.h"
#include "recordings/LocalRecordingStore.h"
#include "support/RunCoro.h"

#include <QFile>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <vector>

using namespace WorkbenchTest;

namespace {

using DismissalReason = RecordingDismissal::Reason;
using DismissalMap = QHash<QString, RecordingDismissal>;

// The owner's ID completes the key: signed in as alice it ends in "alice", and signed out it ends
// in anonymousOwnerID. Each owner thus has a map of its own in the same defaults.
const QString dismissalsPrefix = QStringLiteral("com.voxtide.recording-dismissals.");
// Under this prefix lies a plain list of IDs without reasons. It is read when the owner's
// dismissals are loaded, and removed after that.
const QString legacyDismissalsPrefix = QStringLiteral("com.voxtide.dismissed-recordings.");

// The tests look at a dismissal in two places, the map in the model's state and the bytes in the
// defaults. Setting the state through ModelTestAccess does not write the defaults, so a test that
// needs both in step calls persistRecordingDismissals.
class RecordingDismissalsTest : public ModelTest
{
protected:
    // The subject of the token becomes the owner's ID, and with it the end of the key under which
    // the dismissals are stored.
    static QString signInToken(const QString &subject)
    {
        return AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), subject}});
    }

    // `seen` tells whether the recording has been seen in the cloud's trash. It matters for
    // cloudTrashed: an unseen one is not settled by a listing and can be brought back on this
    // computer, a seen one is left to the cloud.
    static RecordingDismissal dismissal(DismissalReason reason, bool seen = false) { return {reason, seen}; }

    // What the defaults hold under `key`, read as the stored map; nullopt when absent.
    std::optional<DismissalMap> stored(const QString &key) const
    {
        const QVariant value = defaults->object(key);
        // Absent and empty are different results: a map saved without entries decodes to an empty
        // one, while a model that saved nothing leaves no key at all.
        if (!value.isValid())
            return std::nullopt;
        return RecordingDismissal::decodeMap(value.toByteArray());
    }

    // The hour sets the recording's time, and through it the place in lists that are sorted by
    // time. Tests that compare such a list give their recordings different hours.
    static Recording localRecording(const QString &id, std::optional<QString> owner, int hour = 9)
    {
        Recording r = RecordingStoreTest::recording(id, RecordingStoreTest::at(hour));
        r.ownerId = std::move(owner);
        return r;
    }

    // Keeps the order of the list, so comparing the result checks the order as well as the
    // members.
    static std::vector<QString> idsOf(const std::vector<Recording> &recordings)
    {
        std::vector<QString> out;
        for (const Recording &r : recordings)
            out.push_back(r.id);
        return out;
    }

    static QString audioPath(const Recording &r) { return LocalRecordingStore::audioFileURL(r).toLocalFile(); }
    static QString metadataPath(const QString &id) { return LocalRecordingStore::metadataURL(id).toLocalFile(); }
};

// Checks the stored form first and the way back second. The two need separate checks, as reading
// and writing could change together and still agree with each other, while files already on disk
// would no longer be read.
TEST_F(RecordingDismissalsTest, AreStoredUnderTheOwnersKeyAndReadBackAfterARestart)
{
    const DismissalMap dismissals{
        {s("r1"), dismissal(DismissalReason::deviceOnly)},
        {s("r2"), dismissal(DismissalReason::cloudTrashed, true)},
    };
    {
        // The reference stays within this block, because the model it refers to is destroyed
        // below, before the second one is made.
        WorkbenchModel &m = makeModel();
        runCoro(m.account().applyAccessToken(signInToken(s("alice"))));
        ASSERT_EQ(m.recordings().recordingDismissalsKey(), dismissalsPrefix + s("alice"));
        // Set after signing in: the sign-in loads the owner's stored map into the state and would
        // replace whatever was put there before.
        ModelTestAccess::state(m.recordings()).recordingDismissals.set(dismissals);
        m.recordings().persistRecordingDismissals();
    }
    const std::optional<QJsonObject> json
        = Json::parseObject(defaults->object(dismissalsPrefix + s("alice")).toByteArray());
    ASSERT_TRUE(json);
    // Compares the whole entry, member names and the reason's spelling included. A changed name
    // would turn entries that are already stored into ones that do not read.
    EXPECT_EQ(json->value(s("r1")).toObject(),
              (QJsonObject{{s("reason"), s("deviceOnly")}, {s("seenInTrash"), false}}));

    // A restart: the model and the defaults go, and new ones read the file.
    model.reset();
    // sync brings the values into the file before the object goes, and the path is read before the
    // reset, as the new defaults have to open that same file.
    defaults->sync();
    const QString file = defaults->filePath();
    defaults.reset();
    defaults = std::make_unique<UserDefaults>(file);
    WorkbenchModel &restarted = makeModel();
    runCoro(restarted.account().applyAccessToken(signInToken(s("alice"))));

    EXPECT_EQ(restarted.recordings().state().recordingDismissals.get(), dismissals);
}

TEST_F(RecordingDismissalsTest, AnEntryThatDoesNotReadIsLeftOutAndTheOthersSurviveTheNextSave)
{
    // A single member without the braces around it; the cases build the object. An opening brace
    // and this member, with no closing brace, make the case of bytes that are no JSON.
    const QByteArray good = R"("keep":{"reason":"deviceOnly","seenInTrash":false})";
    struct Case
    {
        const char *name;
        QVariant stored;
        DismissalMap loaded;
    };
    const DismissalMap kept{{s("keep"), dismissal(DismissalReason::deviceOnly)}};
    // In the first three cases a broken entry stands beside a good one and is the only one lost.
    // In the last three nothing can be read, and the map is empty. The final case holds the right
    // text as a string and not as a byte array, so the type of the value counts as well as its
    // content.
    const std::vector<Case> cases{
        {"an unknown reason", QByteArray("{" + good + R"(,"bad":{"reason":"archived","seenInTrash":false}})"), kept},
        {"a missing member", QByteArray("{" + good + R"(,"bad":{"reason":"cloudDeleted"}})"), kept},
        {"an entry that is no object", QByteArray("{" + good + R"(,"bad":3})"), kept},
        {"no JSON object at all", QByteArray(R"(["keep"])"), {}},
        {"bytes that are no JSON", QByteArray("{" + good), {}},
        {"text rather than data", QVariant(s("{") + QString::fromUtf8(good) + s("}")), {}},
    };
    WorkbenchModel &m = makeModel();
    const QString key = m.recordings().recordingDismissalsKey();
    ASSERT_EQ(key, dismissalsPrefix + anonymousOwnerID) << "signed out, the anonymous owner's";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults->set(key, c.stored);

        // Loading replaces the map in the state and does not add to it. Otherwise "keep" from the
        // third case would still be there in the fourth, which expects no entries.
        m.recordings().loadRecordingDismissals();
        EXPECT_EQ(m.recordings().state().recordingDismissals.get(), c.loaded);

        // The save writes what was loaded, so the broken entry leaves the defaults too, and for
        // the last three cases an empty map takes the place of the value that could not be read.
        m.recordings().persistRecordingDismissals();
        EXPECT_EQ(stored(key), c.loaded);
    }
}

TEST_F(RecordingDismissalsTest, TheEarlierListIsMergedOnceUnderTheCurrentKeyAndThenRemoved)
{
    const QString current = dismissalsPrefix + s("alice");
    const QString legacy = legacyDismissalsPrefix + s("alice");
    defaults->set(current, RecordingDismissal::encodeMap({{s("a"), dismissal(DismissalReason::deviceOnly)}}));
    // "a" is in both the current map and the earlier list, "b" in the list alone. This covers the
    // two ways an earlier entry can go: it gives way to the current one, or it is added.
    defaults->set(legacy, QStringList{s("a"), s("b")});
    WorkbenchModel &m = makeModel();

    // The merge happens at the sign-in, when alice becomes the owner and her keys are the ones to
    // read.
    runCoro(m.account().applyAccessToken(signInToken(s("alice"))));

    // The earlier list gives no reason, so what comes from it gets the reason legacy. "a" keeps
    // deviceOnly, since the weaker entry must not replace a known reason.
    const DismissalMap merged{
        {s("a"), dismissal(DismissalReason::deviceOnly)},
        {s("b"), dismissal(DismissalReason::legacy)},
    };
    EXPECT_EQ(m.recordings().state().recordingDismissals.get(), merged) << "the current entry wins";
    // With the list gone, a later load cannot bring back an ID that has left the map in the
    // meantime.
    EXPECT_FALSE(defaults->contains(legacy));
    EXPECT_EQ(stored(current), merged);
}

TEST_F(RecordingDismissalsTest, SignedOutTheyAreTheAnonymousOwnersAndSigningInReadsTheAccountsOwn)
{
    const DismissalMap aliceOwn{{s("alice-1"), dismissal(DismissalReason::cloudDeleted)}};
    const DismissalMap guestOwn{{s("guest-1"), dismissal(DismissalReason::deviceOnly)}};
    defaults->set(dismissalsPrefix + s("alice"), RecordingDismissal::encodeMap(aliceOwn));
    WorkbenchModel &m = makeModel();
    // Applied although nobody is signed in yet, so that the anonymous owner is settled before its
    // map is set and saved.
    runCoro(m.account().applyAccessToken(std::nullopt));
    ModelTestAccess::state(m.recordings()).recordingDismissals.set(guestOwn);
    m.recordings().persistRecordingDismissals();
    // Values for the library that must not carry over to alice. Each differs from what the checks
    // after the sign-in expect, so a reset that left one out would show.
    ModelTestAccess::state(m.library()).trashedRecordings.set({RecordingStoreTest::recording(s("guest-1"))});
    ModelTestAccess::state(m.library()).supportsRecordingTrash.set(true);
    ModelTestAccess::bookkeeping(m.library()).recordingTrashProbe = LibraryCapabilityProbe::supported;
    // Asserted before the switch, because the later check that the guest's map stays stored means
    // nothing unless it was there to begin with.
    ASSERT_EQ(stored(dismissalsPrefix + anonymousOwnerID), guestOwn);

    runCoro(m.account().applyAccessToken(signInToken(s("alice"))));

    EXPECT_EQ(m.recordings().state().recordingDismissals.get(), aliceOwn);
    EXPECT_EQ(stored(dismissalsPrefix + anonymousOwnerID), guestOwn) << "the anonymous ones stay stored";
    EXPECT_TRUE(m.library().state().trashedRecordings.get().empty()) << "the library's bookkeeping is reset";
    EXPECT_FALSE(m.library().state().supportsRecordingTrash.get());
    EXPECT_FALSE(ModelTestAccess::bookkeeping(m.library()).recordingTrashProbe);

    // The sign-in replaced the map in the state, so the guest's entries can come back only from
    // the defaults.
    runCoro(m.account().applyAccessToken(std::nullopt));
    EXPECT_EQ(m.recordings().state().recordingDismissals.get(), guestOwn);
}

TEST_F(RecordingDismissalsTest, AFullCloudListingSettlesTheTrashDismissals)
{
    using R = DismissalReason;
    // The number of the cloud listing in all cases. A trash listing that named the recording under
    // a lower number (4 or 9) lets the cloud listing decide; an equal or higher one (10 or 12) is
    // as recent or more so, and the dismissal stays as it is.
    const qint64 listing = 10;
    // The members up to purgeCandidate are the input, the rest is what must come of it.
    // trashListing is nullopt when no trash listing is noted for the recording, and after is
    // nullopt when the dismissal is dropped.
    struct Case
    {
        const char *name;
        RecordingDismissal before;
        bool listed;
        std::optional<qint64> trashListing;
        bool purgeCandidate;
        std::optional<RecordingDismissal> after;
        bool restored;
        bool stillCandidate;
        bool stillInTrash;
        bool saved;
    };
    // Two cases change the map. Seen, 4 below 10 and listed: the dismissal goes and the recording
    // is restored. Seen, 9 below 10, not listed and a purge candidate: the reason becomes
    // cloudDeleted. Missing from the listing is not enough by itself, as the sixth case shows. The
    // last case drops a candidate without touching the map, so nothing is saved.
    const std::vector<Case> cases{
        {"seen in the trash and listed again: restored elsewhere", dismissal(R::cloudTrashed, true), true, 4, false,
         std::nullopt, true, false, false, true},
        {"trashed here after the listing was asked for", dismissal(R::cloudTrashed), true, std::nullopt, false,
         dismissal(R::cloudTrashed), false, false, true, false},
        {"gone from the trash and from the listing: deleted for good", dismissal(R::cloudTrashed, true), false, 9,
         true, dismissal(R::cloudDeleted, true), false, false, false, true},
        {"a trash listing as recent as the listing keeps a purge candidate", dismissal(R::cloudTrashed, true),
         false, listing, true, dismissal(R::cloudTrashed, true), false, true, true, false},
        {"a newer trash listing keeps a listed one hidden", dismissal(R::cloudTrashed, true), true, 12, false,
         dismissal(R::cloudTrashed, true), false, false, true, false},
        {"seen in the trash, not listed, not a candidate: unchanged", dismissal(R::cloudTrashed, true), false, 4,
         false, dismissal(R::cloudTrashed, true), false, false, true, false},
        {"removed from this computer only: never settled", dismissal(R::deviceOnly), true, std::nullopt, false,
         dismissal(R::deviceOnly), false, false, true, false},
        {"a candidate no longer in the trash is no candidate", dismissal(R::cloudDeleted, true), false, std::nullopt,
         true, dismissal(R::cloudDeleted, true), false, false, false, false},
    };

    WorkbenchModel &m = makeModel();
    const QString key = m.recordings().recordingDismissalsKey();
    const QString id = s("r");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built and saved again in each round, because a restoring case clears the dates in the
        // file and the next case needs them back.
        Recording trashed = localRecording(id, std::nullopt);
        trashed.trashedAt = RecordingStoreTest::at(8);
        trashed.purgeAfter = RecordingStoreTest::at(8).addDays(30);
        LocalRecordingStore::save(trashed);
        ModelTestAccess::state(m.recordings()).recordingDismissals.set({{id, c.before}});
        // Cleared, not just overwritten, as a case without a trash listing needs the entry to be
        // absent.
        ModelTestAccess::bookkeeping(m.library()).recordingTrashListingByRecording.clear();
        if (c.trashListing)
            ModelTestAccess::bookkeeping(m.library()).recordingTrashListingByRecording.insert(id, *c.trashListing);
        ModelTestAccess::bookkeeping(m.library()).purgedRecordingCandidates = c.purgeCandidate ? QSet{id} : QSet<QString>{};
        // "other" has no dismissal and must stay in the trash list in every case, which shows that
        // settling takes out the settled recording alone.
        ModelTestAccess::state(m.library()).trashedRecordings.set({trashed, localRecording(s("other"), std::nullopt)});
        // With the key removed, its presence after the call tells whether this round saved. A
        // value left by the round before would look the same as a new save.
        defaults->remove(key);

        // "x" is in the listing either way, so "not listed" means a listing that has recordings
        // but lacks this one, not an empty listing.
        const QStringList restored = m.library().settleTrashedDismissals(c.listed ? QSet{id, s("x")} : QSet{s("x")},
                                                                        listing);

        EXPECT_EQ(restored, c.restored ? QStringList{id} : QStringList{});
        const DismissalMap &now = m.recordings().state().recordingDismissals.get();
        // One comparison covers both outcomes: nullopt for an entry that was dropped, the whole
        // dismissal for one that was kept or given another reason.
        EXPECT_EQ(now.contains(id) ? std::optional(now[id]) : std::nullopt, c.after);
        EXPECT_EQ(ModelTestAccess::bookkeeping(m.library()).purgedRecordingCandidates.contains(id), c.stillCandidate);
        std::vector<QString> expectedTrash{s("other")};
        if (c.stillInTrash)
            expectedTrash.insert(expectedTrash.begin(), id);
        EXPECT_EQ(idsOf(m.library().state().trashedRecordings.get()), expectedTrash);
        EXPECT_EQ(defaults->contains(key), c.saved);
        if (c.saved) {
            EXPECT_EQ(stored(key), now);
            EXPECT_FALSE(ModelTestAccess::bookkeeping(m.library()).recordingTrashListingByRecording.contains(id)) << "a changed id is forgotten";
        }
        const std::optional<Recording> local = LocalRecordingStore::load(id);
        ASSERT_TRUE(local);
        // The comparison works in both directions. A recording settled as deleted for good still
        // has its file here, with both dates: settling does not remove anything from this
        // computer.
        EXPECT_EQ(!local->trashedAt, c.restored) << "a restored recording's copy loses its trash dates";
        EXPECT_EQ(!local->purgeAfter, c.restored);
    }
}

// Runs the settling as part of a whole listing. The dismissal has to go before the list is put
// together, or the recording would stay hidden although this very listing names it.
TEST_F(RecordingDismissalsTest, ARecordingRestoredElsewhereComesBackWithTheNextFullListing)
{
    Recording trashed = localRecording(s("r"), std::nullopt);
    trashed.trashedAt = RecordingStoreTest::at(8);
    trashed.trashGroupId = s("group");
    LocalRecordingStore::save(trashed);
    WorkbenchModel &m = makeModel();
    // It has to be marked as seen, since an unseen one would stay hidden as trashed after the
    // listing was asked for. No trash listing is noted for "r", and that does not hold the
    // restoring back.
    ModelTestAccess::state(m.recordings()).recordingDismissals.set({{s("r"), dismissal(DismissalReason::cloudTrashed, true)}});
    ModelTestAccess::state(m.library()).trashedRecordings.set({trashed});
    RemoteRecording listedAgain;
    listedAgain.id = s("r");
    listedAgain.createdAt = trashed.createdAt;
    listedAgain.status = s("active");

    // The number comes from the account's own counter, so this listing ranks after the ones
    // numbered before it.
    m.recordings().applyRecordingListing({listedAgain}, {}, m.account().takeListingNumber());

    EXPECT_EQ(idsOf(m.recordings().state().recordings.get()), std::vector{s("r")});
    EXPECT_FALSE(m.recordings().state().recordings.get().front().trashedAt);
    EXPECT_TRUE(m.recordings().state().recordingDismissals.get().isEmpty());
    // Stored as an empty map, not absent, which shows that the dropped dismissal was saved.
    // Otherwise the next start would hide the recording again.
    EXPECT_EQ(stored(m.recordings().recordingDismissalsKey()), DismissalMap{});
    EXPECT_TRUE(m.library().state().trashedRecordings.get().empty());
    const std::optional<Recording> local = LocalRecordingStore::load(s("r"));
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->trashedAt) << "its copy on this computer loses the trash dates";
    EXPECT_FALSE(local->trashGroupId);
}

// A deleted recording and one seen in the cloud's trash are not hidden by this computer alone, so
// neither can be brought back here. With only those two in the map, the call ends before it saves
// or refreshes.
TEST_F(RecordingDismissalsTest, ShowingHiddenRecordingsWithOnlyDeletedOnesDoesNothing)
{
    LocalRecordingStore::save(localRecording(s("deleted"), std::nullopt));
    // "kept" has no dismissal and lies on disk, so a refresh would put it into the list. That is
    // why the empty list at the end shows that no refresh ran.
    LocalRecordingStore::save(localRecording(s("kept"), std::nullopt));
    WorkbenchModel &m = makeModel();
    const DismissalMap hidden{
        {s("deleted"), dismissal(DismissalReason::cloudDeleted)},
        {s("seen"), dismissal(DismissalReason::cloudTrashed, true)},
    };
    // Set in the state and not saved, so the key is absent at the start and a save by the call
    // would be noticed.
    ModelTestAccess::state(m.recordings()).recordingDismissals.set(hidden);

    runCoro(m.recordings().showHiddenRecordings());

    EXPECT_EQ(m.recordings().state().recordingDismissals.get(), hidden);
    EXPECT_FALSE(defaults->contains(m.recordings().recordingDismissalsKey())) << "nothing saved";
    EXPECT_TRUE(m.recordings().state().recordings.get().empty()) << "no refresh of the workspace";
}

TEST_F(RecordingDismissalsTest, ShowingHiddenRecordingsBringsBackThoseHiddenOnThisComputerOnly)
{
    using R = DismissalReason;
    Recording trashedHere = localRecording(s("trashed-here"), std::nullopt, 11);
    trashedHere.trashedAt = RecordingStoreTest::at(12);
    trashedHere.trashGroupId = s("group");
    LocalRecordingStore::save(trashedHere);
    LocalRecordingStore::save(localRecording(s("device-only"), std::nullopt, 10));
    LocalRecordingStore::save(localRecording(s("legacy"), std::nullopt, 9));
    // The two that stay hidden have files as well, so their absence from the list is due to their
    // dismissals and not to a missing copy.
    LocalRecordingStore::save(localRecording(s("seen"), std::nullopt, 8));
    LocalRecordingStore::save(localRecording(s("deleted"), std::nullopt, 7));
    WorkbenchModel &m = makeModel();
    // "trashed-here" and "seen" have the same reason, and the flag alone parts them: the unseen
    // one comes back, the seen one stays hidden.
    ModelTestAccess::state(m.recordings()).recordingDismissals.set({
        {s("trashed-here"), dismissal(R::cloudTrashed)},
        {s("device-only"), dismissal(R::deviceOnly)},
        {s("legacy"), dismissal(R::legacy)},
        {s("seen"), dismissal(R::cloudTrashed, true)},
        {s("deleted"), dismissal(R::cloudDeleted)},
    });
    ModelTestAccess::state(m.library()).trashedRecordings.set({trashedHere, localRecording(s("seen"), std::nullopt)});

    runCoro(m.recordings().showHiddenRecordings());

    const DismissalMap stillHidden{
        {s("seen"), dismissal(R::cloudTrashed, true)},
        {s("deleted"), dismissal(R::cloudDeleted)},
    };
    EXPECT_EQ(m.recordings().state().recordingDismissals.get(), stillHidden);
    EXPECT_EQ(stored(m.recordings().recordingDismissalsKey()), stillHidden);
    // Signed out there is no cloud trash: the refresh's trash reload empties the list.
    EXPECT_TRUE(m.library().state().trashedRecordings.get().empty());
    // Newest first, by the hours given above: 11, 10, 9. "seen" at 8 and "deleted" at 7 would
    // follow if they were not hidden.
    EXPECT_EQ(idsOf(m.recordings().state().recordings.get()), (std::vector{s("trashed-here"), s("device-only"), s("legacy")}));
    const std::optional<Recording> local = LocalRecordingStore::load(s("trashed-here"));
    ASSERT_TRUE(local);
    // The trash marks go from the file as well as from the list, so the copy on disk does not go
    // on saying that the recording is in the trash.
    EXPECT_FALSE(local->trashedAt);
    EXPECT_FALSE(local->trashGroupId);
}

TEST_F(RecordingDismissalsTest, ARecordingTheServiceNoLongerHoldsLeavesTheLibraryAndThisComputer)
{
    const Recording gone = localRecording(s("gone"), std::nullopt, 10);
    const Recording other = localRecording(s("other"), std::nullopt, 9);
    LocalRecordingStore::save(gone);
    LocalRecordingStore::save(other);
    RecordingStoreTest::writeFile(audioPath(gone), QByteArray("audio"));
    RecordingStoreTest::writeFile(audioPath(other), QByteArray("audio"));
    WorkbenchModel &m = makeModel();
    // The refresh fills the list from the two files and selects the first entry, "gone" at 10
    // before "other" at 9. The selection has to be on "gone" for the test to see it handed on.
    runCoro(m.account().refreshWorkspace());
    ASSERT_EQ(m.recordings().state().selectedRecordingID.get(), s("gone"));
    // Signed out, no cloud listing fills these, so they are set by hand. That has to come after
    // the refresh, whose trash reload empties the trash list.
    ModelTestAccess::bookkeeping(m.recordings()).remoteRecordingIDs = {s("gone"), s("other")};
    ModelTestAccess::state(m.library()).trashedRecordings.set({gone});

    runCoro(m.recordings().removeLocalRecordingCopy(s("gone")));

    // The files go, but a dismissal stays behind and is saved. Its reason is cloudDeleted, which
    // "Show Hidden Recordings" leaves alone.
    const DismissalMap dismissed{{s("gone"), dismissal(DismissalReason::cloudDeleted)}};
    EXPECT_EQ(m.recordings().state().recordingDismissals.get(), dismissed);
    EXPECT_EQ(stored(m.recordings().recordingDismissalsKey()), dismissed);
    EXPECT_TRUE(m.library().state().trashedRecordings.get().empty());
    EXPECT_EQ(idsOf(m.recordings().state().recordings.get()), std::vector{s("other")});
    EXPECT_EQ(ModelTestAccess::bookkeeping(m.recordings()).remoteRecordingIDs, QSet{s("other")});
    // The removed recording was the selected one, so the selection passes to the first that is
    // left and does not stay on an ID that is no longer listed.
    EXPECT_EQ(m.recordings().state().selectedRecordingID.get(), s("other"));
    EXPECT_FALSE(QFile::exists(metadataPath(s("gone")))) << "no hidden copy stays behind";
    EXPECT_FALSE(QFile::exists(audioPath(gone)));
    EXPECT_TRUE(QFile::exists(metadataPath(s("other"))));
    EXPECT_TRUE(QFile::exists(audioPath(other)));
}

TEST_F(RecordingDismissalsTest, TakingARecordingOutOfTheListsHandsOnTheSelection)
{
    struct Case
    {
        const char *name;
        std::vector<QString> listed;
        std::optional<QString> selected;
        QString removed;
        std::vector<QString> left;
        std::optional<QString> selectedAfter;
    };
    // With "b" selected and removed, "a" and "c" are left and "a" is selected: the first in the
    // list, not the neighbour that followed. Removing "a" while "b" is selected changes nothing
    // about the selection, and an emptied list leaves none.
    const std::vector<Case> cases{
        {"the selected one: the first left is selected", {s("a"), s("b"), s("c")}, s("b"), s("b"), {s("a"), s("c")},
         s("a")},
        {"another one: the selection stays", {s("a"), s("b")}, s("b"), s("a"), {s("b")}, s("b")},
        {"the last one: nothing is selected", {s("a")}, s("a"), s("a"), {}, std::nullopt},
    };
    WorkbenchModel &m = makeModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Recording> listed;
        for (const QString &id : c.listed) {
            listed.push_back(RecordingStoreTest::recording(id));
            // The transcript shown next is read from the file: listed copies carry none.
            LocalRecordingStore::save(listed.back());
            // Cleared after the save, so the file keeps the transcript that the listed copy lacks.
            listed.back().transcriptSegments.clear();
        }
        ModelTestAccess::state(m.recordings()).recordings.set(listed);
        // The detail page and the last opened ID both point to the recording to be removed,
        // whichever one is selected. They must be cleared even when the selection stays where it
        // is.
        ModelTestAccess::state(m.recordings()).detailRecordings.set({{c.removed, RecordingStoreTest::recording(c.removed)}});
        ModelTestAccess::bookkeeping(m.recordings()).lastOpenedDetailRecordingID = c.removed;
        ModelTestAccess::state(m.recordings()).selectedRecordingID.set(c.selected);
        const Recording shown = *LocalRecordingStore::load(listed.front().id);
        // The live page starts with a transcript that is not empty, so both "it stays" and "it is
        // emptied" can be told from the count. The segments are copied into a std::vector, the
        // form the constructor is given here.
        ModelTestAccess::captions(m.live()).transcriptSegments.set(CaptionTranscript(
            std::vector<TranscriptSegment>(shown.transcriptSegments.begin(), shown.transcriptSegments.end())));
        const qsizetype segmentsBefore = m.live().captions().transcriptSegments.get().size();

        runCoro(m.recordings().removeRecordingFromLists(c.removed));

        EXPECT_EQ(idsOf(m.recordings().state().recordings.get()), c.left);
        EXPECT_TRUE(m.recordings().state().detailRecordings.get().isEmpty());
        EXPECT_FALSE(ModelTestAccess::bookkeeping(m.recordings()).lastOpenedDetailRecordingID);
        EXPECT_EQ(m.recordings().state().selectedRecordingID.get(), c.selectedAfter);
        const CaptionTranscript &segments = m.live().captions().transcriptSegments.get();
        // Three outcomes: the selection was elsewhere and the live page is left alone, it moved
        // and the next recording's captions are shown, or no recording is left and the page is
        // empty.
        if (c.selected != c.removed) {
            EXPECT_EQ(segments.size(), segmentsBefore) << "the transcript shown stays";
        } else if (c.selectedAfter) {
            // Asserted because the next line reads the first segment. Its text ends in the
            // recording's ID, which tells whose transcript is shown.
            ASSERT_EQ(segments.size(), 2);
            EXPECT_TRUE(segments.segments()[0].text.endsWith(*c.selectedAfter));
        } else {
            EXPECT_EQ(segments.size(), 0);
        }
    }
}

TEST_F(RecordingDismissalsTest, SkippingAPendingUploadDropsTheSignedInOwnersQueueOnly)
{
    WorkbenchModel &m = makeModel();
    // The last argument joins the recording's ID and the owner's, so the two entries for "r1" are
    // queued under different operation names and do not count as the same one.
    const auto queue = [&](const QString &recordingID, const QString &owner) {
        runCoro(noteStore->enqueueAudioUpload(recordingID, owner, recordingID + s(".m4a"), s("audio/mp4"),
                                              s("op-") + recordingID + owner));
    };
    // Sorted, so the checks do not depend on the order in which the store returns the uploads. The
    // limit of 100 is well above the three that are queued.
    const auto queuedFor = [&](const QString &owner) {
        std::vector<QString> ids;
        for (const PendingAudioUpload &upload : runCoro(noteStore->audioUploads(owner, 100)))
            ids.push_back(upload.recordingId);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    queue(s("r1"), s("alice"));
    queue(s("r2"), s("alice"));
    // "r1" is queued for two owners, so a skip that went by the recording's ID alone would drop
    // both entries.
    queue(s("r1"), anonymousOwnerID);

    // Signed out, the call drops nothing, not even the anonymous owner's own entry for this
    // recording.
    runCoro(m.recordings().skipPendingUpload(s("r1")));
    EXPECT_EQ(queuedFor(anonymousOwnerID), std::vector{s("r1")}) << "nothing in the anonymous workspace";

    runCoro(m.account().applyAccessToken(signInToken(s("alice"))));
    // The same call now has an owner to act for: alice loses "r1" and keeps "r2", and the
    // anonymous entry for "r1" is still there afterwards.
    runCoro(m.recordings().skipPendingUpload(s("r1")));
    EXPECT_EQ(queuedFor(s("alice")), std::vector{s("r2")});
    EXPECT_EQ(queuedFor(anonymousOwnerID), std::vector{s("r1")});
    EXPECT_FALSE(m.account().banner().bannerError.get());
}

TEST_F(RecordingDismissalsTest, ResettingTheLibraryStateLeavesCountersRecordingsNotesAndDismissalsAlone)
{
    WorkbenchModel &m = makeModel();
    // A reference to the state itself, so the checks after the reset read the values the reset
    // left and not a copy from before.
    WorkbenchLibraryState &library = ModelTestAccess::state(m.library());
    // Everything from here to the reload time is given a value other than its empty or initial
    // one. A member the reset forgets then fails its own check below.
    library.supportsRecordingTrash.set(true);
    library.supportsContainerTrash.set(true);
    library.trashedRecordings.set({RecordingStoreTest::recording(s("t"))});
    RemoteTrashedContainer trashedCourse;
    trashedCourse.id = s("c");
    library.trashedContainers.set({trashedCourse});
    library.notebooksByCourse.set({{s("c"), {}}});
    // This one lies in the notes' state, yet it is cleared with the library. The notes themselves,
    // set further down, stay.
    ModelTestAccess::state(m.notes()).needsCourseChoice.set(true);
    library.postLibraryNotice(s("Moved"));
    library.lastTrashedGroup.set(RemoteTrashGroupResult{});
    ModelTestAccess::bookkeeping(m.library()).activeLibraryListsLoaded = true;
    ModelTestAccess::bookkeeping(m.library()).knownServerContainerIDs = {s("c")};
    ModelTestAccess::bookkeeping(m.library()).purgedRecordingCandidates = {s("t")};
    ModelTestAccess::bookkeeping(m.library()).recordingTrashListingByRecording = {{s("t"), 3}};
    ModelTestAccess::bookkeeping(m.library()).purgingContainerMembers = {{s("c"), {s("t")}}};
    ModelTestAccess::bookkeeping(m.library()).recordingTrashProbe = LibraryCapabilityProbe::supported;
    // A failed probe is a noted result too. The reset has to take it back to nullopt, just like
    // the supported one.
    ModelTestAccess::bookkeeping(m.library()).containerTrashProbe = LibraryCapabilityProbe::failed;
    ModelTestAccess::bookkeeping(m.library()).lastLibraryReloadAt = RecordingStoreTest::at(9);
    // What the reset must leave.
    const qint64 listingNumber = m.account().takeListingNumber();
    // Listings are told apart as older and newer by their numbers. If the reset started such
    // counts again, new listings would rank behind those already applied, so these values have to
    // come through unchanged.
    ModelTestAccess::bookkeeping(m.recordings()).appliedActiveRecordingListing = 6;
    ModelTestAccess::bookkeeping(m.recordings()).lastRecordingMutation = 5;
    ModelTestAccess::bookkeeping(m.recordings()).recordingMutationByID = {{s("r"), 5}};
    RemoteCourseSpace course;
    course.id = s("c");
    library.courseSpaces.set({course});
    const DismissalMap dismissals{{s("d"), dismissal(DismissalReason::deviceOnly)}};
    ModelTestAccess::state(m.recordings()).recordingDismissals.set(dismissals);
    ModelTestAccess::state(m.recordings()).recordings.set({RecordingStoreTest::recording(s("r"))});
    ModelTestAccess::bookkeeping(m.recordings()).remoteRecordingIDs = {s("r")};
    ModelTestAccess::state(m.notes()).notes.set({Note{}});

    m.library().resetLibraryState();

    EXPECT_FALSE(library.supportsRecordingTrash.get());
    EXPECT_FALSE(library.supportsContainerTrash.get());
    EXPECT_TRUE(library.trashedRecordings.get().empty());
    EXPECT_TRUE(library.trashedContainers.get().empty());
    EXPECT_TRUE(library.notebooksByCourse.get().isEmpty());
    EXPECT_FALSE(m.notes().state().needsCourseChoice.get());
    EXPECT_FALSE(library.libraryNotice.get());
    // One notice was posted, and the serial stays at 1 although the notice itself is cleared. Set
    // back to 0, it would give the next notice a number that was already used.
    EXPECT_EQ(library.libraryNoticeSerial.get(), 1);
    EXPECT_FALSE(library.lastTrashedGroup.get());
    EXPECT_FALSE(ModelTestAccess::bookkeeping(m.library()).activeLibraryListsLoaded);
    EXPECT_TRUE(ModelTestAccess::bookkeeping(m.library()).knownServerContainerIDs.isEmpty());
    EXPECT_TRUE(ModelTestAccess::bookkeeping(m.library()).purgedRecordingCandidates.isEmpty());
    EXPECT_TRUE(ModelTestAccess::bookkeeping(m.library()).recordingTrashListingByRecording.isEmpty());
    EXPECT_TRUE(ModelTestAccess::bookkeeping(m.library()).purgingContainerMembers.isEmpty());
    EXPECT_FALSE(ModelTestAccess::bookkeeping(m.library()).recordingTrashProbe);
    EXPECT_FALSE(ModelTestAccess::bookkeeping(m.library()).containerTrashProbe);
    EXPECT_FALSE(ModelTestAccess::bookkeeping(m.library()).lastLibraryReloadAt);

    EXPECT_EQ(m.account().lastListingNumber(), listingNumber);
    EXPECT_EQ(ModelTestAccess::bookkeeping(m.recordings()).appliedActiveRecordingListing, 6);
    EXPECT_EQ(ModelTestAccess::bookkeeping(m.recordings()).lastRecordingMutation, 5);
    EXPECT_EQ(ModelTestAccess::bookkeeping(m.recordings()).recordingMutationByID.value(s("r")), 5);
    // The course spaces stay, although the notebooks listed under the same course are emptied
    // above.
    EXPECT_EQ(library.courseSpaces.get().size(), 1u);
    EXPECT_EQ(m.recordings().state().recordingDismissals.get(), dismissals);
    EXPECT_EQ(m.recordings().state().recordings.get().size(), 1u);
    EXPECT_EQ(ModelTestAccess::bookkeeping(m.recordings()).remoteRecordingIDs, QSet{s("r")});
    EXPECT_EQ(m.notes().state().notes.get().size(), 1u);
}

TEST_F(RecordingDismissalsTest, AnAccountRecordingCarriesTracesOfASignedInAccount)
{
    struct Case
    {
        const char *name;
        // The lambdas in the table capture nothing, so the anonymous owner's ID is handed in as an
        // argument.
        std::function<void(Recording &, const QString &anonymous)> change;
        bool expected;
    };
    // The first four go by the owner: "local-user", the anonymous ID and no owner at all do not
    // count as an account, "alice" does. The last two have an owner that would give false, and the
    // title status or the sync time alone turns the answer to true.
    const std::vector<Case> cases{
        {"the old local owner", [](Recording &r, const QString &) { r.ownerId = s("local-user"); }, false},
        {"the anonymous owner", [](Recording &r, const QString &anonymous) { r.ownerId = anonymous; }, false},
        {"no owner", [](Recording &r, const QString &) { r.ownerId.reset(); }, false},
        {"an account's owner", [](Recording &r, const QString &) { r.ownerId = s("alice"); }, true},
        {"a title status",
         [](Recording &r, const QString &) {
             r.ownerId = s("local-user");
             r.titleStatus = RecordingTitleStatus::pending;
         },
         true},
        {"a synced transcript",
         [](Recording &r, const QString &) {
             r.ownerId.reset();
             r.transcriptSyncedAt = RecordingStoreTest::at(9);
         },
         true},
    };
    WorkbenchModel &m = makeModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that a title status or owner set by one does not carry over
        // to the next.
        Recording r = RecordingStoreTest::recording(s("r"));
        c.change(r, anonymousOwnerID);
        EXPECT_EQ(m.recordings().isAccountRecording(r), c.expected);
    }
}

} // namespace
