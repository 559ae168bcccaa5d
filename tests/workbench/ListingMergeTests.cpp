// The cloud recordings listing merged into the library: the field rules of a merge, which
// recordings stay, come and go, the order and the selection, and the listing numbers that
// keep an answer older than a local change from undoing it.

#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AuthManagerTestSupport.h"
#include "recordings/LocalRecordingStore.h"
#include "support/RunCoro.h"

#include <QJsonObject>

#include <functional>

using namespace WorkbenchTest;

namespace {

// The default creation time on both sides of a merge. Tests pass another time only where the
// order, or the side a date comes from, matters.
const QDateTime morning(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// Language, input kind and subject are deliberately not the values a merge falls back to (English,
// microphone, general), so an expectation can tell a kept local value from a default.
Recording localRecording(const QString &id, QDateTime createdAt = morning)
{
    Recording recording;
    recording.id = id;
    recording.ownerId = s("user-1");
    recording.createdAt = std::move(createdAt);
    recording.durationMs = 30000;
    recording.localFileName = id + s(".m4a");
    recording.sourceLanguage = LanguageCode::french;
    recording.targetLanguages = {LanguageCode::german};
    recording.inputKind = AudioInputKind::system;
    recording.subject = AcademicSubject::biology;
    recording.glossarySnapshotVersion = s("local-glossary");
    // One empty segment is enough: the tests only count it to see whether the local transcript
    // survived.
    recording.transcriptSegments = {TranscriptSegment{}};
    recording.title = s("Local title");
    return recording;
}

// Leaves title, languages, input kind, subject and filing unset. A case fills in just the fields
// it is about, and the rest show what a merge does when the listing says nothing.
RemoteRecording listed(const QString &id, QDateTime createdAt = morning)
{
    RemoteRecording remote;
    remote.id = id;
    remote.createdAt = std::move(createdAt);
    remote.durationMs = 30000;
    // Not "ended", so a merge has no reason to give the entry an end time unless a case changes
    // the status.
    remote.status = s("active");
    return remote;
}

QStringList ids(const std::vector<Recording> &recordings)
{
    QStringList result;
    for (const Recording &recording : recordings)
        result << recording.id;
    return result;
}

// A fatal assertion needs a function returning void, so the count is checked with EXPECT. The
// reference points into the caller's vector and lasts only until that vector changes.
const Recording &only(const std::vector<Recording> &recordings)
{
    EXPECT_EQ(recordings.size(), 1u);
    return recordings.front();
}

class ListingMergeTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        makeModel();
        // Puts in a client whose token names user-1, keeping the base URL. That is enough to count
        // as signed in, since the tests hand listings straight to the model instead of fetching
        // them.
        model->account().setAPIClient(SessionAPIClient{model->account().apiClient().baseURL, std::nullopt,
                                             AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}), HTTPSession()});
    }

    // Applies `listing` with `local` under a fresh listing number; the recordings shown.
    const std::vector<Recording> &merge(const std::vector<RemoteRecording> &listing, std::vector<Recording> local = {})
    {
        // The number is taken at the moment of applying, so it is newer than any change made
        // before, and the listing is merged in full. Tests about late answers take their number
        // earlier and call applyRecordingListing() themselves.
        model->recordings().applyRecordingListing(listing, std::move(local), model->account().takeListingNumber());
        // A reference to the live state, not a snapshot: the next merge changes what it shows.
        return model->recordings().state().recordings.get();
    }
};

