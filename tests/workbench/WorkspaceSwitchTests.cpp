// The owner switch of the workbench: a token of another owner clears the previous owner's
// workspace and restores the new owner's capture settings; a refresh shows only the local
// recordings of the owner shown.

#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AuthManagerTestSupport.h"
#include "live/CaptureSettings.h"
#include "notestore/NoteSyncCoordinator.h"
#include "recordings/LocalRecordingStore.h"
#include "support/RunCoro.h"

#include <QJsonObject>
#include <QSignalSpy>

#include <vector>

using namespace WorkbenchTest;

namespace {

using L = LanguageCode;

// Drives a whole WorkbenchModel through owner changes and refreshes and checks what is left in its
// notes, recordings, live and insights parts. State is written straight into the model through
// ModelTestAccess, capture settings go into the defaults under a key for the owner, and recordings
// go into LocalRecordingStore; the account then applies a token or refreshes, and the results are
// read back from the model. Coroutines are run to their end with runCoro, except where a refresh
// is kept open while another token is applied. A token has to be applied before the owner's
// dismissals or selection are seeded, because a change of owner clears both.
const QByteArray guestSettings
    = R"({"sourceLanguage":"fr","targetLanguages":["de"],"selectedOutput":"de","subject":"history","inputKind":"microphone","version":2})";
// Differs from the guest's settings in source language, target, output and subject, so the source
// language alone tells whose settings were restored: Japanese for alice, French for the guest. The
// exact bytes matter too, since a test compares the stored value with them afterwards.
const QByteArray aliceSettings
    = R"({"sourceLanguage":"ja","targetLanguages":["ko"],"selectedOutput":"ko","subject":"economics","inputKind":"microphone","version":2})";

class WorkspaceSwitchTest : public ModelTest
{
protected:
    // The subject decides the owner. The nonce only varies the token, so two tokens for one
    // subject can differ in text and still belong to the same owner.
    static QString tokenFor(const QString &subject, const QString &nonce = {})
    {
        return AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), subject}, {QStringLiteral("nonce"), nonce}});
    }

    // An owner of nullopt gives a recording that carries no owner at all, which is a different
    // case from the anonymous owner's id. The hour sets the recording's time and with it its place
    // in a list sorted newest first.
    static Recording ownedBy(const QString &id, std::optional<QString> owner, int hour)
    {
        Recording r = RecordingStoreTest::recording(id, RecordingStoreTest::at(hour));
        r.ownerId = std::move(owner);
        return r;
    }

    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // content.
    static std::vector<QString> ids(const std::vector<Recording> &recordings)
    {
        std::vector<QString> out;
        for (const Recording &r : recordings)
            out.push_back(r.id);
        return out;
    }

    // Gives the workspace something in every area the switch must clear.
    static void fillWorkspace(WorkbenchModel &m)
    {
        // The values go directly into the state and the bookkeeping instead of through the model's
        // own actions. What is seeded here has a matching expectation after the switch in the
        // first test; a new area needs both, or its clearing goes unchecked.
        ModelTestAccess::state(m.notes()).selectedNoteID.set(s("note-1"));
        ModelTestAccess::state(m.notes()).courseSpaceID.set(s("course-1"));
        ModelTestAccess::state(m.notes()).noteDraftDirtyIDs.insert(s("note-1"));
        ModelTestAccess::state(m.recordings()).recordings.set({RecordingStoreTest::recording(s("r1"))});
        ModelTestAccess::state(m.recordings()).selectedRecordingID.set(s("r1"));
        ModelTestAccess::bookkeeping(m.recordings()).remoteRecordingIDs.insert(s("r1"));
        ModelTestAccess::state(m.recordings()).hasListedCloudRecordings.set(true);
        ModelTestAccess::captions(m.live()).transcriptSegments.set(CaptionTranscript(
            {TranscriptSegment{s("s0"), L::english, s("Hello"), 0, 900, true, {}}}));
        ModelTestAccess::state(m.insights()).liveSummary.set(LiveTranslationSummary{L::german, s("Summary"), false, {}});
        ModelTestAccess::state(m.insights()).insightRecordingID.set(s("r1"));
        // The dismissed id r9 is not among the seeded recordings, so the dismissals have to be
        // cleared in their own right and not as a result of emptying the list.
        ModelTestAccess::state(m.recordings()).recordingDismissals.set({{s("r9"), RecordingDismissal{}}});
    }
};

