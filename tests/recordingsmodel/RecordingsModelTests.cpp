// The recordings model on its own: the account's workspace, a fake of the live session it asks
// what records and which page it shows, the real library, notes and insights models below it,
// recordings in a temporary home and user defaults of the test's own, against the stand-in back
// end.

#include "recordingsmodel/RecordingsModel.h"

#include "library/LibraryHost.h"
#include "library/LibraryModel.h"
#include "notes/NotesHost.h"
#include "notes/NotesModelParts.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "recordings/RecordingStoreTestSupport.h"
#include "recordingsmodel/RecordingsHost.h"
#include <QFile>
#include "standin/StandInAnswer.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "settings/UserDefaults.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/TranscriptSegments.h"
#include "workspace/ModelTestAccess.h"
#include "workspace/WorkbenchTimings.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Reason = RecordingDismissal::Reason;

// The live session as the recordings see it: busy or not as a test says, and the live page,
// which keeps the transcript and the settings it was last told to show.
class FakeRecordingsHost final : public RecordingsHost
{
public:
    // One flag answers this question and the next, so a test that sets `busy` makes the session
    // both recording and busy. The active id is a separate field and has to be set beside it when
    // the test needs one.
    [[nodiscard]] bool isRecording() const override { return busy; }
    [[nodiscard]] bool isLiveRecordingBusy() const override { return busy; }
    [[nodiscard]] std::optional<QString> activeRecordingID() const override { return activeID; }
    // Null even while `busy` is set and `activeID` names a recording, so the model has to manage
    // with the id alone.
    [[nodiscard]] const Recording *activeRecording() const override { return nullptr; }
    [[nodiscard]] int liveSessionStarts() const override { return starts; }

    [[nodiscard]] const CaptionTranscript &shownTranscript() const override { return shown; }
    // Counts calls, not changes: being handed the same transcript twice adds two. That lets a test
    // notice a needless replacement that a comparison of the texts would miss.
    void showTranscript(CaptionTranscript transcript) override
    {
        shown = std::move(transcript);
        ++transcriptsShown;
    }
    // Keeps the ids in the order of the calls and drops the settings themselves, so a test can
    // tell whose settings were applied and how often, but not what they were.
    void applyRecordingSettings(const Recording &recording) override { settingsApplied.append(recording.id); }
    [[nodiscard]] LanguageCode selectedOutputLanguage() const override { return LanguageCode::english; }

    bool busy = false;
    std::optional<QString> activeID;
    int starts = 0;

    CaptionTranscript shown;
    int transcriptsShown = 0;
    QStringList settingsApplied;
};

