// Opening a recording's detail page, selecting a past recording into the live page, and the
// recording outlines they load, against the stand-in.

#include "PlaybackModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "captions/CaptionTranscript.h"
#include "recordings/PlaybackController.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchShellObservers.h"

#include <QJsonArray>
#include <QUrlQuery>

using namespace PlaybackModelTest;
using OutlineCheck = InsightsModel::RecordingOutlineCheck;

namespace {

// Used in two ways: as the body of an answer from the backend (outlineAnswer), and through
// LiveOutline::fromJson as an outline a recording already has. It holds a single point, so a test
// can tell which outline landed from the text of points().front().
QJsonObject outlineForDetail(const QString &text)
{
    return QJsonObject{{s("targetLanguage"), s("zh-CN")},
                       {s("points"), QJsonArray{QJsonObject{{s("id"), s("p1")}, {s("text"), text}}}},
                       {s("updatedAt"), s("2026-10-05T10:00:00Z")}};
}

StandInAnswer outlineAnswer(const QString &text)
{
    return StandInAnswer::json(200, QJsonDocument(outlineForDetail(text)).toJson(QJsonDocument::Compact));
}

// The service's transcript: one final English segment.
StandInAnswer serviceSegmentAnswer(const QString &id, const QString &text, qint64 startMs)
{
    // The end is derived from the start: a segment that starts at 2000 ends at 2900. That puts it
    // clear of the 0 to 900 span of the caption on disk in the merge test, so the two cannot be
    // taken for the same stretch of speech.
    const QJsonArray segments{QJsonObject{{s("id"), id},
                                          {s("sessionId"), s("x")},
                                          {s("language"), s("en")},
                                          {s("kind"), s("source")},
                                          {s("text"), text},
                                          {s("startMs"), startMs},
                                          {s("endMs"), startMs + 900},
                                          {s("isFinal"), true},
                                          {s("createdAt"), s("2026-10-05T10:00:00Z")}}};
    // The body is a bare JSON array of segments, with no object around it.
    return StandInAnswer::json(200, QJsonDocument(segments).toJson(QJsonDocument::Compact));
}

// Adds a view of the insights to the playback fixture: the check noted for a recording's outline,
// and the set of IDs shown as loading. The two are read separately because a request can run
// without showing, as a retry after a listing does.
class RecordingDetailTest : public PlaybackModelFixture
{
protected:
    // nullopt means that no check is noted for this ID, which the tests keep apart from failed and
    // answered. It is the result both for a recording that was not asked about and for one whose
    // check went away with its account.
    [[nodiscard]] std::optional<OutlineCheck> outlineCheck(const QString &id) const
    {
        return model->insights().recordingOutlineCheck(id);
    }
    [[nodiscard]] bool outlineLoadingShown(const QString &id) const
    {
        return model->insights().state().loadingRecordingOutlineIDs.get().contains(id);
    }
    // The detail page's loads after an opening have run (the insights' turn has come).
    [[nodiscard]] ::testing::AssertionResult openingLoaded() const
    {
        // The result is an AssertionResult, so callers wrap it in ASSERT_TRUE and a wait that runs
        // out ends the test there. In tests with several rounds it also keeps the loads of one
        // round from running into the next, which changes the listing again.
        return waitUntil([this] { return !model->insights().expectsDetailInsights(); });
    }
};

// Opening another recording calls off a playback that waits for its audio (its download still
// stores the file, but it neither plays nor reports); opening the waiting recording itself
// leaves its request alone, and it plays when the audio comes.
TEST_F(RecordingDetailTest, OpeningARecordingCallsOffOnlyAnotherRecordingsWaitingPlayback)
{
    struct Case
    {
        const char *name;
        bool opensTheWaitingOne;
    };
    const Case cases[] = {{"another recording opened", false}, {"the waiting one opened", true}};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh IDs for each round (waiting-0 and other-0, then waiting-1 and other-1), because a
        // finished round leaves an audio file and a listed local file name behind, and the next
        // one must start without them.
        const QString waiting = s("waiting-%1").arg(round);
        const QString other = s("other-%1").arg(round);
        ++round;
        listInCloud({cloudLecture(waiting), cloudLecture(other)});
        // Both rounds share one player, so it is stopped first: the isPlaying check at the end
        // must speak for this round alone.
        playback->stop();
        backend.queueAnswer("GET", exportPathOf(waiting), exportedAudioAnswer("audio", "audio/mp4"));

        model->recordings().playRecording(cloudLecture(waiting), std::nullopt);
        // Read after playRecording, so that the difference checked below comes from the opening
        // alone: one more when the request is called off, unchanged when the waiting recording
        // itself is opened.
        const qint64 generation = ModelTestAccess::bookkeeping(model->recordings()).playbackRequestGeneration;
        model->recordings().openRecordingDetail(cloudLecture(c.opensTheWaitingOne ? waiting : other));
        EXPECT_EQ(model->recordings().state().pendingPlaybackRecordingID.get(),
                  c.opensTheWaitingOne ? std::optional(waiting) : std::nullopt);
        EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).playbackRequestGeneration, generation + (c.opensTheWaitingOne ? 0 : 1));
        // Both waits come before the checks below, since "does not play" says something only once
        // the audio has arrived and had its chance to start.
        ASSERT_TRUE(downloadsEnded());
        ASSERT_TRUE(openingLoaded());

        EXPECT_TRUE(QFileInfo::exists(audioFile(waiting + s(".m4a"))));
        // The listed copy learns its file name in both cases, so a later playback can find the
        // audio even though this request was called off.
        EXPECT_EQ(listedCopy(waiting)->localFileName, waiting + s(".m4a"));
        EXPECT_EQ(playback->isPlaying(), c.opensTheWaitingOne);
        EXPECT_TRUE(nothingWaitsForAudio());
        EXPECT_FALSE(banner());
    }
}