TEST_F(WorkspaceSwitchTest, AnotherOwnerClearsTheWorkspaceStopsItsWorkAndRestoresTheirCaptureSettings)
{
    // Both owners' settings are stored before the model exists and before a token is applied, so
    // that each switch finds something to restore.
    defaults->set(CaptureSettings::key(anonymousOwnerID), guestSettings);
    defaults->set(CaptureSettings::key(s("alice")), aliceSettings);
    WorkbenchModel &m = makeModel();
    // Applying no token puts the model into the guest's workspace. The two assertions fix this
    // starting point: without them, a later return to French or to the guest scope would prove
    // little.
    runCoro(m.account().applyAccessToken(std::nullopt));
    ASSERT_EQ(m.live().capture().sourceLanguage.get(), L::french);
    ASSERT_EQ(runCoro(m.notes().noteSync().syncScope()), s("guest"));

    struct Step
    {
        const char *name;
        std::optional<QString> token;
        L source;
        QString scope;
    };
    // Both steps run on one model, so the second starts in alice's workspace. The source language
    // goes from French to Japanese and back to French, which shows that the guest's settings are
    // restored again on signing out.
    const std::vector<Step> steps{
        {"signing in", tokenFor(s("alice")), L::japanese, s("user:alice")},
        {"signing out", std::nullopt, L::french, s("guest")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // The switch of the previous step emptied the workspace, so it is filled again; otherwise
        // the checks on signing out would pass on a workspace that was empty beforehand.
        fillWorkspace(m);
        // The test keeps its own copies of the handles. A copy shares the cancellation with the
        // one given to the model, so it can still be asked after the model has dropped its own.
        const TaskHandle sync = TaskHandle::make();
        const TaskHandle insightPoll = TaskHandle::make();
        const TaskHandle titlePoll = TaskHandle::make();
        ModelTestAccess::noteSyncTask(m.notes()) = sync;
        ModelTestAccess::insightPollTask(m.insights()) = insightPoll;
        ModelTestAccess::bookkeeping(m.recordings()).recordingTitlePollTasks.insert(s("r1"), titlePoll);
        // The counters are read just before the switch because the expectations are relative:
        // tokens applied earlier may already have moved them.
        const qint64 epoch = m.account().accountEpoch();
        const qint64 insightGeneration = ModelTestAccess::insightLoadGeneration(m.insights());
        // A new spy for each step starts at zero, so the count of one below means one announcement
        // for this switch, not a total over the steps.
        QSignalSpy changes(&m.account(), &AccountWorkspace::accountChanged);

        runCoro(m.account().applyAccessToken(step.token));

        // A missing token is what makes the workspace anonymous, so the expected flag is the
        // negation: true when signing out, false for alice.
        EXPECT_EQ(m.account().isAnonymousWorkspace(), !step.token);
        EXPECT_EQ(m.account().apiClient().accessToken, step.token);
        EXPECT_EQ(runCoro(m.notes().noteSync().syncScope()), step.scope) << "the note sync follows the token";
        EXPECT_EQ(m.live().capture().sourceLanguage.get(), step.source) << "the new owner's capture settings";

        EXPECT_TRUE(sync.isCancelled());
        EXPECT_TRUE(insightPoll.isCancelled());
        EXPECT_TRUE(titlePoll.isCancelled());
        // Cancelling is not enough: the model must also let go of the handles, so that it does not
        // count as still syncing or polling for the new owner.
        EXPECT_FALSE(ModelTestAccess::noteSyncTask(m.notes()).isValid());
        EXPECT_FALSE(m.insights().isPollingInsights());
        EXPECT_TRUE(ModelTestAccess::bookkeeping(m.recordings()).recordingTitlePollTasks.isEmpty());
        EXPECT_EQ(m.account().accountEpoch(), epoch + 1) << "late answers of the old owner see the epoch move";
        // The load generation moves by exactly one, the insights' counterpart to the account's
        // epoch.
        EXPECT_EQ(ModelTestAccess::insightLoadGeneration(m.insights()), insightGeneration + 1);
        EXPECT_EQ(changes.count(), 1);

        EXPECT_FALSE(m.notes().state().selectedNoteID.get());
        EXPECT_FALSE(m.notes().state().courseSpaceID.get());
        EXPECT_TRUE(m.notes().state().noteDraftDirtyIDs.isEmpty());
        EXPECT_TRUE(m.recordings().state().recordings.get().empty());
        EXPECT_FALSE(m.recordings().state().selectedRecordingID.get());
        EXPECT_TRUE(ModelTestAccess::bookkeeping(m.recordings()).remoteRecordingIDs.isEmpty());
        EXPECT_FALSE(m.recordings().state().hasListedCloudRecordings.get());
        EXPECT_EQ(m.live().captions().transcriptSegments.get().size(), 0);
        EXPECT_FALSE(m.insights().state().liveSummary.get());
        EXPECT_FALSE(m.insights().state().insightRecordingID.get());
        EXPECT_TRUE(m.recordings().state().recordingDismissals.get().isEmpty());
    }
    // By now alice's workspace has been entered and left again, so this covers both directions:
    // neither loading her settings nor going back to the guest's changed a byte of what was
    // stored.
    EXPECT_EQ(defaults->object(CaptureSettings::key(s("alice"))).toByteArray(), aliceSettings)
        << "restoring another owner's settings writes nothing";
}

TEST_F(WorkspaceSwitchTest, ARefreshedTokenOfTheSameOwnerKeepsTheWorkspace)
{
    WorkbenchModel &m = makeModel();
    runCoro(m.account().applyAccessToken(tokenFor(s("alice"), s("first"))));
    fillWorkspace(m);
    const TaskHandle sync = TaskHandle::make();
    ModelTestAccess::noteSyncTask(m.notes()) = sync;
    const qint64 epoch = m.account().accountEpoch();

    // Same subject, other nonce: the text differs from the first token, so finding it in the
    // client proves that the new token was taken although the owner stayed.
    const QString refreshed = tokenFor(s("alice"), s("second"));
    runCoro(m.account().applyAccessToken(refreshed));

    EXPECT_EQ(m.account().apiClient().accessToken, refreshed);
    EXPECT_EQ(runCoro(m.notes().noteSync().syncScope()), s("user:alice"));
    // The epoch has to stay where it is, because work begun under the first token still belongs to
    // this owner and its answers must count.
    EXPECT_EQ(m.account().accountEpoch(), epoch);
    EXPECT_FALSE(sync.isCancelled());
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), s("note-1"));
    EXPECT_EQ(m.recordings().state().selectedRecordingID.get(), s("r1"));
    EXPECT_EQ(m.live().captions().transcriptSegments.get().size(), 1);
    EXPECT_TRUE(m.insights().state().liveSummary.get());
}

