// The insights panel of the inspector column: the body for each state of a recording's
// insights (loading, each row of the generate card, the summary, its update, the error
// line), the generate button against the stand-in back end, the polling that lives only
// while the panel is on screen, what a screen reader is told, and its screenshots.

#include "captions/LiveCaptionsTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "insights/InsightGenerateCard.h"
#include "insights/InsightLook.h"
#include "insights/InsightReferenceChips.h"
#include "insights/InsightSummaryView.h"
#include "insights/RecordingInsightsPanel.h"
#include "insights/RecordingInspectorHost.h"
#include "kit/AccessibilityAnnouncement.h"
#include "kit/FinishingIndicator.h"
#include "kit/WorkbenchButton.h"
#include "support/AccessibilityEventLog.h"
#include "workbench/WorkbenchNavigator.h"

#include "standin/StandInState.h"

#include <QLabel>

namespace {

using namespace WorkbenchWindowTest;
using Status = RemoteRecordingInsightJob::Status;

// Builds the one result that the tests share through panelJob. Its three sections cover one cited
// moment, several with a repeat, and none. Tests compare the panel with these texts and times
// literally, so a change here needs the same change in their expectations.
RecordingInsightResult panelSummary()
{
    RecordingInsightResult result;
    result.schema = s("voxtide.insight");
    result.version = 1;
    result.title = s("Thermodynamics: heat, work and entropy");
    result.subtitle = s("Lecture 4 of the physics course");
    result.overview = s("Why heat flows from warm to cold, what an engine can turn into work, and how entropy "
                        "measures what is lost on the way.");
    result.topics = {s("Heat"), s("Work"), s("Entropy")};
    // The second section drives the chip checks: the same reference twice at 95'000 ms, then one
    // past the hour at 3'725'000 ms. The third has an empty reference list on purpose.
    result.sections = {
        RecordingInsightSection{s("s1"), s("Welcome and the plan"), s("The lecturer sets out the three laws."),
                                {{s("seg-1"), 2'000}}},
        RecordingInsightSection{s("s2"), s("Entropy"), s("Why it rises in a closed system."),
                                {{s("seg-9"), 95'000}, {s("seg-9"), 95'000}, {s("seg-12"), 3'725'000}}},
        RecordingInsightSection{s("s3"), s("Questions"), s("No moment cited."), {}},
    };
    return result;
}

// Status and result are set independently, so a test can build pairs such as a completed job
// without a result or a processing job that already holds one. The recording is fixed to "r1",
// which is also the default of HeldInsights.
RemoteRecordingInsightJob panelJob(Status status, bool withResult, const char *id = "job-1")
{
    RemoteRecordingInsightJob job;
    job.id = s(id);
    job.recordingId = s("r1");
    job.templateName = s("education");
    job.language = s("en");
    job.status = status;
    // Without this the job's result stays as it was constructed, which the body treats as having
    // no summary to show.
    if (withResult)
        job.result = panelSummary();
    return job;
}

// The insight state a test holds, set at once as a finished load leaves it.
struct HeldInsights
{
    // Names the recording that the insights belong to, which may differ from the one the panel is
    // set to. That mismatch is how the tests check that foreign insights are not shown. The
    // pointer is not owned; callers pass string literals.
    const char *recordingID = "r1";
    std::optional<RemoteRecordingInsightJob> job;
    // Speaks for the service when there is no job: for example pending gives the progress row, and
    // noCaptions the line about waiting for captions.
    std::optional<InsightsAutoStatus> autoStatus;
    // A newer job held beside the finished one in job. The summary stays on screen and its
    // updating indicator is shown with it.
    std::optional<RemoteRecordingInsightJob> updating;
    bool isLoading = false;
    bool isGenerating = false;
    std::optional<QString> error;

    // Named steps, one per field.
    [[nodiscard]] HeldInsights of(const char *id) const
    {
        // Each step changes a copy and returns it, so the shared constant nothingHeld stays as it
        // is and steps can be chained in one expression, such as withJob(...).withError(...).
        HeldInsights held = *this;
        held.recordingID = id;
        return held;
    }
    [[nodiscard]] HeldInsights withJob(RemoteRecordingInsightJob made) const
    {
        HeldInsights held = *this;
        held.job = std::move(made);
        return held;
    }
    [[nodiscard]] HeldInsights withStatus(InsightsAutoStatus status) const
    {
        HeldInsights held = *this;
        held.autoStatus = status;
        return held;
    }
    [[nodiscard]] HeldInsights withUpdating(RemoteRecordingInsightJob made) const
    {
        HeldInsights held = *this;
        held.updating = std::move(made);
        return held;
    }
    [[nodiscard]] HeldInsights loading() const
    {
        HeldInsights held = *this;
        held.isLoading = true;
        return held;
    }
    [[nodiscard]] HeldInsights generating() const
    {
        HeldInsights held = *this;
        held.isGenerating = true;
        return held;
    }
    [[nodiscard]] HeldInsights withError(QString message) const
    {
        HeldInsights held = *this;
        held.error = std::move(message);
        return held;
    }
};

// The starting point of each state in these tests: recording "r1", no job, no status, no flags and
// no error. Held as it is, it gives the "Summarize this recording" row.
const HeldInsights nothingHeld;

// Tests work with the inspector's panel in the window, reached through panel(), or with a separate
// one from panelOfItsOwn(). Both read the same model, so hold() drives either. Use the separate
// one where the window's own loading of insights could disturb the state under test.
class InsightsPanelTest : public LiveCaptionsTest::LiveCaptionsWindowTest
{
protected:
    [[nodiscard]] RecordingInspectorHost &host() const
    {
        auto *found = window->findChild<RecordingInspectorHost *>();
        EXPECT_NE(found, nullptr) << "the window installs the inspector host";
        return *found;
    }

    [[nodiscard]] RecordingInsightsPanel &panel() const { return host().panel(); }
    [[nodiscard]] InsightGenerateCard &card() const { return panel().generateCard(); }

    void openRecording(const char *id)
    {
        // Settling after the push lets the page react to the new recording before the test writes
        // its own state with hold(); otherwise those reactions could come after it.
        window->navigation().push(WorkbenchDetail::recording(s(id)));
        settle();
    }

    // Signed in for the model's rule on the assistant, without a server behind it.
    void setCredentials(bool signedIn)
    {
        // This is a copy, so the token and user ID set below reach the model only through
        // setAPIClient. Both are set or cleared together, and the anonymous flag takes the
        // opposite value, so the three agree on whether someone is signed in.
        SessionAPIClient client = model().account().apiClient();
        client.accessToken = signedIn ? std::optional<QString>(s("tok-1")) : std::nullopt;
        client.userID = signedIn ? std::optional<QString>(s("user-1")) : std::nullopt;
        model().account().setAPIClient(client);
        ModelTestAccess::setAnonymousWorkspace(model().account(), !signedIn);
    }

    // Overwrites all seven insight fields, including those left empty, so nothing of an earlier
    // hold() remains. Set credentials before calling this, because the change signal and the
    // settling happen here.
    void hold(const HeldInsights &held)
    {
        WorkbenchInsightsState &insights = ModelTestAccess::state(model().insights());
        {
            // The window loads the page's own insights on a change of the recording they
            // are of; a half-made state would be cleared by that load.
            const QSignalBlocker quiet(&insights);
            insights.insightRecordingID.set(s(held.recordingID));
            insights.recordingInsight.set(held.job);
            insights.recordingInsightAutoStatus.set(held.autoStatus);
            insights.updatingRecordingInsight.set(held.updating);
            insights.isLoadingRecordingInsight.set(held.isLoading);
            insights.isGeneratingRecordingInsight.set(held.isGenerating);
            insights.recordingInsightError.set(held.error);
        }
        // The blocker ended with the inner braces, so this one signal reaches the listeners when
        // all fields are in place. Emitted inside the braces, it would be swallowed and the panel
        // would keep its old body.
        Q_EMIT insights.changed();
        settle();
    }

    // A panel of its own for "r1", on screen, outside the window: nothing loads the
    // recording's insights behind the test's back.
    [[nodiscard]] std::unique_ptr<RecordingInsightsPanel> panelOfItsOwn()
    {
        auto made = std::make_unique<RecordingInsightsPanel>(model());
        // The recording is set before the panel is shown, with no outline. It is "r1" again, so
        // states built from nothingHeld belong to it.
        made->setRecording(s("r1"), std::nullopt);
        made->resize(320, 640);
        // Qt reports a child as visible only when its ancestors are shown too. Without this call
        // shownBody() would return an empty string for any state.
        made->show();
        settle();
        return made;
    }

    // What the body shows, named as the state table names it.
    [[nodiscard]] QString shownBody() const { return shownBody(panel()); }
    // Reduces the visible parts to one string that a test can compare. Parts are joined with " +
    // ", so two bodies showing at once, such as "loading + ready", fail the comparison instead of
    // one hiding the other.
    [[nodiscard]] static QString shownBody(RecordingInsightsPanel &p)
    {
        QStringList shown;
        if (p.loadingIndicator().isVisible())
            shown << s("loading");
        if (p.summary().isVisible())
            shown << (p.summary().updatingIndicator().isVisible() ? s("ready, updating") : s("ready"));
        if (p.generateCard().isVisible()) {
            InsightGenerateCard &c = p.generateCard();
            // A visible progress text wins over a visible title. The detail is the fallback and is
            // read without asking whether it is visible.
            QString row = c.progress().isVisible() ? c.progress().text()
                          : c.title().isVisible()  ? c.title().text()
                                                   : c.detail().text();
            // The button joins the row in brackets only when it is visible, as in "Summarize this
            // recording [Generate insights]". A row without brackets therefore also proves that no
            // button is offered.
            if (c.button().isVisible())
                row += s(" [") + c.button().text() + s("]");
            shown << row;
        }
        return shown.join(s(" + "));
    }
};

TEST_F(InsightsPanelTest, TheBodyFollowsTheStateOfTheRecordingsInsights)
{
    const std::unique_ptr<RecordingInsightsPanel> own = panelOfItsOwn();
    // Each row pairs a held state with the string expected from shownBody(). In these rows the
    // assistant's name goes with the completed status, not with having a result: a completed job
    // without a result shows it, and a processing job with one does not.
    const struct
    {
        const char *name;
        bool signedIn;
        HeldInsights held;
        const char *body;
        bool assistantName;
    } cases[] = {
        {"loading", true, nothingHeld.loading(), "loading", false},
        {"another recording's insights held", true, nothingHeld.of("r2").withJob(panelJob(Status::completed, true)),
         "loading", false},
        {"not generated", true, nothingHeld, "Summarize this recording [Generate insights]", false},
        {"not generated, signed out", false, nothingHeld, "Summarize this recording [Sign in to generate]", false},
        {"the service has no assistant for it", true, nothingHeld.withStatus(InsightsAutoStatus::noAI),
         "Summarize this recording [Generate insights]", false},
        {"a request in flight", true, nothingHeld.generating(), "Generating the summary and mind map…", false},
        {"a queued job", true, nothingHeld.withJob(panelJob(Status::queued, false)),
         "Generating the summary and mind map…", false},
        {"the service will make one", true, nothingHeld.withStatus(InsightsAutoStatus::pending),
         "Generating the summary and mind map…", false},
        {"waiting for captions", true, nothingHeld.withStatus(InsightsAutoStatus::noCaptions),
         "Will generate once captions sync", false},
        {"too short", true, nothingHeld.withStatus(InsightsAutoStatus::tooShort), "Recording too short for a summary",
         false},
        {"failed", true, nothingHeld.withJob(panelJob(Status::failed, false)),
         "The summary could not be generated. [Try again]", false},
        {"failed, signed out", false, nothingHeld.withJob(panelJob(Status::failed, false)),
         "The summary could not be generated. [Sign in to generate]", false},
        {"the service gave up", true, nothingHeld.withStatus(InsightsAutoStatus::failed),
         "The summary could not be generated. [Try again]", false},
        {"a completed job without a result", true, nothingHeld.withJob(panelJob(Status::completed, false)),
         "Summarize this recording [Generate insights]", true},
        {"ready", true, nothingHeld.withJob(panelJob(Status::completed, true)), "ready", true},
        {"ready, a newer job being prepared", true,
         nothingHeld.withJob(panelJob(Status::completed, true)).withUpdating(panelJob(Status::queued, false, "job-2")),
         "ready, updating", true},
        {"a result held by a processing job", true, nothingHeld.withJob(panelJob(Status::processing, true)), "ready",
         false},
    };
    // One panel runs through all rows in order, so each row also checks that the body lets go of
    // what the row before it showed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setCredentials(c.signedIn);
        hold(c.held);
        EXPECT_EQ(shownBody(*own), s(c.body));
        EXPECT_EQ(own->assistantName().isVisible(), c.assistantName);
        // No row holds an error, so the error line must stay hidden throughout, even for the
        // failed states, whose message belongs to the card.
        EXPECT_FALSE(own->errorLine().isVisible());
        EXPECT_TRUE(own->headerTitle().isVisible());
        EXPECT_FALSE(own->hint().isVisible());
    }
}

TEST_F(InsightsPanelTest, TheErrorLineShowsUnderAnyStateOfThisRecordingOnly)
{
    const std::unique_ptr<RecordingInsightsPanel> own = panelOfItsOwn();
    const QString message = s("Tovi could not update this summary. The previous summary is still shown.");
    // A summary and an error are held together: the error line adds to the body and does not
    // replace it.
    hold(nothingHeld.withJob(panelJob(Status::completed, true)).withError(message));
    EXPECT_EQ(shownBody(*own), s("ready"));
    ASSERT_TRUE(own->errorLine().isVisible());
    EXPECT_EQ(own->errorText().text(), message);

    hold(nothingHeld.withError(s("The network connection was lost.")));
    // This test sets no credentials, so the button is the signed-out one.
    EXPECT_EQ(shownBody(*own), s("Summarize this recording [Sign in to generate]"));
    EXPECT_EQ(own->errorText().text(), s("The network connection was lost."));

    // Another recording's error is not this one's.
    hold(nothingHeld.of("r2").withError(message));
    // The panel is still set to "r1" while the insights belong to "r2", so it reads as loading and
    // the held error is ignored.
    EXPECT_EQ(shownBody(*own), s("loading"));
    EXPECT_FALSE(own->errorLine().isVisible());
}

TEST_F(InsightsPanelTest, TheSummaryShowsItsTextsSectionsAndChips)
{
    openRecording("r1");
    // Empties the model's list of recordings before the summary is held, so the chips are filled
    // without a known recording behind "r1". Their accessible names, checked below, depend on
    // this.
    ModelTestAccess::state(model().recordings()).recordings.set({});
    hold(nothingHeld.withJob(panelJob(Status::completed, true)));
    // This reference is used again after a second hold() at the end, so the test relies on the
    // panel updating the same view rather than replacing it.
    InsightSummaryView &summary = panel().summary();
    EXPECT_EQ(summary.title().text(), s("Thermodynamics: heat, work and entropy"));
    EXPECT_EQ(summary.subtitle().text(), s("Lecture 4 of the physics course"));
    EXPECT_TRUE(summary.overview().isVisible());
    EXPECT_EQ(summary.topics().text(), s("Heat · Work · Entropy"));
    ASSERT_EQ(summary.sectionCards().size(), 3u);
    // Collects the label texts of a card in the order Qt finds them. Reading the result with
    // value(0) gives an empty string if there is no label, so the comparison fails instead of
    // reading out of range.
    const auto texts = [](QWidget *card) {
        QStringList found;
        for (const QLabel *label : card->findChildren<QLabel *>())
            found << label->text();
        return found;
    };
    // The number comes from the position in the list, counted from one: index 1 gives "2.".
    EXPECT_EQ(texts(summary.sectionCards()[1]).value(0), s("2. Entropy"));
    // Two equal references are two chips; a moment past an hour keeps counting minutes.
    const auto *chips = summary.sectionCards()[1]->findChild<InsightReferenceChips *>();
    ASSERT_NE(chips, nullptr);
    ASSERT_EQ(chips->chips().size(), 3u);
    // 95'000 ms is 95 seconds, which is 1 minute and 35 seconds.
    EXPECT_EQ(chips->chips()[0]->text(), s("01:35"));
    EXPECT_EQ(chips->chips()[1]->text(), s("01:35"));
    // 3'725'000 ms is 3725 seconds; 62 times 60 is 3720, which leaves 5, hence "62:05" and not a
    // form with hours.
    EXPECT_EQ(chips->chips()[2]->text(), s("62:05"));
    // The recording is unknown here: the chips jump rather than play.
    EXPECT_EQ(chips->chips()[2]->accessibleName(), s("Jump to 62:05"));
    // A section without references still has its chips widget, so the lookup succeeds and it is
    // the visibility that must be false.
    EXPECT_FALSE(summary.sectionCards()[2]->findChild<InsightReferenceChips *>()->isVisible());

    // A chip goes to the window's jump with its moment.
    std::vector<std::pair<QString, RecordingChapter>> jumps;
    host().setChapterJump(
        [&](const QString &recordingID, const RecordingChapter &chapter) { jumps.emplace_back(recordingID, chapter); });
    // The third chip is clicked because its segment and moment are unique. The first two are
    // equal, so a mix-up between them would go unnoticed.
    chips->chips()[2]->click();
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].first, s("r1"));
    EXPECT_EQ(jumps[0].second.startMs, 3'725'000);
    EXPECT_EQ(jumps[0].second.segmentId, s("seg-12"));

    // Empty texts leave no trace.
    RemoteRecordingInsightJob bare = panelJob(Status::completed, true);
    // Only the optional texts are cleared in this copy. The title and sections stay, so the body
    // is still a summary and the hidden parts are hidden because they are empty.
    bare.result->subtitle.clear();
    bare.result->overview.clear();
    bare.result->topics.clear();
    hold(nothingHeld.withJob(bare));
    EXPECT_FALSE(summary.subtitle().isVisible());
    EXPECT_FALSE(summary.overview().isVisible());
    EXPECT_FALSE(summary.topics().isVisible());
}

TEST_F(InsightsPanelTest, SaveAsNoteOpensTheNewNoteAndIsDisabledWhileTheAccountIsRestricted)
{
    openRecording("r1");
    hold(nothingHeld.withJob(panelJob(Status::completed, true)));
    WorkbenchButton &save = panel().summary().saveButton();
    EXPECT_TRUE(save.isEnabled());
    EXPECT_EQ(save.toolTip(), s("Save this summary as a new note"));

    save.click();
    // Saving finishes later, so the test waits up to ten seconds for a note page on top of the
    // path. The path is checked for being empty first, because last() needs an element.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const WorkbenchNavigation &shown = window->navigation().navigation();
            return !shown.path.isEmpty() && shown.path.last().kind == WorkbenchDetail::Kind::note;
        },
        10000));
    const QString noteID = window->navigation().navigation().path.last().id;
    // Looks the note up by the ID of the opened page, which proves that the page leads to a note
    // the model holds and not just that some page was pushed.
    const auto saved = std::find_if(model().notes().state().notes.get().begin(), model().notes().state().notes.get().end(),
                                    [&](const Note &note) { return note.id == noteID; });
    ASSERT_NE(saved, model().notes().state().notes.get().end());
    EXPECT_EQ(saved->title, s("Thermodynamics: heat, work and entropy"));
    // The note's page is now on top, so the recording is opened again to bring its summary back
    // before the restriction is applied.
    openRecording("r1");

    const AccountRestriction restriction = AccountRestriction::make(AccountRestriction::Kind::suspended,
                                                                    s("Unusual activity."));
    ModelTestAccess::state(model().account()).accountRestrictions.modify([&](AccountRestrictionState &state) {
        state.record(restriction);
        return true;
    });
    settle();
    // The same summary is held as before, so the restriction alone turns the button off, and the
    // tooltip changes from the action to the reason.
    EXPECT_FALSE(save.isEnabled());
    EXPECT_EQ(save.toolTip(), restriction.titleAndReason());
}