// The library's questions to the recordings' side; these tests make no library change, so
// nothing here answers more than "no".
class QuietLibraryHost final : public LibraryHost
{
public:
    [[nodiscard]] bool isCloudRecording(const QString &) const override { return false; }
    [[nodiscard]] bool isLiveRecordingBusy() const override { return false; }
    [[nodiscard]] bool isActiveRecording(const QString &) const override { return false; }
    [[nodiscard]] Recording recordingFromRemote(const RemoteRecording &remote) const override
    {
        // The id is the one field carried over; title, dates and owner keep their default values.
        Recording recording;
        recording.id = remote.id;
        return recording;
    }
    [[nodiscard]] const QHash<QString, RecordingDismissal> &recordingDismissals() const override
    {
        // Handed out by reference, so the map has to be a member that lives as long as the host,
        // not a local of this method.
        return dismissals;
    }
    void dismissRecording(const QString &, Reason) override {}
    void replaceRecordingDismissals(QHash<QString, RecordingDismissal>, bool) override {}
    void stampLocalRecordingChange(const std::optional<QString> &) override {}
    void changeShownRecording(const QString &, const std::function<void(Recording &)> &) override {}
    // A QCoro task starts when it is called, and this body waits for nothing, so it has finished
    // by the time the caller gets it. The other task methods of this class behave the same way.
    [[nodiscard]] QCoro::Task<void> removeRecordingFromLists(QString) override { co_return; }
    void removeTrashedFromLibrary(const QSet<QString> &) override {}
    [[nodiscard]] std::optional<QString> selectedRecordingID() const override { return std::nullopt; }
    [[nodiscard]] QCoro::Task<void> showMovedSelection(std::optional<QString>) override { co_return; }
    [[nodiscard]] QCoro::Task<void> applyRestoredRecording(Recording, std::optional<RemoteRecording>,
                                                           std::optional<QString>, std::optional<QString>) override
    {
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> relistRecordings() override { co_return; }
    void stopPlaybackOf(const QString &) override {}
    [[nodiscard]] QCoro::Task<void> uploadRecordingAudioNow(QString) override { co_return; }
    [[nodiscard]] QCoro::Task<void> skipPendingUpload(QString) override { co_return; }

    QHash<QString, RecordingDismissal> dismissals;
};

// Nothing records as far as the notes know, and no course or notebook is listed.
class QuietNotesHost final : public NotesHost
{
public:
    [[nodiscard]] bool isRecording() const override { return false; }
    [[nodiscard]] NoteAnchor activeRecordingAnchor() const override { return {}; }
    [[nodiscard]] LanguageCode selectedOutputLanguage() const override { return LanguageCode::japanese; }
    [[nodiscard]] bool libraryListsLoaded() const override { return false; }
    [[nodiscard]] const std::vector<RemoteCourseSpace> &courseSpaces() const override { return noCourses; }
    [[nodiscard]] bool hasTrashedCourseSpace() const override { return false; }
    [[nodiscard]] std::optional<std::vector<RemoteNotebook>> notebooks(const QString &) const override
    {
        // No value at all, which a caller can tell apart from a list that is present but has no
        // notebooks in it.
        return std::nullopt;
    }
    void containerCreatedOnServer() override {}