TEST_F(WorkspaceSwitchTest, ARefreshShowsOnlyTheShownOwnersUndismissedRecordingsNewestFirst)
{
    // The hours decide the expected order. For the guest that is guest at 11, legacy at 10 and
    // none at 9; for alice it is alice-new at 12 before alice-old at 8.
    LocalRecordingStore::save(ownedBy(s("none"), std::nullopt, 9));
    LocalRecordingStore::save(ownedBy(s("legacy"), s("local-user"), 10));
    LocalRecordingStore::save(ownedBy(s("guest"), anonymousOwnerID, 11));
    LocalRecordingStore::save(ownedBy(s("alice-old"), s("alice"), 8));
    LocalRecordingStore::save(ownedBy(s("alice-new"), s("alice"), 12));
    // At 13 this is alice's newest recording. If its dismissal were ignored, it would head her
    // list and also take over the selection in the third case.
    LocalRecordingStore::save(ownedBy(s("alice-gone"), s("alice"), 13));
    LocalRecordingStore::save(ownedBy(s("bob"), s("bob"), 14));

    struct Case
    {
        const char *name;
        std::optional<QString> token;
        std::optional<QString> selectedBefore;
        std::vector<QString> shown;
        std::optional<QString> selectedAfter;
    };
    // A selection survives when its recording is in the new list, as legacy and alice-old do.
    // Otherwise the first entry takes its place: bob is not in alice's list, so alice-new is
    // selected. For carol the list is empty, so the selection becomes nullopt.
    const std::vector<Case> cases{
        {"signed out: no owner, the old local owner and the anonymous owner", std::nullopt, s("legacy"),
         {s("guest"), s("legacy"), s("none")}, s("legacy")},
        {"signed in: the account's own, dismissed ones left out", tokenFor(s("alice")), s("alice-old"),
         {s("alice-new"), s("alice-old")}, s("alice-old")},
        {"a selection no longer shown moves to the newest", tokenFor(s("alice")), s("bob"),
         {s("alice-new"), s("alice-old")}, s("alice-new")},
        {"an owner without recordings selects nothing", tokenFor(s("carol")), s("none"), {}, std::nullopt},
    };
    WorkbenchModel &m = makeModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runCoro(m.account().applyAccessToken(c.token));
        // Set after the token is applied, since a change of owner empties the dismissals; setting
        // them earlier would lose them.
        ModelTestAccess::state(m.recordings()).recordingDismissals.set({{s("alice-gone"), RecordingDismissal{}}});
        // The refresh reads the shown owner's dismissals from the defaults first.
        m.recordings().persistRecordingDismissals();
        // Also set after the token, for the same reason: a switch would clear the selection before
        // the refresh could keep or move it.
        ModelTestAccess::state(m.recordings()).selectedRecordingID.set(c.selectedBefore);

        runCoro(m.account().refreshWorkspace());

        EXPECT_EQ(ids(m.recordings().state().recordings.get()), c.shown);
        EXPECT_EQ(m.recordings().state().selectedRecordingID.get(), c.selectedAfter);
        const CaptionTranscript &segments = m.live().captions().transcriptSegments.get();
        // The refresh also loads the selected recording's transcript, two segments here, and
        // leaves it empty when nothing is selected. This is an assertion because the first segment
        // is indexed below.
        ASSERT_EQ(segments.size(), c.selectedAfter ? 2 : 0);
        if (c.selectedAfter) {
            EXPECT_TRUE(segments.segments()[0].text.endsWith(*c.selectedAfter));
        }
    }
}