// The main window calls off a play request whose recording left the list; one whose recording
// is still listed stays, whatever else of the list changes.
TEST_F(RecordingDetailTest, TheMainWindowCallsOffAPlaybackWhoseRecordingLeftTheList)
{
    // The test does not call the observers itself. They have to be alive when the list changes, so
    // they are held in a named local until the end of the test, along with the navigator they were
    // given.
    WorkbenchNavigator navigation(model->library().state());
    const WorkbenchShellObservers observers(*model, navigation);
    listInCloud({cloudLecture(s("kept")), cloudLecture(s("leaving"))});

    model->recordings().playRecording(cloudLecture(s("leaving")), std::nullopt);
    const qint64 generation = ModelTestAccess::bookkeeping(model->recordings()).playbackRequestGeneration;
    // This listing lacks "leaving" while its audio is still awaited. The pending request goes, and
    // the generation rises by exactly one, as it does when another recording is opened.
    listInCloud({cloudLecture(s("kept"))});
    EXPECT_TRUE(nothingWaitsForAudio());
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).playbackRequestGeneration, generation + 1);

    model->recordings().playRecording(cloudLecture(s("kept")), std::nullopt);
    // The ID stays and the title changes, so the list differs from before but still holds the
    // waiting recording. Going by anything more than the ID would call the request off here.
    ModelTestAccess::state(model->recordings()).recordings.modify([](std::vector<Recording> &recordings) {
        recordings.front().title = s("Renamed");
        return true;
    });
    // Read before the wait below, because an ended download leaves nothing pending and the ID
    // would be gone by then.
    EXPECT_EQ(model->recordings().state().pendingPlaybackRecordingID.get(), s("kept"));
    ASSERT_TRUE(downloadsEnded());
}

// A download that fails after the user opened another recording shows nothing.
TEST_F(RecordingDetailTest, AFailureOfACalledOffDownloadIsSilent)
{
    listInCloud({cloudLecture(s("failing")), cloudLecture(s("opened"))});
    // The 500 is queued for the export path of the recording that is played, not for the one
    // opened afterwards.
    backend.queueAnswer("GET", exportPathOf(s("failing")), StandInAnswer::json(500, R"({"code":"internal"})"));

    model->recordings().playRecording(cloudLecture(s("failing")), std::nullopt);
    // Nothing between the two calls lets the event loop run, so the request is called off before
    // its failure can be handled on this thread.
    model->recordings().openRecordingDetail(cloudLecture(s("opened")));
    ASSERT_TRUE(downloadsEnded());

    EXPECT_FALSE(banner());
    EXPECT_TRUE(nothingWaitsForAudio());
}