    std::vector<RemoteCourseSpace> noCourses;
};

// Fixed moments in UTC, so the order of the recordings depends neither on the clock nor on the
// time zone of the computer that runs the tests.
const QDateTime nineOClock(QDate(2026, 9, 14), QTime(9, 0), QTimeZone::utc());
const QDateTime tenOClock(QDate(2026, 9, 14), QTime(10, 0), QTimeZone::utc());

// Reduces a transcript to its texts in segment order. Two transcripts that differ only in ids,
// times or language therefore compare as equal.
[[nodiscard]] QStringList textsOf(const CaptionTranscript &transcript)
{
    QStringList texts;
    for (const TranscriptSegment &segment : transcript.segments())
        texts.append(segment.text);
    return texts;
}

// The same reduction for a recording's own segments. Both overloads give a plain list of strings,
// so what the live page shows can be compared directly with what a recording holds.
[[nodiscard]] QStringList textsOf(const Recording &recording)
{
    QStringList texts;
    for (const TranscriptSegment &segment : recording.transcriptSegments)
        texts.append(segment.text);
    return texts;
}

// Keeps the order of the list, so an expectation on the ids checks the sorting as well as which
// recordings are there.
[[nodiscard]] QStringList idsOf(const std::vector<Recording> &recordings)
{
    QStringList ids;
    for (const Recording &recording : recordings)
        ids.append(recording.id);
    return ids;
}

// In a home of its own, so the recordings folder is the test's; alice is signed in.
class RecordingsModelTest : public RecordingStoreTest::StoreTest,
                            protected NotesTest::NotesModelParts<QuietNotesHost>
{
protected:
    // What the workspace does when another account signs in.
    void changeAccountTo(const QString &subject)
    {
        // The new token is in place before the old account's details are cleared and the new owner
        // begins, so whatever reacts to `beginNewOwner` already finds the new account's token.
        // Nothing here runs the event loop: a test that checks straight after this call sees just
        // what was cleared synchronously.
        workspace.setAccessToken(backend.acceptToken(subject, NotesTest::tokenOf(subject)));
        workspace.clearAccountDetails();
        workspace.beginNewOwner();
    }

    static Recording alicesRecording(const QString &id, const QDateTime &createdAt)
    {
        // The shared helper builds the recording; the owner is then set to the account these tests
        // start with, so that it counts as alice's own.
        Recording recording = RecordingStoreTest::recording(id, createdAt);
        recording.ownerId = s("alice");
        return recording;
    }

    // Alice's two recordings on this computer: rec-1 at nine, rec-2, the newest, at ten.
    void saveAlicesRecordings()
    {
        // Saved oldest first, while the tests expect rec-2 before rec-1. The expected order can't
        // come from the order of saving.
        LocalRecordingStore::save(alicesRecording(s("rec-1"), nineOClock));
        LocalRecordingStore::save(alicesRecording(s("rec-2"), tenOClock));
    }

    // The text of the file the last export prepared; empty, with a failure, when there is none.
    [[nodiscard]] QString exportedText()
    {
        // The check below does not end the method when there is no file. It goes on with an empty
        // file name, which QFile can't open, and so returns an empty string; the failure message
        // carries the export's error, if there was one.
        const std::optional<QUrl> file = insights.state().preparedExportURL.get();
        EXPECT_TRUE(file) << insights.state().exportError.get().value_or(QString()).toStdString();
        QFile written(file ? file->toLocalFile() : QString());
        if (!written.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(written.readAll());
    }

    [[nodiscard]] std::unique_ptr<RecordingsModel> makeRecordingsModel()
    {
        // Builds on the fixture's own members, so a second call after the first model is gone
        // gives a new model over the same settings file and store, as a restart of the app would.
        return std::make_unique<RecordingsModel>(workspace, liveHost, library, notes, insights, store, playback,
                                                 defaults, clock, timings);
    }

    // Members are constructed from top to bottom and destroyed in reverse, and the order matters
    // here. `library` needs `libraryHost`, `defaults` needs the path of `settingsFolder`, and the
    // last initializer uses nearly everything above it. A member that `makeRecordingsModel` uses
    // has to be declared before `recordings`.
    FakeRecordingsHost liveHost;
    QuietLibraryHost libraryHost;
    LibraryModel library{workspace, libraryHost, notes, store, clock};
    QTemporaryDir settingsFolder;
    UserDefaults defaults{settingsFolder.filePath(s("Voxtide/Voxtide.json"))};
    // The factory ignores the URL and returns a fake player, so these tests need neither an audio
    // file nor a sound device.
    PlaybackController playback{[](const QUrl &) { return std::make_shared<FakeAudioPlayer>(60); }};
    WorkbenchTimings timings;
    // Last on purpose of order: its initializer calls a method that reads the members above, and
    // on the way out the model is destroyed while they still exist.
    std::unique_ptr<RecordingsModel> recordings = makeRecordingsModel();
};

// The fake is made busy before the model loads anything, so both ways to a new selection are tried
// against a running session: the one a load makes by itself and the one a user asks for.
TEST_F(RecordingsModelTest, WhileTheLiveSessionIsBusyTheLibraryLoadsButTheLivePageAndSelectionStay)
{
    saveAlicesRecordings();
    liveHost.busy = true;
    liveHost.activeID = s("live-1");
    // Assigned directly rather than through `showTranscript`, so the count stays at 0 and one call
    // by the model is enough to fail the check further down.
    liveHost.shown = CaptionTranscript({TranscriptSegment{s("l0"), LanguageCode::english, s("Said live"), 0, 900, true, {}}});
    recordings->selectLiveRecording(s("live-1"));

    runCoro(recordings->loadShownRecordings());

    // A reference to the model's live state, not a snapshot: the same name reads the new values
    // after the later selection.
    const WorkbenchRecordingsState &state = recordings->state();
    EXPECT_EQ(idsOf(state.recordings.get()), (QStringList{s("rec-2"), s("rec-1")}));
    EXPECT_EQ(state.selectedRecordingID.get(), s("live-1"));

    // A selection that would succeed with nothing recording. Here it has to leave the selected id,
    // the shown transcript and the settings as they were.
    recordings->selectRecording(alicesRecording(s("rec-1"), nineOClock));

    EXPECT_EQ(state.selectedRecordingID.get(), s("live-1"));
    EXPECT_EQ(liveHost.transcriptsShown, 0) << "the live page's transcript was replaced";
    EXPECT_EQ(textsOf(liveHost.shown), QStringList{s("Said live")});
    EXPECT_TRUE(liveHost.settingsApplied.isEmpty()) << "the live session's settings were replaced";
}

// Follows two selections in turn: the newest recording, picked by the load itself, and then an
// older one picked by hand from a listed copy. Both have to end with the file's transcript on the
// live page.
TEST_F(RecordingsModelTest, WithNothingRecordingTheSelectedRecordingsTranscriptAndSettingsReachTheLivePage)
{
    saveAlicesRecordings();
    const Recording rec1 = alicesRecording(s("rec-1"), nineOClock);
    const Recording rec2 = alicesRecording(s("rec-2"), tenOClock);

    runCoro(recordings->loadShownRecordings());

    // The newest is selected, its transcript read from its file.
    EXPECT_EQ(recordings->state().selectedRecordingID.get(), rec2.id);
    // Checked without waiting, so the transcript has to be on the page by the time the load's task
    // ends. The selection made by hand below gives no task to wait for, hence the waits there.
    EXPECT_EQ(textsOf(liveHost.shown), textsOf(rec2));

    // A listed copy carries no transcript: the page shows the file's.
    recordings->selectRecording(RecordingStoreTest::listed(rec1));

    EXPECT_EQ(recordings->state().selectedRecordingID.get(), rec1.id);
    // The whole list is compared, so this also says that the load's own selection of rec-2 applied
    // no settings.
    EXPECT_EQ(liveHost.settingsApplied, QStringList{rec1.id});
    EXPECT_TRUE(waitUntil([&] { return textsOf(liveHost.shown) == textsOf(rec1); }));
    // The selection's loads end with its insights.
    EXPECT_TRUE(waitUntil([&] { return insights.state().insightRecordingID.get() == rec1.id; }));
    // Checked a second time once the insights are in, because a load that ends late could still
    // have replaced the transcript after the first match.
    EXPECT_EQ(textsOf(liveHost.shown), textsOf(rec1));
}

// A listing copy carries no transcript. The recording opened on its page shows its file's
// captions, and neither a listing merged on the main thread nor one merged on the pool takes
// them away, nor the captions the live page shows of the selected recording.
TEST_F(RecordingsModelTest, AListingNeverTakesTheShownCaptionsAway)
{
    saveAlicesRecordings();
    const Recording rec1 = alicesRecording(s("rec-1"), nineOClock);
    const Recording rec2 = alicesRecording(s("rec-2"), tenOClock);
    runCoro(recordings->loadShownRecordings());

    recordings->openRecordingDetail(RecordingStoreTest::listed(rec1));
    // Lets the opened page finish loading first. Otherwise its captions could arrive in the middle
    // of the merges below and be mistaken for their effect.
    ASSERT_TRUE(waitUntil([&] { return !insights.expectsDetailInsights(); }));
    ASSERT_NE(recordings->recording(rec1.id), nullptr);
    EXPECT_EQ(textsOf(*recordings->recording(rec1.id)), textsOf(rec1)) << "the opened page shows no captions";
    // The live page gets rec-2 while rec-1 stays open on its own page, so the merges are watched
    // in two places that hold different recordings.
    recordings->selectRecording(RecordingStoreTest::listed(rec2));
    ASSERT_TRUE(waitUntil([&] { return textsOf(liveHost.shown) == textsOf(rec2); }));
    ASSERT_TRUE(waitUntil([&] { return insights.state().insightRecordingID.get() == rec2.id; }));

    // Every shown transcript of the opened recording, as each change of the list announces it.
    QList<QStringList> opened;
    // Looks at every announced change, not just the end result: captions that vanish and come back
    // within one merge would leave the final state correct. A recording that can't be found is
    // noted as an empty list, the same as one stripped of its captions.
    const QMetaObject::Connection following = QObject::connect(&recordings->state(), &WorkbenchStateArea::changed, [&] {
        const Recording *shown = recordings->recording(rec1.id);
        opened.append(shown ? textsOf(*shown) : QStringList());
    });
    // Taken after both waits above, so the selection's own hand-over is already counted and any
    // later increase comes from a merge.
    const int shownBefore = liveHost.transcriptsShown;
    for (const bool onThePool : {false, true}) {
        SCOPED_TRACE(onThePool ? "merged on the pool" : "merged on the main thread");
        // Each listing renames the recordings, so that each one changes the list.
        std::vector<RemoteRecording> listing;
        // rec-1 goes last, and the title check further down relies on that: `listing.back()` is
        // the entry of the opened recording.
        for (const Recording &recording : {rec2, rec1}) {
            RemoteRecording remote;
            remote.id = recording.id;
            remote.createdAt = recording.createdAt;
            remote.durationMs = recording.durationMs;
            remote.status = s("ended");
            remote.title = s("Listed %1").arg(onThePool ? s("on the pool") : s("on the main thread"));
            listing.push_back(remote);
        }
        // Emptied right before the merge, so the changes checked below belong to this round and
        // not to the one before.
        opened.clear();
        std::vector<Recording> local = LocalRecordingStore::loadAll();
        ASSERT_EQ(local.size(), 2u);
        // The premise of the test: if the copies read from the folder came with their captions, a
        // merge that simply took them over would pass unnoticed.
        ASSERT_TRUE(local.front().transcriptSegments.isEmpty()) << "listed copies come with their transcript";
        const qint64 number = workspace.takeListingNumber();
        // Both ways get the same listing, which is copied because its titles are read again below.
        // `local` is moved, since nothing uses it afterwards.
        if (onThePool)
            runCoro(recordings->applyRecordingListingInBackground(listing, std::move(local), number));
        else
            recordings->applyRecordingListing(listing, std::move(local), number);

        // Shows that this listing was really applied. One dropped as out of date would leave the
        // captions alone too, and the checks below would prove nothing.
        ASSERT_EQ(ModelTestAccess::bookkeeping(*recordings).appliedActiveRecordingListing, number);
        // Without one recorded change the loop below would have nothing to compare and would pass.
        EXPECT_FALSE(opened.isEmpty()) << "the listing changed nothing";
        for (const QStringList &texts : std::as_const(opened))
            EXPECT_EQ(texts, textsOf(rec1));
        EXPECT_EQ(textsOf(*recordings->recording(rec1.id)), textsOf(rec1));
        EXPECT_EQ(recordings->recording(rec1.id)->title, listing.back().title);
        EXPECT_EQ(recordings->state().selectedRecordingID.get(), rec2.id);
        EXPECT_EQ(liveHost.transcriptsShown, shownBefore) << "the live page was handed another transcript";
        EXPECT_EQ(textsOf(liveHost.shown), textsOf(rec2));
    }
    // The slot writes to `opened` and reads `rec1`, both locals of this test, while the model
    // belongs to the fixture and outlives them. A change announced during teardown must not reach
    // it.
    QObject::disconnect(following);
}

// Fills each place that could hold something of alice's: the list, the selection, the recordings
// opened in detail, the dismissals and the live page. Then it changes the account and expects them
// empty at once, with no wait in between.
TEST_F(RecordingsModelTest, AChangeOfAccountClearsTheRecordingsAndTheLivePage)
{
    saveAlicesRecordings();
    runCoro(recordings->loadShownRecordings());
    recordings->dismissRecording(s("rec-0"), Reason::deviceOnly);
    // Put straight into the state, since rec-9 has no file and is not in the list. `recording()`
    // can find it through the detail recordings alone, which makes the null result below
    // meaningful.
    ModelTestAccess::state(*recordings).detailRecordings.set(
        {{s("rec-9"), alicesRecording(s("rec-9"), nineOClock)}});
    const WorkbenchRecordingsState &state = recordings->state();
    // These make sure there is something to clear; on an empty model the expectations after the
    // change would hold by themselves.
    ASSERT_EQ(state.recordings.get().size(), 2u);
    ASSERT_NE(state.selectedRecordingID.get(), std::nullopt);
    ASSERT_FALSE(liveHost.shown.segments().empty());
    // Forgets the hand-over made by the load, so the count of 1 below is the account change alone:
    // one call, with an empty transcript.
    liveHost.transcriptsShown = 0;

    changeAccountTo(s("bob"));

    EXPECT_TRUE(state.recordings.get().empty());
    EXPECT_TRUE(state.detailRecordings.get().isEmpty());
    EXPECT_EQ(state.selectedRecordingID.get(), std::nullopt);
    EXPECT_TRUE(state.recordingDismissals.get().isEmpty());
    EXPECT_EQ(recordings->recording(s("rec-9")), nullptr);
    EXPECT_EQ(liveHost.transcriptsShown, 1);
    EXPECT_TRUE(liveHost.shown.segments().empty());
}

// Alice's load is still reading the recordings folder when bob signs in.
TEST_F(RecordingsModelTest, ALoadBegunForThePreviousAccountShowsNoneOfItsRecordings)
{
    saveAlicesRecordings();
    // The task starts running at this call and is kept instead of awaited, so the account changes
    // between its start and its end. `runCoro` then lets it finish under bob, where it has to
    // discard what it read.
    QCoro::Task<void> loading = recordings->loadShownRecordings();
    changeAccountTo(s("bob"));
    runCoro(std::move(loading));

    EXPECT_TRUE(recordings->state().recordings.get().empty());
    EXPECT_EQ(recordings->state().selectedRecordingID.get(), std::nullopt);
    EXPECT_TRUE(liveHost.shown.segments().empty());
}

TEST_F(RecordingsModelTest, TheLiveSessionsStoppedAndKeptApartRecordingsShowInTheList)
{
    // An older copy of the same recording sits in the middle of the list, with another title.
    // Showing the stopped one has to replace it, not add a second entry with the same id.
    Recording earlierCopy = alicesRecording(s("stopped"), nineOClock);
    earlierCopy.title = s("While recording");
    ModelTestAccess::state(*recordings)
        .recordings.set({alicesRecording(s("rec-2"), tenOClock), earlierCopy, alicesRecording(s("rec-1"), nineOClock)});
    ModelTestAccess::state(*recordings).selectedRecordingID.set(s("rec-2"));

    Recording stopped = alicesRecording(s("stopped"), nineOClock);
    stopped.title = s("Stopped");
    recordings->showStoppedRecording(stopped);

    const WorkbenchRecordingsState &state = recordings->state();
    // From rec-2, stopped, rec-1 to stopped, rec-2, rec-1: still three entries, with the stopped
    // one moved to the front although rec-2 was created an hour later.
    EXPECT_EQ(idsOf(state.recordings.get()), (QStringList{s("stopped"), s("rec-2"), s("rec-1")}));
    EXPECT_EQ(state.recordings.get().front().title, s("Stopped"));
    EXPECT_EQ(state.selectedRecordingID.get(), s("stopped"));

    // The id changes in both cases; what differs is where the file name comes from. With a record,
    // rec-2 takes on its `rec-2-kept.m4a`; without one, rec-1 becomes rec-1-kept but still points
    // to `rec-1.m4a`.
    const struct
    {
        const char *name;
        QString id;
        QString keptID;
        std::optional<Recording> kept;
        QString fileName;
    } cases[] = {
        {"its record read back: the kept file", s("rec-2"), s("rec-2-kept"),
         alicesRecording(s("rec-2-kept"), tenOClock), s("rec-2-kept.m4a")},
        {"no record read back: the file it had", s("rec-1"), s("rec-1-kept"), std::nullopt, s("rec-1.m4a")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);

        recordings->relabelListedRecording(c.id, c.keptID, c.kept);

        EXPECT_EQ(recordings->recording(c.id), nullptr);
        const Recording *relabelled = recordings->recording(c.keptID);
        ASSERT_NE(relabelled, nullptr);
        EXPECT_EQ(relabelled->localFileName, c.fileName);
    }
    // The cases ran one after the other on the same list, so this checks both together: each
    // relabelled entry kept its place.
    EXPECT_EQ(idsOf(state.recordings.get()), (QStringList{s("stopped"), s("rec-2-kept"), s("rec-1-kept")}));
}

// Dismissals are made under two accounts in turn and then read back under each, so neither a lost
// entry nor one that slipped into the other account's set goes unnoticed.
TEST_F(RecordingsModelTest, DismissalsAreReadBackForTheOwnerWhoMadeThem)
{
    saveAlicesRecordings();
    recordings->dismissRecording(s("rec-1"), Reason::deviceOnly);
    changeAccountTo(s("bob"));
    recordings->dismissRecording(s("rec-bob"), Reason::cloudDeleted);
    changeAccountTo(s("alice"));

    // As the next start of the app finds them.
    recordings.reset();
    // The old model is destroyed first and the new one shares just the fixture's members with it,
    // so the dismissals can only come from what was stored, not from memory.
    recordings = makeRecordingsModel();
    recordings->loadRecordingDismissals();

    const QHash<QString, RecordingDismissal> alices{{s("rec-1"), RecordingDismissal{Reason::deviceOnly, false}}};
    EXPECT_EQ(recordings->recordingDismissals(), alices);
    // The dismissed recording stays out of the library.
    runCoro(recordings->loadShownRecordings());
    EXPECT_EQ(idsOf(recordings->state().recordings.get()), QStringList{s("rec-2")});

    // This time the model is kept, so loading bob's dismissals has to replace alice's set, not add
    // to it.
    changeAccountTo(s("bob"));
    recordings->loadRecordingDismissals();
    const QHash<QString, RecordingDismissal> bobs{{s("rec-bob"), RecordingDismissal{Reason::cloudDeleted, false}}};
    EXPECT_EQ(recordings->recordingDismissals(), bobs);
}

} // namespace

// Without the service's notes, an export holds the recording's live notes, never those in
// Recently Deleted or deleted for good.
TEST_F(RecordingsModelTest, AnExportWithoutTheServicesNotesTakesTheRecordingsLiveNotesOnly)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The environment belongs to the whole process, so the variable is set for the export and
    // removed right after it, before the next test runs.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const Recording recording = alicesRecording(s("rec-1"), nineOClock);
    LocalRecordingStore::save(recording);
    // The notes are alike apart from id, title and text: same owner, same recording, same times.
    // The trash date or deletion date set afterwards is what separates them.
    const auto linkedNote = [&](const char *id, const char *text) {
        Note note;
        note.id = s(id);
        note.ownerId = s("alice");
        note.recordingId = recording.id;
        note.title = s(id);
        note.plainText = s(text);
        note.createdAt = nineOClock;
        note.updatedAt = nineOClock;
        return note;
    };
    Note trashed = linkedNote("trashed", "in the trash");
    trashed.trashedAt = nineOClock;
    Note deleted = linkedNote("deleted", "gone for good");
    deleted.deletedAt = nineOClock;
    ModelTestAccess::state(notes).notes.set({linkedNote("live", "kept"), trashed, deleted});
    // Three failures are queued, so a repeated request for the notes doesn't get through either
    // and the export has to fall back on the notes the model holds.
    for (int i = 0; i < 3; ++i)
        backend.queueAnswer("GET", "/api/v1/recordings/rec-1/notes", StandInAnswer::json(503, R"({"error":"down"})"));