TEST_F(WorkspaceSwitchTest, ARefreshDuringALiveSessionLeavesTheSelectionAndTheLiveTranscript)
{
    LocalRecordingStore::save(ownedBy(s("older"), std::nullopt, 9));
    WorkbenchModel &m = makeModel();
    runCoro(m.account().applyAccessToken(std::nullopt));
    // The active recording id is what marks a session as running. The id live is not in the store,
    // so by the usual rule the selection would move to older and that recording's transcript would
    // replace the live one.
    ModelTestAccess::bookkeeping(m.live()).activeRecordingID = s("live");
    ModelTestAccess::state(m.recordings()).selectedRecordingID.set(s("live"));
    ModelTestAccess::captions(m.live()).transcriptSegments.set(
        CaptionTranscript({TranscriptSegment{s("s0"), L::english, s("Now"), 0, 900, false, {}}}));

    runCoro(m.account().refreshWorkspace());

    // The list itself is still refreshed during the session; the selection and the transcript are
    // what must stay.
    EXPECT_EQ(ids(m.recordings().state().recordings.get()), std::vector{s("older")});
    EXPECT_EQ(m.recordings().state().selectedRecordingID.get(), s("live"));
    ASSERT_EQ(m.live().captions().transcriptSegments.get().size(), 1);
    EXPECT_EQ(m.live().captions().transcriptSegments.get().segments()[0].text, s("Now"));
}

TEST_F(WorkspaceSwitchTest, ARefreshThatOutlivesASwitchNeverShowsThePreviousOwnersRecordings)
{
    for (int i = 0; i < 40; ++i)
        LocalRecordingStore::save(ownedBy(s("alice-%1").arg(i), s("alice"), 8));
    LocalRecordingStore::save(ownedBy(s("bob-1"), s("bob"), 9));
    WorkbenchModel &m = makeModel();
    runCoro(m.account().applyAccessToken(tokenFor(s("alice"))));

    // Whichever ends first, the listing begun for alice lands in bob's workspace or is
    // cleared by the switch: never alice's recordings under bob.
    QCoro::Task<void> refresh = m.account().refreshWorkspace();
    // A QCoro task starts running when it is called, so the listing for alice is already under way
    // when bob's token is applied. The switch is run to its end first, then the older refresh is
    // finished.
    runCoro(m.account().applyAccessToken(tokenFor(s("bob"))));
    runCoro(std::move(refresh));

    // An empty list passes as well, since both orders of completion are allowed at this point.
    // What bob must see is settled by the refresh that follows.
    for (const Recording &r : m.recordings().state().recordings.get())
        EXPECT_EQ(r.ownerId, s("bob")) << r.id.toStdString();
    runCoro(m.account().refreshWorkspace());
    EXPECT_EQ(ids(m.recordings().state().recordings.get()), std::vector{s("bob-1")});
}

} // namespace
