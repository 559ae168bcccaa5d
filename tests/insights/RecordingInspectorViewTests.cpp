// The main window's inspector column on a recording's page: it shows the recording's
// chapters once its saved insights hold some, nothing on other pages or for another
// recording's insights, says "Play from" only while the recording can be played, and hands
// a chapter's click to the window's jump.

#include "insights/ChapterListModel.h"
#include "insights/ChapterListView.h"
#include "insights/RecordingInspectorHost.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAbstractItemView>
#include <QScrollArea>

namespace {

using namespace WorkbenchWindowTest;

// Writes a fixed insight job straight into the window's model and checks what the inspector column
// makes of it. Each test puts its page on the window's navigation first, then calls holdInsights,
// and reads the outcome from the inspector host and its chapter list. The page and the insights
// name their recordings separately, and chapters need the two to agree. The sample's sections are
// out of time order and one cites no moment, so sorting and filtering both show: Welcome at 2'000
// ms becomes chapter 0 and Entropy at 95'000 ms chapter 1.
RecordingInsightResult inspectorSummary()
{
    RecordingInsightResult result;
    result.schema = s("voxtide.insight");
    result.version = 1;
    result.title = s("Thermodynamics");
    result.sections = {
        RecordingInsightSection{s("s1"), s("Entropy"), s("Why it rises."), {{s("seg-9"), 95'000}}},
        RecordingInsightSection{s("s2"), s("Welcome"), s("The plan."), {{s("seg-1"), 2'000}}},
        RecordingInsightSection{s("s3"), s("Unreferenced"), s("No moment cited."), {}},
    };
    return result;
}

// The status and the result are set independently, so a completed job that carries no result can
// be built too. The job belongs to "r1" whatever page a test opens.
RemoteRecordingInsightJob insightJob(RemoteRecordingInsightJob::Status status, bool withResult)
{
    RemoteRecordingInsightJob job;
    job.id = s("job-1");
    job.recordingId = s("r1");
    job.templateName = s("education");
    job.language = s("en");
    job.status = status;
    if (withResult)
        job.result = inspectorSummary();
    return job;
}

// The local file name follows from the id, "r1" giving "r1.m4a". Only the record is built; no file
// is written here.
Recording recordingKnownHere(const char *id)
{
    Recording recording;
    recording.id = s(id);
    recording.localFileName = s(id) + s(".m4a");
    return recording;
}

class RecordingInspectorTest : public WindowTest
{
protected:
    [[nodiscard]] RecordingInspectorHost &host() const
    {
        auto *found = window->findChild<RecordingInspectorHost *>();
        EXPECT_NE(found, nullptr) << "the window installs the inspector host";
        return *found;
    }

    [[nodiscard]] ChapterListView &list() const { return host().chapters().chapterList(); }

    // Pushes onto whatever path the window already has, whereas the table test replaces the whole
    // navigation for each case.
    void openRecording(const char *id)
    {
        window->navigation().push(WorkbenchDetail::recording(s(id)));
        settle();
    }

    // The recording's id is passed apart from the job, so the state can name a recording while it
    // holds no job.
    void holdInsights(const char *recordingID, std::optional<RemoteRecordingInsightJob> job)
    {
        // Both at once, as a finished load leaves them: the window reacts to a change of the
        // insights by loading the page's own, which would clear a half-made state.
        {
            const QSignalBlocker quiet(&ModelTestAccess::state(model().insights()));
            ModelTestAccess::state(model().insights()).insightRecordingID.set(s(recordingID));
            ModelTestAccess::state(model().insights()).recordingInsight.set(std::move(job));
        }
        // The setters ran with signals blocked, so this one emission is what tells the window
        // about both values. It has to come after the blocker's scope has closed, or it would be
        // swallowed as well.
        Q_EMIT ModelTestAccess::state(model().insights()).changed();
        settle();
    }
};

TEST_F(RecordingInspectorTest, TheChaptersShowOnlyForTheRecordingPageWhoseInsightsHoldThem)
{
    using Status = RemoteRecordingInsightJob::Status;
    // The first row is the only one that shows chapters. Every later row changes either the page
    // or the job, never both, so a failure points at one condition.
    const struct
    {
        const char *name;
        std::optional<WorkbenchDetail> page;
        const char *insightsOf;
        std::optional<RemoteRecordingInsightJob> job;
        bool shown;
    } cases[] = {
        {"its completed summary", WorkbenchDetail::recording(s("r1")), "r1", insightJob(Status::completed, true), true},
        {"no page open", std::nullopt, "r1", insightJob(Status::completed, true), false},
        {"a note's page", WorkbenchDetail::note(s("n1")), "r1", insightJob(Status::completed, true), false},
        {"another recording's summary", WorkbenchDetail::recording(s("r2")), "r1", insightJob(Status::completed, true),
         false},
        {"a job still processing", WorkbenchDetail::recording(s("r1")), "r1", insightJob(Status::processing, false), false},
        {"a completed job without a result", WorkbenchDetail::recording(s("r1")), "r1", insightJob(Status::completed, false),
         false},
        {"no job", WorkbenchDetail::recording(s("r1")), "r1", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new value for each pass leaves no page over from the case before; without a page the
        // path stays empty.
        WorkbenchNavigation navigation;
        if (c.page)
            navigation.path = {*c.page};
        window->navigation().setNavigation(navigation);
        holdInsights(c.insightsOf, c.job);
        EXPECT_EQ(host().chapters().isVisible(), c.shown);
        // The host's id follows the page alone: with "r2" open and insights held for "r1" it
        // reports "r2", although the chapters stay hidden.
        EXPECT_EQ(host().recordingID(), c.page && c.page->kind == WorkbenchDetail::Kind::recording
                                            ? std::optional<QString>(c.page->id)
                                            : std::nullopt);
        if (c.shown) {
            // The sections that cite a moment, by time; the third cites none.
            ASSERT_EQ(list().model().rowCount(), 2);
            EXPECT_EQ(list().model().chapter(0).title, s("Welcome"));
            EXPECT_EQ(list().model().chapter(1).title, s("Entropy"));
        }
    }
}

TEST_F(RecordingInspectorTest, RowsSayPlayFromOnlyWhileTheRecordingCanBePlayedHere)
{
    openRecording("r1");
    holdInsights("r1", insightJob(RemoteRecordingInsightJob::Status::completed, true));
    // Reads the role from the model on each call, so it sees updates made in between. Row 0 is
    // Welcome, whose 2'000 ms are spoken as 00:02.
    const auto firstName = [&] { return list().model().index(0).data(Qt::AccessibleTextRole).toString(); };

    // Unknown to the model: it cannot be played here.
    EXPECT_EQ(firstName(), s("Jump to 00:02 \u2014 Welcome"));
    // The recording arrives after the insights are in place, so the existing rows have to change
    // their wording without the insights being set again.
    ModelTestAccess::state(model().recordings()).recordings.set({recordingKnownHere("r1")});
    settle();
    EXPECT_EQ(firstName(), s("Play from 00:02 \u2014 Welcome"));
    // Not while a live recording runs.
    ModelTestAccess::session(model().live()).isRecording.set(true);
    settle();
    EXPECT_EQ(firstName(), s("Jump to 00:02 \u2014 Welcome"));
    ModelTestAccess::session(model().live()).isRecording.set(false);
    settle();
    EXPECT_EQ(firstName(), s("Play from 00:02 \u2014 Welcome"));
}

TEST_F(RecordingInspectorTest, AClickOnAChapterGoesToTheWindowsJump)
{
    openRecording("r1");
    holdInsights("r1", insightJob(RemoteRecordingInsightJob::Status::completed, true));
    std::vector<std::pair<QString, RecordingChapter>> jumps;
    // The handler holds a reference to the local vector, so it must not be called once this test
    // body has ended.
    host().setChapterJump(
        [&](const QString &recordingID, const RecordingChapter &chapter) { jumps.emplace_back(recordingID, chapter); });
    // The click position is taken from the row's rectangle, which is of use only after the list
    // has been shown and given a height.
    ASSERT_TRUE(waitUntil([&] { return list().rows()->isVisible() && list().rows()->height() > 20; }));

    QAbstractItemView *rows = list().rows();
    // An item view takes its mouse events on the viewport, and visualRect is in viewport
    // coordinates too. Row 1 is Entropy, hence "s1" and 95'000 below.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(list().model().index(1)).center());
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].first, s("r1"));
    EXPECT_EQ(jumps[0].second.id, s("s1"));
    EXPECT_EQ(jumps[0].second.startMs, 95'000);
}

TEST_F(RecordingInspectorTest, WithoutAJumpARecordingThatCannotPlayHereIsLeftAlone)
{
    // No jump handler is set in this test, so the click takes the path the window has by default.
    openRecording("r1");
    holdInsights("r1", insightJob(RemoteRecordingInsightJob::Status::completed, true));
    ASSERT_TRUE(waitUntil([&] { return list().rows()->isVisible() && list().rows()->height() > 20; }));
    QAbstractItemView *rows = list().rows();
    // The model does not know "r1": nothing is loaded and nothing fails.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(list().model().index(0)).center());
    settle();
    EXPECT_EQ(model().playback().recordingID(), std::nullopt);
    EXPECT_FALSE(model().account().banner().bannerError.get());
}

TEST_F(RecordingInspectorTest, Screenshots)
{
    openRecording("r1");
    ModelTestAccess::state(model().recordings()).recordings.set({recordingKnownHere("r1")});
    holdInsights("r1", insightJob(RemoteRecordingInsightJob::Status::completed, true));
    desktop.setReduceMotion(true);
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image = shoot(s("recording-inspector-chapters"), appearance);
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(host().chapters().isVisible());
        // The list sits inside the column, below its margin.
        const QPoint at = list().mapTo(window.get(), QPoint(0, 0));
        // Both corners are mapped to the window so that they can be compared: with the host's left
        // edge at x = 300, the list may start at 312 or further right.
        EXPECT_GE(at.x(), host().mapTo(window.get(), QPoint(0, 0)).x() + 12);
        EXPECT_TRUE(host().scrollArea().widgetResizable());
    }
}

} // namespace