// What a merge makes of one recording: the listing wins placement, trash state and titles,
// the local copy its audio, transcript and outline; unknown codes fall back as each field says.
TEST_F(ListingMergeTest, EachFieldComesFromTheSideThatOwnsIt)
{
    struct Case
    {
        const char *name;
        // Empty when only the service knows the recording, which is how the fallbacks for missing
        // local values are reached.
        std::optional<Recording> local;
        RemoteRecording remote;
        std::function<void(const Recording &)> expect;
    };
    const QDateTime later = morning.addSecs(3600);
    const std::vector<Case> cases = {
        {"the longer duration wins", localRecording(s("r")),
         [] {
             RemoteRecording r = listed(s("r"));
             // One second shorter than the local 30000 ms, so the local value has to win although
             // the listing is applied on top of it.
             r.durationMs = 29000;
             return r;
         }(),
         [](const Recording &r) { EXPECT_EQ(r.durationMs, 30000); }},
        {"a negative listed duration without a local copy is 0", std::nullopt,
         [] {
             RemoteRecording r = listed(s("r"));
             // Tested without a local copy, because with one the longer local duration would win
             // and hide the lower bound of 0.
             r.durationMs = -5;
             return r;
         }(),
         [](const Recording &r) { EXPECT_EQ(r.durationMs, 0); }},
        {"an ended entry without a local copy ends when it began", std::nullopt,
         [] {
             RemoteRecording r = listed(s("r"));
             r.status = s("ended");
             return r;
         }(),
         [](const Recording &r) {
             // The listed entry says it ended but not when, so the end falls back to createdAt.
             // The listed duration of 30000 ms is not added.
             EXPECT_EQ(r.endedAt, morning);
             EXPECT_EQ(r.ownerId, s("user-1")) << "owned by the signed-in account";
             EXPECT_FALSE(r.localFileName);
             // The listing names no language or input kind and there is no local copy, so these
             // two are the last-resort defaults.
             EXPECT_EQ(r.sourceLanguage, LanguageCode::english);
             EXPECT_EQ(r.inputKind, AudioInputKind::microphone);
         }},
        {"unknown listed codes keep the local languages and kind; an unknown subject is general",
         localRecording(s("r")),
         [] {
             RemoteRecording r = listed(s("r"));
             r.sourceLanguage = s("xx");
             // The only target is unknown. Dropping it would leave an empty list, so the local
             // German stays instead.
             r.targetLanguages = QStringList{s("yy")};
             r.inputKind = s("telepathy");
             // The subject behaves differently from the other codes: an unknown one becomes
             // general, even though the local copy says biology.
             r.subject = s("alchemy");
             return r;
         }(),
         [](const Recording &r) {
             EXPECT_EQ(r.sourceLanguage, LanguageCode::french);
             EXPECT_EQ(r.targetLanguages, std::vector{LanguageCode::german});
             EXPECT_EQ(r.inputKind, AudioInputKind::system);
             EXPECT_EQ(r.subject, AcademicSubject::general);
         }},
        {"known listed codes win, unknown target codes are dropped", localRecording(s("r")),
         [] {
             RemoteRecording r = listed(s("r"));
             r.sourceLanguage = rawValue(LanguageCode::english);
             // With one known code among the targets the listing wins. "yy" is dropped and
             // Japanese replaces the local German rather than joining it.
             r.targetLanguages = QStringList{s("yy"), rawValue(LanguageCode::japanese)};
             r.inputKind = rawValue(AudioInputKind::microphone);
             r.subject = rawValue(AcademicSubject::chemistry);
             return r;
         }(),
         [](const Recording &r) {
             EXPECT_EQ(r.sourceLanguage, LanguageCode::english);
             EXPECT_EQ(r.targetLanguages, std::vector{LanguageCode::japanese});
             EXPECT_EQ(r.inputKind, AudioInputKind::microphone);
             EXPECT_EQ(r.subject, AcademicSubject::chemistry);
         }},
        {"the service's placement, trash state and titles; this computer's audio, transcript and glossary",
         localRecording(s("r")),
         [&] {
             RemoteRecording r = listed(s("r"), later);
             r.courseSpaceId = s("course");
             r.notebookId = s("notebook");
             r.title = s("Cell division");
             r.titleStatus = RecordingTitleStatus::done;
             r.keywords = QStringList{s("mitosis")};
             // Set only to lose: the local recording already has a glossary version, and that one
             // is expected to stay.
             r.glossarySnapshotVersion = s("cloud-glossary");
             r.trashedAt = later;
             // Two deadlines for the same recording, 30 and 7 days after `later`. The merge keeps
             // the smaller as purgeAfter, so the expected value is seven days.
             r.purgeAfter = later.addDays(30);
             r.expiresAt = later.addDays(7);
             return r;
         }(),
         [&](const Recording &r) {
             // The creation time follows the listing as well, an hour later than in the local
             // copy.
             EXPECT_EQ(r.createdAt, later);
             EXPECT_EQ(r.courseSpaceId, s("course"));
             EXPECT_EQ(r.notebookId, s("notebook"));
             EXPECT_EQ(r.title, s("Cell division"));
             EXPECT_EQ(r.titleStatus, RecordingTitleStatus::done);
             EXPECT_EQ(r.keywords, QStringList{s("mitosis")});
             EXPECT_EQ(r.trashedAt, later);
             EXPECT_EQ(r.purgeAfter, later.addDays(7)) << "the earlier of the two deadlines";
             EXPECT_EQ(r.localFileName, s("r.m4a"));
             EXPECT_EQ(r.transcriptSegments.size(), 1);
             EXPECT_EQ(r.glossarySnapshotVersion, s("local-glossary"));
         }},
        {"a local copy without an owner takes the account's", [] {
             Recording r = localRecording(s("r"));
             // The listing carries no owner either, so the id can only come from the signed-in
             // account's token.
             r.ownerId.reset();
             return r;
         }(),
         listed(s("r")), [](const Recording &r) { EXPECT_EQ(r.ownerId, s("user-1")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, since they all use the id "r" and would otherwise inherit
        // what the previous merge left. The new model needs the signed-in client again, as SetUp()
        // gave it only to the first.
        makeModel();
        model->account().setAPIClient(SessionAPIClient{model->account().apiClient().baseURL, std::nullopt,
                                             AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}), HTTPSession()});
        std::vector<Recording> local;
        if (c.local)
            local.push_back(*c.local);
        c.expect(only(merge({c.remote}, local)));
    }
}

// Which recordings a full merge shows, in which order, and what it remembers as cloud ones.
TEST_F(ListingMergeTest, KeepsLocalOnlyRecordingsDropsDismissedAndGoneOnesAndOrdersNewestFirst)
{
    // "hidden" appears below both in the listing and among the local recordings, and the dismissal
    // has to keep out both copies.
    ModelTestAccess::state(model->recordings()).recordingDismissals.set(
        {{s("hidden"), RecordingDismissal{RecordingDismissal::Reason::deviceOnly, false}}});
    // Shown before: a cloud recording that another device deleted since.
    ModelTestAccess::state(model->recordings()).recordings.set({localRecording(s("deleted-elsewhere"))});
    // Three hours after `morning`, that is 12:00 UTC.
    const QDateTime noon = morning.addSecs(3 * 3600);

    const std::vector<Recording> &shown =
        merge({listed(s("b"), noon), listed(s("a"), noon), listed(s("hidden")), listed(s("")), listed(s("b"), morning),
               listed(s("old"), morning.addDays(-1))},
              {localRecording(s("only-here"), morning.addSecs(60)), localRecording(s("hidden")),
               localRecording(s("a"), morning)});

    // Equal dates by id; the first "b" of the listing wins.
    EXPECT_EQ(ids(shown), (QStringList{s("a"), s("b"), s("only-here"), s("old")}));
    // The listing names "b" twice, at noon and at nine. Taking the second would also move it
    // behind "only-here", which was created at 9:01.
    EXPECT_EQ(shown[1].createdAt, noon);
    // The listing dates "a" at noon and the local copy at nine. The result sits at noon and still
    // has its audio file, so placement and audio came from different sides.
    EXPECT_EQ(shown[0].localFileName, s("a.m4a")) << "merged with its local copy";
    // Neither "only-here", which the service never listed, nor the dismissed and the empty id
    // count as cloud recordings.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs, (QSet<QString>{s("a"), s("b"), s("old")}));
    EXPECT_TRUE(model->recordings().state().hasListedCloudRecordings.get());
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->recordings()).recordingMutationByID.isEmpty());
}