// The detail copy is the listing's (the freshest), or the one handed in when the listing lacks
// it; the selection follows the opened recording unless a live session runs or winds down.
TEST_F(RecordingDetailTest, TheDetailCopyIsTheFreshestAndTheSelectionWaitsForTheLiveSession)
{
    // wrappingUp stands for the time after a recording has stopped while its stop still has work
    // to finish. isRecording is false by then, so a check of that flag alone would let the
    // selection move too early.
    enum class Live { none, recording, wrappingUp };
    struct Case
    {
        const char *name;
        Live live;
        bool listed;
    };
    // The first case is the base, and each of the others changes one thing about it: the state of
    // the live session in the middle two, the listing in the last.
    const Case cases[] = {
        {"listed, no session", Live::none, true},
        {"listed, during a live recording", Live::recording, true},
        {"listed, while stops wrap up", Live::wrappingUp, true},
        {"not listed", Live::none, false},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = s("fresh-%1").arg(round++);
        // The two copies share an ID and are told apart by title: "Newer title" is the listed one,
        // "Older title" the one handed in. The title on the detail page therefore shows which copy
        // was taken.
        Recording newer = cloudLecture(id);
        newer.title = s("Newer title");
        listInCloud(c.listed ? std::vector<Recording>{newer} : std::vector<Recording>{});
        // Set again in each round, since an earlier one may have moved the selection. The cases in
        // which it must stay need a known value to stay at.
        ModelTestAccess::state(model->recordings()).selectedRecordingID.set(s("live"));
        ModelTestAccess::session(model->live()).isRecording.set(c.live == Live::recording);
        // The stage is idle in all cases; the wrapping-up one differs by a count of 1 where the
        // others have 0. The selection has to look at that count as well as at the recording flag.
        ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::idle, c.live == Live::wrappingUp ? 1 : 0);

        Recording handedIn = cloudLecture(id);
        handedIn.title = s("Older title");
        model->recordings().openRecordingDetail(handedIn);

        EXPECT_EQ(model->recordings().state().detailRecordings.get().value(id).title,
                  c.listed ? s("Newer title") : s("Older title"));
        EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), c.live == Live::none ? id : s("live"));
        // Noted in every case, even when the live session holds the selection back: which page was
        // opened last and which recording is selected are kept apart.
        EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).lastOpenedDetailRecordingID, id);
        // The checks above need no wait, because the copy is on the page as soon as
        // openRecordingDetail returns. Only the loads it started are still under way here.
        ASSERT_TRUE(openingLoaded());
    }
}

// A listed copy comes without its transcript. Opening it shows the captions of its file, and
// the service's transcript is merged into them: a caption only this computer has survives,
// on the page and in the file.
TEST_F(RecordingDetailTest, OpeningAListedRecordingKeepsTheCaptionsOnlyItsFileHas)
{
    Recording onDisk = cloudLecture(s("mine"));
    onDisk.transcriptSegments = {
        TranscriptSegment{s("local-only"), LanguageCode::english, s("Said here."), 0, 900, true, std::nullopt}};
    // The file has to be there before the recording is opened, as it is the one source of the
    // segment "local-only".
    LocalRecordingStore::save(onDisk);
    // The listing and the opening both get this copy without captions, so "local-only" can reach
    // the page only by way of the file.
    const Recording asListed = RecordingStoreTest::listed(onDisk);
    listInCloud({asListed});
    backend.queueAnswer("GET", "/api/v1/sessions/mine/transcript-segments",
                        serviceSegmentAnswer(s("cloud"), s("Said in the cloud."), 2000));

    model->recordings().openRecordingDetail(asListed);
    ASSERT_TRUE(openingLoaded());
    // The merged recording is saved in the background. Without this wait, the load below could
    // read the file as it was before the merge.
    runCoro(LocalRecordingStore::waitForBackgroundSaves());

    // The order is checked along with the IDs: "local-only" starts at 0 ms and "cloud" at 2000 ms,
    // and the merged list has them in that order.
    QStringList shown;
    for (const TranscriptSegment &segment : model->recordings().state().detailRecordings.get().value(s("mine")).transcriptSegments)
        shown << segment.id;
    EXPECT_EQ(shown, (QStringList{s("local-only"), s("cloud")}));
    // Loaded afresh from disk, so this checks the saved merge and not the copy the detail page
    // holds.
    const std::optional<Recording> stored = LocalRecordingStore::load(s("mine"));
    ASSERT_TRUE(stored);
    QStringList written;
    for (const TranscriptSegment &segment : stored->transcriptSegments)
        written << segment.id;
    EXPECT_EQ(written, (QStringList{s("local-only"), s("cloud")}));
}