    runCoro(recordings->exportRecording(recording, RecordingExportFormat::markdown));
    qunsetenv("XDG_RUNTIME_DIR");

    const QString text = exportedText();
    EXPECT_TRUE(text.contains(s("kept"))) << text.toStdString();
    EXPECT_FALSE(text.contains(s("in the trash")));
    EXPECT_FALSE(text.contains(s("gone for good")));
}

// The lecture's last captions are still on their way to the service when it is exported:
// the export holds them, beside what the service has.
TEST_F(RecordingsModelTest, AnExportHoldsTheCaptionsTheServiceHasNotHadYet)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    Recording recording = alicesRecording(s("rec-1"), nineOClock);
    // Each caption is there twice under one id, first the source text and then its translation.
    // Matching by id alone would lose one of the two.
    recording.transcriptSegments = {finalSegment("seg-1", 0, "Cells divide."),
                                    finalSegment("seg-1", 0, "Zellen teilen sich.", true),
                                    finalSegment("seg-2", 1000, "Proteins fold."),
                                    finalSegment("seg-2", 1000, "Proteine falten sich.", true)};
    LocalRecordingStore::save(recording);
    // The service knows one of the four texts, the source of seg-1. Its translation and both texts
    // of seg-2 exist on this computer alone.
    backend.queueAnswer("GET", "/api/v1/sessions/rec-1/transcript-segments",
                        StandInAnswer::json(200, R"([{"id":"seg-1","sessionId":"rec-1","language":"en","kind":"source",)"
                                                 R"("text":"Cells divide.","startMs":0,"endMs":900,"isFinal":true,)"
                                                 R"("createdAt":"2026-03-05T09:00:01Z"}])"));

    runCoro(recordings->exportRecording(recording, RecordingExportFormat::markdown));
    qunsetenv("XDG_RUNTIME_DIR");

    const QString text = exportedText();
    // Exactly one occurrence: 0 would mean a local caption was dropped, and 2 that the one known
    // to both sides was written twice.
    for (const char *line : {"Cells divide.", "Zellen teilen sich.", "Proteins fold.", "Proteine falten sich."})
        EXPECT_EQ(text.count(s(line)), 1) << line << "\n" << text.toStdString();
}