TEST_F(ListingMergeTest, AKnownOutlineStaysWithTheRecordingTheListingBringsAgain)
{
    Recording detail = localRecording(s("r"));
    detail.liveOutline = LiveOutline(s("r"), LanguageCode::mandarin, 1, LiveOutlineSessionKind::lecture,
                                     LiveOutlineTagMeaning::importance, {}, {}, morning);
    // The outline exists only in the detail copy. The merge below gets no local recordings, so the
    // outline can have come from nowhere else.
    ModelTestAccess::state(model->recordings()).detailRecordings.set({{s("r"), detail}});
    const Recording &merged = only(merge({listed(s("r"))}));
    ASSERT_TRUE(merged.liveOutline);
    EXPECT_EQ(merged.liveOutline, detail.liveOutline);
}

TEST_F(ListingMergeTest, TheSelectionStaysElseTheActiveRecordingOrTheNewestIsSelected)
{
    const QDateTime noon = morning.addSecs(3 * 3600);
    const std::vector<RemoteRecording> listing = {listed(s("older"), morning), listed(s("newer"), noon)};

    // The older one is selected on purpose: a merge must not jump to the newest while the
    // selection is still listed.
    ModelTestAccess::state(model->recordings()).selectedRecordingID.set(s("older"));
    (void)merge(listing);
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("older"));

    // This id is in neither the listing nor the local recordings, so the selection has to fall
    // back to the newest entry.
    ModelTestAccess::state(model->recordings()).selectedRecordingID.set(s("gone"));
    (void)merge(listing);
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("newer"));

    // At this point "newer" is selected and still listed, yet the active id takes the selection
    // over. It does so although no recording with that id is in the listing, and it holds against
    // an empty listing too.
    ModelTestAccess::bookkeeping(model->live()).activeRecordingID = s("live");
    (void)merge(listing);
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("live")) << "a busy live session keeps its own";

    (void)merge({});
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("live"));
    // Once nothing is active and the list is empty, no fallback is left and the selection is
    // cleared.
    ModelTestAccess::bookkeeping(model->live()).activeRecordingID.reset();
    (void)merge({});
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), std::nullopt) << "nothing left to select";
}