// Selecting a past recording into the live page takes its capture settings: biology and
// chemistry as the combined subject, its targets only when it has some; nothing while a
// live session runs.
TEST_F(RecordingDetailTest, SelectingARecordingTakesItsCaptureSettings)
{
    struct Case
    {
        const char *name;
        AcademicSubject subject;
        std::vector<LanguageCode> targets;
        bool liveRecording;
        AcademicSubject expectedSubject;
        QList<LanguageCode> expectedTargets;
    };
    // The targets in force before each selection. A case that must leave them alone expects this
    // same list, and its one language is also the selected output at the start.
    const QList<LanguageCode> before{LanguageCode::japanese};
    const Case cases[] = {
        {"chemistry, with a target", AcademicSubject::chemistry, {LanguageCode::korean}, false,
         AcademicSubject::biologyChemistry, {LanguageCode::korean}},
        {"biology, no targets", AcademicSubject::biology, {}, false, AcademicSubject::biologyChemistry, before},
        {"during a live recording", AcademicSubject::chemistry, {LanguageCode::korean}, true,
         AcademicSubject::general, before},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is off while the starting state is laid down and takes the case's value last. A
        // live session, where the case has one, thus begins with the general subject and the
        // Japanese target already in place.
        ModelTestAccess::session(model->live()).isRecording.set(false);
        ModelTestAccess::captions(model->live()).transcriptSegments.set(CaptionTranscript());
        ModelTestAccess::capture(model->live()).subject.set(AcademicSubject::general);
        ModelTestAccess::capture(model->live()).sourceLanguage.set(LanguageCode::english);
        ModelTestAccess::capture(model->live()).targetLanguages.set(before);
        ModelTestAccess::capture(model->live()).selectedOutput.set(LanguageCode::japanese);
        // Gives the bookkeeping a value to lose: a selection that goes through clears it, while
        // one refused during a live recording leaves "opened" there.
        ModelTestAccess::bookkeeping(model->recordings()).lastOpenedDetailRecordingID = s("opened");
        ModelTestAccess::session(model->live()).isRecording.set(c.liveRecording);

        Recording r = cloudLecture(s("selected-%1").arg(round++));
        r.subject = c.subject;
        r.targetLanguages = c.targets;
        r.sourceLanguage = LanguageCode::english;
        // The one caption must turn up in the live transcript, which was emptied above: one
        // segment after a selection, none when the live session blocks it.
        r.transcriptSegments = {
            TranscriptSegment{s("seg"), LanguageCode::english, s("Hello."), 0, 900, true, std::nullopt}};
        model->recordings().selectRecording(r);

        EXPECT_EQ(model->live().capture().subject.get(), c.expectedSubject);
        EXPECT_EQ(model->live().capture().targetLanguages.get(), c.expectedTargets);
        // In the first case the output was Japanese and the targets become Korean alone, so the
        // output has to move with them. Left where it was, it would name a language that is no
        // longer a target.
        EXPECT_TRUE(c.expectedTargets.contains(model->live().capture().selectedOutput.get()));
        // Compares two booleans: the selection is this recording exactly when no live recording
        // runs. The ID is new in each round, so a selection left by an earlier one cannot pass for
        // it.
        EXPECT_EQ(model->recordings().state().selectedRecordingID.get() == r.id, !c.liveRecording);
        EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).lastOpenedDetailRecordingID.has_value(), c.liveRecording);
        EXPECT_EQ(model->live().captions().transcriptSegments.get().size(), c.liveRecording ? 0 : 1);
        // Lets work that the selection left queued run out here and not in the next round, which
        // sets the same state again.
        settle();
    }
}