TEST_F(InsightsPanelTest, TheOutlineBlockShowsTheSavedOutlineOrTheLineWhileItIsFetched)
{
    const std::unique_ptr<RecordingInsightsPanel> own = panelOfItsOwn();
    hold(nothingHeld.withJob(panelJob(Status::completed, true)));
    auto *outlineView = new QLabel;
    std::vector<QString> presented;
    // Stands in for whatever fills the outline view: it ignores the outline and records which
    // recording it was called for.
    own->setOutlineView(outlineView, [&](const LiveOutline &, const QString &recordingID) {
        presented.push_back(recordingID);
    });
    // The label was created without a parent, so having one now shows that the panel took it into
    // its own widget tree, which also deletes it. This parent is the block whose visibility is
    // checked below.
    QWidget *block = outlineView->parentWidget();
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->isVisible()) << "no outline given";
    EXPECT_FALSE(own->outlineLoading().isVisible());

    ModelTestAccess::state(model().insights()).loadingRecordingOutlineIDs.set({s("r1")});
    settle();
    EXPECT_TRUE(own->outlineLoading().isVisible());
    EXPECT_EQ(own->outlineLoading().text(), s("Loading the outline…"));
    ModelTestAccess::state(model().insights()).loadingRecordingOutlineIDs.set({s("r2")});
    settle();
    EXPECT_FALSE(own->outlineLoading().isVisible()) << "another recording's outline is fetched";

    // Given an outline, the block shows it (and its divider) and no loading line.
    ModelTestAccess::state(model().insights()).loadingRecordingOutlineIDs.set({s("r1")});
    // "r1" is still marked as being fetched here, so the missing loading line below shows that a
    // given outline takes precedence over the fetch.
    own->setRecording(s("r1"), LiveOutline(s("r1"), LanguageCode::english, std::nullopt, LiveOutlineSessionKind::lecture,
                                           LiveOutlineTagMeaning::importance, {}, {}, QDateTime::currentDateTimeUtc()));
    settle();
    EXPECT_TRUE(block->isVisible());
    EXPECT_TRUE(block->findChild<InsightDivider *>()->isVisible());
    EXPECT_FALSE(own->outlineLoading().isVisible());
    ASSERT_FALSE(presented.empty());
    // Only the last call is compared, since the panel may present the same outline more than once.
    EXPECT_EQ(presented.back(), s("r1"));
}