// The listing numbers: the order of the requests, not of the answers, decides.
TEST_F(ListingMergeTest, AnAnswerOlderThanAnotherAnswerOrALocalChangeCannotUndoIt)
{
    // Two listings asked for one after the other and answered the other way round.
    const qint64 first = model->account().takeListingNumber();
    const qint64 second = model->account().takeListingNumber();
    model->recordings().applyRecordingListing({listed(s("new"))}, {}, second);
    // Ignored as a whole: its number is older than the one already applied, so "stale" is not even
    // added.
    model->recordings().applyRecordingListing({listed(s("stale"))}, {}, first);
    EXPECT_EQ(ids(model->recordings().state().recordings.get()), QStringList{s("new")});
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).appliedActiveRecordingListing, second);

    // A rename while a listing is under way: the listing only adds what is missing.
    const qint64 inFlight = model->account().takeListingNumber();
    ModelTestAccess::state(model->recordings()).recordings.modify([](std::vector<Recording> &recordings) {
        recordings.front().title = s("Renamed here");
    });
    // The edit above only changes the visible list. This call records that the change is newer
    // than the listing under way; without it the old title would be merged in.
    model->recordings().noteRecordingTitleChange(s("new"));
    RemoteRecording staleTitle = listed(s("new"));
    staleTitle.title = s("Old title");
    // A minute older than "new", so it is expected second. It shows that the outdated listing
    // still contributes recordings not yet in the list.
    RemoteRecording arrived = listed(s("arrived"), morning.addSecs(-60));
    model->recordings().applyRecordingListing({staleTitle, arrived}, {}, inFlight);
    const std::vector<Recording> &shown = model->recordings().state().recordings.get();
    EXPECT_EQ(ids(shown), (QStringList{s("new"), s("arrived")}));
    EXPECT_EQ(shown.front().title, s("Renamed here"));
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs.contains(s("arrived")));
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->recordings()).recordingMutationByID.contains(s("new"))) << "kept until a full merge";
    // The title change carries the number of the latest mutation, which is what lets an answer
    // requested earlier be recognised as outdated.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).recordingTitleChangeByID.value(s("new")), ModelTestAccess::bookkeeping(model->recordings()).lastRecordingMutation);

    // The next listing, asked for after the rename, merges in full.
    RemoteRecording renamed = listed(s("new"));
    // This listing leaves out "arrived". Because it is merged in full, the recording added a
    // moment ago disappears again, and the recorded change can be forgotten.
    renamed.title = s("Renamed here");
    (void)merge({renamed});
    EXPECT_EQ(ids(model->recordings().state().recordings.get()), QStringList{s("new")});
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->recordings()).recordingMutationByID.isEmpty());
}