// When an outline is asked for, and whether that shows as loading, by the recording's check
// state, the caller's insistence and whether the recording needs one.
TEST_F(RecordingDetailTest, WhenAnOutlineIsAskedFor)
{
    // With "needed" nothing stands in the way of a request. Each of the other values sets up one
    // reason not to ask.
    enum class Need { needed, hasOutline, live, running, localOnly, signedOut };
    struct Case
    {
        const char *name;
        std::optional<OutlineCheck> before;
        bool retryFailed;
        Need need;
        bool asks;
        bool loadingShown;
        std::optional<OutlineCheck> after;
    };
    // Insisting makes a difference in two states: an answered check is asked again only then, and
    // a failed one is asked either way but shows as loading only then. A pending check blocks even
    // an insisting caller, and a recording that needs no outline keeps whatever check it had.
    const Case cases[] = {
        {"never looked at, insisted", std::nullopt, true, Need::needed, true, true, OutlineCheck::answered},
        {"never looked at, after a listing", std::nullopt, false, Need::needed, true, true, OutlineCheck::answered},
        {"already asking", OutlineCheck::pending, true, Need::needed, false, false, OutlineCheck::pending},
        {"failed, insisted", OutlineCheck::failed, true, Need::needed, true, true, OutlineCheck::answered},
        {"failed, after a listing: quietly", OutlineCheck::failed, false, Need::needed, true, false, OutlineCheck::answered},
        {"failed, no longer needed", OutlineCheck::failed, true, Need::hasOutline, false, false, OutlineCheck::failed},
        {"answered, insisted", OutlineCheck::answered, true, Need::needed, true, true, OutlineCheck::answered},
        {"answered, after a listing", OutlineCheck::answered, false, Need::needed, false, false, OutlineCheck::answered},
        {"has an outline", std::nullopt, true, Need::hasOutline, false, false, std::nullopt},
        {"the live recording", std::nullopt, true, Need::live, false, false, std::nullopt},
        {"still running", std::nullopt, true, Need::running, false, false, std::nullopt},
        {"only on this computer", std::nullopt, true, Need::localOnly, false, false, std::nullopt},
        {"signed out", std::nullopt, true, Need::signedOut, false, false, std::nullopt},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = s("outline-%1").arg(round++);
        Recording r = cloudLecture(id);
        if (c.need == Need::hasOutline)
            r.liveOutline = LiveOutline::fromJson(outlineForDetail(s("known")));
        // A recording without an end time counts as still running.
        if (c.need == Need::running)
            r.endedAt.reset();
        // Written in every round, so that the ID from the live case does not stay active in the
        // cases after it.
        ModelTestAccess::bookkeeping(model->live()).activeRecordingID =
            c.need == Need::live ? std::optional(id) : std::optional<QString>(std::nullopt);
        // Put straight into the state, the recording is in the list without a cloud listing having
        // named it, which is what makes it local.
        if (c.need == Need::localOnly)
            ModelTestAccess::state(model->recordings()).recordings.set({r});
        else
            listInCloud({r});
        // The client is replaced in each round, and only the signed-out case goes without a token.
        // The address is the backend's even then, so a request sent against the rule would still
        // be counted below.
        model->account().setAPIClient(SessionAPIClient{backend.apiBaseURL(), std::nullopt,
                                             c.need == Need::signedOut ? std::nullopt : std::optional(token),
                                             HTTPSession()});
        // Noted by hand, as if an earlier request had got that far. A pending check set here has
        // no request behind it, so nothing will move it on.
        if (c.before)
            ModelTestAccess::recordingOutlineChecks(model->insights()).insert(id, *c.before);
        // Queued even where nothing may be asked: a request that should not happen would get a
        // good outline and show up in the check as well as in the count.
        backend.queueAnswer("GET", outlinePathOf(id), outlineAnswer(s("From the service")));

        model->insights().loadRecordingOutlineIfNeeded(id, c.retryFailed);
        // Read right after the call, before the answer can be handled on this thread, because the
        // ID leaves the loading set once the request is done.
        EXPECT_EQ(outlineLoadingShown(id), c.loadingShown);
        if (c.asks) {
            // Only a case that asks may wait for this: the "already asking" one stays pending, and
            // the wait would run out.
            ASSERT_TRUE(waitUntil([&] { return outlineCheck(id) != OutlineCheck::pending; }));
        }
        // Gives a request that should not exist the time to reach the backend before a count of 0
        // is believed.
        settle();

        EXPECT_EQ(requestsTo(outlinePathOf(id)), c.asks ? 1 : 0);
        EXPECT_EQ(outlineCheck(id), c.after);
        EXPECT_FALSE(outlineLoadingShown(id));
        if (c.asks) {
            ASSERT_NE(listedCopy(id), nullptr);
            ASSERT_TRUE(listedCopy(id)->liveOutline);
            EXPECT_EQ(listedCopy(id)->liveOutline->points().front().text, s("From the service"));
        }
    }
    ModelTestAccess::bookkeeping(model->live()).activeRecordingID.reset();
}