// What the body says is told once as it changes: the insights of an opened recording load
// again as the window's listings come round, and a load tells nothing new.
TEST_F(InsightsPanelTest, ScreenReadersHearWhatTheBodySaysOnceAndNothingOfAReload)
{
    // Created before the recording is opened, so the first announcement is caught as well.
    AccessibilityEventLog log;
    openRecording("r1");
    // Three rounds of loading and then the same body must add up to a single announcement. A panel
    // that forgot its last text while loading would announce it three times.
    for (int load = 0; load < 3; ++load) {
        hold(nothingHeld.loading());
        hold(nothingHeld);
    }
    EXPECT_EQ(log.announced(window.get()), QStringList{s("Summarize this recording")});

    // The progress, the result and a failure, each once, through loads as well.
    const HeldInsights done = nothingHeld.withJob(panelJob(Status::completed, true));
    const QString lost = s("The network connection was lost.");
    // Each state is held, then held as loading, then held again. These nine steps may add only
    // three announcements: the progress text, the summary's title and the error.
    for (const HeldInsights &held : {nothingHeld.generating(), nothingHeld.generating().loading(),
                                     nothingHeld.generating(), done, done.loading(), done, done.withError(lost),
                                     done.withError(lost).loading(), done.withError(lost)})
        hold(held);
    // The log accumulates, so the line announced in the first part of the test comes first again.
    EXPECT_EQ(log.announced(window.get()),
              (QStringList{s("Summarize this recording"), s("Generating the summary and mind map…"),
                           s("Thermodynamics: heat, work and entropy"), lost}));

    // Another recording's body is its own news, even where it reads the same.
    openRecording("r2");
    hold(nothingHeld.of("r2").loading());
    hold(nothingHeld.of("r2"));
    // Four announcements came before and one is new. Its text equals the very first one, so the
    // comparison of texts must start afresh when the recording changes.
    EXPECT_EQ(log.announced(window.get()).size(), 5);
    EXPECT_EQ(log.announced(window.get()).back(), s("Summarize this recording"));
}