// Alice's export is still waiting for her notes when bob signs in: bob is offered nothing.
TEST_F(RecordingsModelTest, AnExportThatEndsAfterAnAccountChangeOffersNothing)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const Recording recording = alicesRecording(s("rec-1"), nineOClock);
    LocalRecordingStore::save(recording);
    // Shared, because the test and the server's thread both use it: each closure captures its own
    // copy of the pointer, which keeps the hold alive until the last one is done.
    auto hold = std::make_shared<StandInHold>();
    backend.onServerThread([hold](StandInServer &server, StandInState &) {
        server.holdNextAnswer("GET", "/api/v1/recordings/rec-1/notes", hold);
    });

    QCoro::Task<void> exporting = recordings->exportRecording(recording, RecordingExportFormat::json);
    // Waits until the request has reached the server, so the export is certain to be waiting for
    // the held answer when the account changes. Releasing the hold before the change would test an
    // ordinary export instead.
    ASSERT_TRUE(waitUntil([&] { return !backend.requests("GET", "/api/v1/recordings/rec-1/notes").isEmpty(); }));
    changeAccountTo(s("bob"));
    backend.onServerThread([hold](StandInServer &, StandInState &) { hold->release(); });
    runCoro(std::move(exporting));
    qunsetenv("XDG_RUNTIME_DIR");

    // Neither a file nor an error: the end of alice's export leaves no trace in what bob sees.
    EXPECT_EQ(insights.state().preparedExportURL.get(), std::nullopt);
    EXPECT_EQ(insights.state().exportError.get(), std::nullopt);
}