// The outline request names the recording's first target language; the answer lands in the
// list, the detail page and the metadata file, which keeps its transcript. A second call while
// it runs asks nothing more.
TEST_F(RecordingDetailTest, AnOutlineLandsInTheListTheDetailPageAndTheFile)
{
    Recording onDisk = cloudLecture(s("outlined"));
    onDisk.transcriptSegments = {
        TranscriptSegment{s("seg"), LanguageCode::english, s("Kept."), 0, 900, true, std::nullopt}};
    LocalRecordingStore::save(onDisk);
    listInCloud({RecordingStoreTest::listed(onDisk)});
    // Puts the recording on the detail page without opening it, so that the loads of an opening do
    // not mix with the one request under test.
    ModelTestAccess::state(model->recordings()).detailRecordings.set({{s("outlined"), onDisk}});
    backend.queueAnswer("GET", outlinePathOf(s("outlined")), outlineAnswer(s("Main point")));

    // The first call notes the check as pending before it returns, so the second finds a request
    // running and leaves it at that, although it insists as well.
    model->insights().loadRecordingOutlineIfNeeded(s("outlined"), true);
    model->insights().loadRecordingOutlineIfNeeded(s("outlined"), true);
    ASSERT_TRUE(waitUntil([&] { return outlineCheck(s("outlined")) == OutlineCheck::answered; }));
    // The file is written on a thread of the store's.
    ASSERT_TRUE(waitUntil([] {
        // Read from disk again at each turn of the wait: an answered check speaks for the model,
        // and the outline may reach the file only later.
        const std::optional<Recording> written = LocalRecordingStore::load(s("outlined"));
        return written && written->liveOutline;
    }));

    ASSERT_EQ(requestsTo(outlinePathOf(s("outlined"))), 1);
    // Copies the request out of the backend's list. The count of 1 asserted above means there is
    // one to find, so the empty request at the end is there to give the lambda a result on every
    // path.
    const RecordedRequest asked = [&] {
        for (const RecordedRequest &request : backend.requests()) {
            if (request.path() == outlinePathOf(s("outlined")))
                return request;
        }
        return RecordedRequest{};
    }();
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(asked.query())).queryItemValue(s("language")), s("zh-CN"));
    ASSERT_TRUE(listedCopy(s("outlined"))->liveOutline);
    ASSERT_TRUE(model->recordings().state().detailRecordings.get().value(s("outlined")).liveOutline);
    const std::optional<Recording> stored = LocalRecordingStore::load(s("outlined"));
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->liveOutline);
    EXPECT_EQ(stored->liveOutline->points().front().text, s("Main point"));
    // The outline has to be added to the full copy in the file. Saving the listed copy instead
    // would lose the captions, as it has none.
    EXPECT_EQ(stored->transcriptSegments, onDisk.transcriptSegments);
}