TEST_F(InsightsPanelTest, SignInToGenerateAsksTheWindowForTheSignIn)
{
    openRecording("r1");
    hold(nothingHeld);
    // The same button generates or asks for a sign-in depending on the account, so its label is
    // checked before the click to be sure which action is tested.
    ASSERT_EQ(card().button().text(), s("Sign in to generate"));
    card().button().click();
    settle();
    EXPECT_TRUE(window->presentations().isLoginPresented);
    EXPECT_EQ(window->signInReason(), SignInReason::account);
}

TEST_F(InsightsPanelTest, PollingRunsOnlyWhileThePanelIsOnScreen)
{
    setCredentials(true);
    openRecording("r1");
    // A processing job without a result is still pending, so there is something to poll for.
    hold(nothingHeld.withJob(panelJob(Status::processing, false)));
    ASSERT_TRUE(panel().isVisible());

    // The same call hides and shows the inspector. The visibility assertion after it confirms
    // which way it went before the polling is judged.
    window->toggleInspector();
    settle();
    ASSERT_FALSE(panel().isVisible());
    EXPECT_FALSE(model().insights().isPollingInsights()) << "leaving the screen stops the polling";

    window->toggleInspector();
    settle();
    ASSERT_TRUE(panel().isVisible());
    EXPECT_TRUE(model().insights().isPollingInsights()) << "coming on screen resumes it";

    // Nothing pending: nothing to resume.
    window->toggleInspector();
    settle();
    // Held while the panel is off screen, so on its return the panel finds a finished job and must
    // not start polling for it.
    hold(nothingHeld.withJob(panelJob(Status::completed, true)));
    window->toggleInspector();
    settle();
    EXPECT_FALSE(model().insights().isPollingInsights());
}