TEST_F(ListingMergeTest, AdditionsAfterALocalChangeSkipRecordingsWithFilesHereAndDismissedOnes)
{
    // The file exists but the recording is not in the list. Adding the bare cloud entry would show
    // it without its local data, so additions have to look at the files too.
    LocalRecordingStore::save(localRecording(s("on-disk")));
    ModelTestAccess::state(model->recordings()).recordingDismissals.set(
        {{s("dismissed"), RecordingDismissal{RecordingDismissal::Reason::cloudTrashed, false}}});
    // The order matters: the number comes first and the change after it, which turns the merge
    // below into additions only.
    const qint64 sequence = model->account().takeListingNumber();
    model->recordings().stampRecordingChange(s("changed"));
    // Of the four entries, one has a file here, one is dismissed and one was changed after the
    // request, so just "cloud-only" remains to be added.
    model->recordings().applyRecordingListing(
        {listed(s("on-disk")), listed(s("dismissed")), listed(s("changed")), listed(s("cloud-only"))}, {}, sequence);
    EXPECT_EQ(ids(model->recordings().state().recordings.get()), QStringList{s("cloud-only")});
    // Nothing was selected before, so the added recording is selected, as after a full merge.
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("cloud-only"));
    EXPECT_FALSE(model->recordings().state().hasListedCloudRecordings.get()) << "additions are no full listing";
}

TEST_F(ListingMergeTest, ARestoredRecordingReturnsFiledWhereTheServiceSaysUnlessDismissedOnThisComputer)
{
    Recording trashed = localRecording(s("r"));
    trashed.trashedAt = morning;
    trashed.trashGroupId = s("group");
    trashed.purgeAfter = morning.addDays(30);
    // Saved with its trash state, so that the restore has to clear the file as well as the lists
    // in memory.
    LocalRecordingStore::save(trashed);
    ModelTestAccess::state(model->library()).trashedRecordings.set({trashed});
    ModelTestAccess::state(model->recordings()).recordingDismissals.set(
        {{s("r"), RecordingDismissal{RecordingDismissal::Reason::cloudTrashed, true}}});
    // The service's answer has no trash dates and names its own course and notebook. Those decide
    // the filing; the course passed as "ignored" and the missing notebook in the call below do
    // not.
    RemoteRecording server = listed(s("r"));
    server.courseSpaceId = s("course");
    server.notebookId = s("notebook");

    runCoro(model->recordings().applyRestoredRecording(trashed, server, s("ignored"), std::nullopt));

    const Recording &restored = only(model->recordings().state().recordings.get());
    EXPECT_EQ(restored.courseSpaceId, s("course"));
    EXPECT_EQ(restored.notebookId, s("notebook"));
    EXPECT_FALSE(restored.trashedAt);
    EXPECT_FALSE(restored.purgeAfter);
    EXPECT_TRUE(model->library().state().trashedRecordings.get().empty());
    // A dismissal made because the recording was in the cloud trash loses its reason with the
    // restore. If it stayed, later merges would hide the recording again.
    EXPECT_FALSE(model->recordings().state().recordingDismissals.get().contains(s("r")));
    // It counts as a cloud recording at once, without waiting for the next listing.
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs.contains(s("r")));
    const std::optional<Recording> file = LocalRecordingStore::load(s("r"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->trashedAt) << "the file loses its trash state too";
    EXPECT_EQ(file->courseSpaceId, s("course"));

    // Removed from this computer only: it leaves the trash but stays hidden.
    ModelTestAccess::state(model->library()).trashedRecordings.set({localRecording(s("kept-away"))});
    // The reason is what differs from the first half: deviceOnly is a choice about this computer,
    // so a restore in the cloud does not undo it.
    ModelTestAccess::state(model->recordings()).recordingDismissals.set(
        {{s("kept-away"), RecordingDismissal{RecordingDismissal::Reason::deviceOnly, false}}});
    runCoro(model->recordings().applyRestoredRecording(localRecording(s("kept-away")), listed(s("kept-away")), std::nullopt,
                                               std::nullopt));
    EXPECT_TRUE(model->library().state().trashedRecordings.get().empty());
    EXPECT_TRUE(model->recordings().state().recordingDismissals.get().contains(s("kept-away")));
    // Only the recording restored in the first half is listed; "kept-away" was not added.
    EXPECT_EQ(ids(model->recordings().state().recordings.get()), QStringList{s("r")});
}

} // namespace