// Failures and empty answers: a failure is silent and may be tried again; "no outline" counts
// as answered; an outline for a recording dismissed meanwhile is not applied; an answer after
// the account changed writes nothing at all.
TEST_F(RecordingDetailTest, OutlineFailuresEmptyAnswersAndStaleAnswers)
{
    // No answer is queued for "none", so it gets the backend's reply for a path without one, and
    // the model takes that as "no outline".
    listInCloud({cloudLecture(s("fails")), cloudLecture(s("none")), cloudLecture(s("dismissed")),
                 cloudLecture(s("stale"))});
    backend.queueAnswer("GET", outlinePathOf(s("fails")), StandInAnswer::json(500, R"({"code":"internal"})"));
    backend.queueAnswer("GET", outlinePathOf(s("dismissed")), outlineAnswer(s("Too late")));

    model->insights().loadRecordingOutlineIfNeeded(s("fails"), true);
    model->insights().loadRecordingOutlineIfNeeded(s("none"), true);
    model->insights().loadRecordingOutlineIfNeeded(s("dismissed"), true);
    // Set after the request was started and before its answer can be handled on this thread, so
    // the outline arrives for a recording that has been dismissed in between.
    ModelTestAccess::state(model->recordings()).recordingDismissals.set({{s("dismissed"), RecordingDismissal{}}});
    ASSERT_TRUE(waitUntil([&] {
        return outlineCheck(s("fails")) != OutlineCheck::pending && outlineCheck(s("none")) != OutlineCheck::pending
               && outlineCheck(s("dismissed")) != OutlineCheck::pending;
    }));
    EXPECT_EQ(outlineCheck(s("fails")), OutlineCheck::failed);
    EXPECT_EQ(outlineCheck(s("none")), OutlineCheck::answered);
    // The service did answer, so the check counts as answered even though the outline was dropped.
    // Marked as failed, it would be asked for again after the next listing.
    EXPECT_EQ(outlineCheck(s("dismissed")), OutlineCheck::answered);
    // Setting the dismissals alone does not take the recording off the list, so its listed copy is
    // still there to look at.
    EXPECT_FALSE(listedCopy(s("dismissed"))->liveOutline);
    EXPECT_TRUE(model->insights().state().loadingRecordingOutlineIDs.get().isEmpty());
    EXPECT_FALSE(banner());

    // An answer that arrives once the account changed (here: signed out).
    backend.queueAnswer("GET", outlinePathOf(s("stale")), outlineAnswer(s("Other account")));
    // requestRecordingOutline is called directly below, past loadRecordingOutlineIfNeeded, so the
    // pending check that goes with a running request is noted by hand.
    ModelTestAccess::recordingOutlineChecks(model->insights()).insert(s("stale"), OutlineCheck::pending);
    const qint64 epoch = model->account().accountEpoch();
    // A QCoro task starts to run when it is called, not when it is awaited. The request therefore
    // begins under the old epoch and stops at its first wait, with the task held until later.
    QCoro::Task<void> asking = ModelTestAccess::requestRecordingOutline(model->insights(), s("stale"));
    // The account changes before the answer can be handled on this thread.
    QCoro::Task<void> signingOut = model->account().applyAccessToken(std::nullopt);
    // The epoch must have changed before either task is awaited. The event loop has not run since
    // the request began, so its answer can only be handled under the new epoch.
    ASSERT_EQ(model->account().accountEpoch(), epoch + 1);
    runCoro(std::move(signingOut));
    runCoro(std::move(asking));
    // The check is gone altogether, neither answered nor failed, so nothing from the earlier
    // account remains noted for this recording.
    EXPECT_FALSE(outlineCheck(s("stale")));
    EXPECT_TRUE(model->insights().state().loadingRecordingOutlineIDs.get().isEmpty());
    // The test saves no file for "stale", so one found here could only have been written by the
    // late answer.
    EXPECT_FALSE(QFileInfo::exists(metadataFile(s("stale"))));
}

} // namespace