TEST_F(InsightsPanelTest, GenerateAsksTheServiceAndShowsTheSummaryOnceMade)
{
    signIn();
    backend.onServerThread([](StandInServer &, StandInState &state) { state.insights.completionDelay = 1500ms; });
    openRecording("r1");
    // A visible card is not enough: the load started by opening the recording must also have
    // ended, so that it cannot change the body between the label check and the click.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return card().isVisible() && !model().insights().state().isLoadingRecordingInsight.get(); }, 10000));
    ASSERT_EQ(card().button().text(), s("Generate insights"));

    card().button().click();
    // At once, before the service has answered.
    EXPECT_EQ(shownBody(), s("Generating the summary and mind map…"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return panel().summary().isVisible(); }, 20000));
    EXPECT_FALSE(panel().summary().title().text().isEmpty());
    EXPECT_TRUE(panel().assistantName().isVisible());
}

TEST_F(InsightsPanelTest, Screenshots)
{
    // Reduced motion is asked for before the page opens, so that the pictures do not depend on the
    // moment of an animation.
    desktop.setReduceMotion(true);
    openRecording("r1");
    // The "ready" shot holds a summary, a newer job and an error together, so one picture shows
    // how all three share the column.
    const struct
    {
        const char *name;
        bool signedIn;
        HeldInsights held;
    } shots[] = {
        {"loading", true, nothingHeld.loading()},
        {"not-generated", true, nothingHeld},
        {"failed", true, nothingHeld.withJob(panelJob(Status::failed, false))},
        {"ready", true,
         nothingHeld.withJob(panelJob(Status::completed, true))
             .withUpdating(panelJob(Status::queued, false, "job-2"))
             .withError(s("Tovi could not update this summary. The previous summary is still shown."))},
    };
    for (const auto &shot : shots) {
        setCredentials(shot.signedIn);
        hold(shot.held);
        // The state is held once and then pictured in each appearance, so the pictures of one
        // state differ only in their look.
        for (const Appearance appearance : appearances) {
            SCOPED_TRACE(std::string(shot.name) + " " + nameOf(appearance));
            const QImage image = shoot(s("recording-insights-panel-") + s(shot.name), appearance);
            // These checks ask only that a picture was made and that the panel was still on
            // screen; they do not compare its content.
            EXPECT_FALSE(image.isNull());
            EXPECT_TRUE(panel().headerTitle().isVisible());
        }
    }
}

} // namespace
