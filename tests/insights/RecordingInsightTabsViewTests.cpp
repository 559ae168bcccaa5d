// The insights panel's tabs on screen: the picker and what each tab shows, the questions to
// the assistant against the stand-in back end (a failed one keeps its question), the mind
// map's outline from the keyboard, its canvas's zoom, fit and keyboard pan sharing the
// outline's collapse set, what a screen reader finds of them, and their screenshots.

#include "captions/LiveCaptionsTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "insights/InsightLook.h"
#include "insights/InsightMindMapTab.h"
#include "insights/InsightSummaryView.h"
#include "insights/InsightTabControl.h"
#include "insights/MindMapCanvasView.h"
#include "insights/MindMapCollapseTransition.h"
#include "kit/ShellAnimation.h"
#include "insights/MindMapZoom.h"
#include "insights/MindMapOutlineModel.h"
#include "insights/MindMapOutlineView.h"
#include "insights/RecordingAskSection.h"
#include "insights/RecordingInsightsPanel.h"
#include "insights/RecordingInspectorHost.h"
#include "insights/RecordingNoteRowsModel.h"
#include "insights/RecordingNotesTab.h"
#include "kit/FillingSegmentedControl.h"
#include "kit/FinishingIndicator.h"
#include "kit/RoundedBorderField.h"
#include "kit/WorkbenchButton.h"
#include "kit/WorkbenchSheet.h"
#include "notes/WorkbenchNotesState.h"

#include "standin/StandInState.h"
#include "support/RunCoro.h"

#include <QAccessible>
#include <QScrollBar>

namespace {

using namespace WorkbenchWindowTest;
using Status = RemoteRecordingInsightJob::Status;

// A null parent leaves parentId unset, which marks the root. A moment becomes one reference whose
// segment id is built from the node's id, such as "seg-heat"; without one the node has nowhere to
// jump to.
RecordingMindMapNode mindNode(const char *id, const char *parent, const char *label, const char *detail = "",
                              std::optional<qint64> moment = std::nullopt)
{
    RecordingMindMapNode node;
    node.id = s(id);
    if (parent)
        node.parentId = s(parent);
    node.label = s(label);
    node.detail = s(detail);
    if (moment)
        node.references.append({s("seg-") + node.id, *moment});
    return node;
}

RecordingInsightResult tabsSummary()
{
    RecordingInsightResult result;
    result.schema = s("voxtide.insight");
    result.version = 1;
    result.title = s("Thermodynamics: heat, work and entropy");
    result.overview = s("Why heat flows from warm to cold and how entropy measures what is lost.");
    result.topics = {s("Heat"), s("Work"), s("Entropy")};
    result.sections = {RecordingInsightSection{s("s1"), s("The three laws"), s("Energy is kept; entropy rises."),
                                               {{s("seg-1"), 2'000}}}};
    // Eight nodes on four levels. Conduction is the only node at depth 2 with a child, so it alone
    // decides whether a fresh outline shows seven rows or eight. Labels, order and moments are
    // repeated in the expectations below, so a change here reaches most of the tests.
    result.mindMap.nodes = {
        mindNode("root", nullptr, "Thermodynamics", "Lecture 4", 0),
        mindNode("heat", "root", "Heat", "Energy in transit", 65'000),
        mindNode("conduction", "heat", "Conduction", "Through contact", 70'000),
        mindNode("fourier", "conduction", "Fourier's law", "", 72'000),
        mindNode("radiation", "heat", "Radiation", "", 80'000),
        mindNode("work", "root", "Work", "", 300'000),
        mindNode("engines", "work", "Heat engines", "Carnot's limit", 320'000),
        mindNode("entropy", "root", "Entropy", "Why it rises in a closed system", 3'725'000),
    };
    return result;
}

// The job is already completed and carries its result, so the panel has a summary to show without
// asking the back end. Its recording is r1, the one openRecording shows.
RemoteRecordingInsightJob tabsJob()
{
    RemoteRecordingInsightJob job;
    job.id = s("job-1");
    job.recordingId = s("r1");
    job.templateName = s("education");
    job.language = s("en");
    job.status = Status::completed;
    job.result = tabsSummary();
    return job;
}

RemoteAiMessageTurn turn(const char *id, const char *question, const char *answer,
                         QList<RecordingInsightReference> references = {})
{
    RemoteAiMessageTurn made;
    made.id = s(id);
    made.recordingId = s("r1");
    made.question = s(question);
    made.answer = s(answer);
    made.references = std::move(references);
    return made;
}

// The minute sets the update time, 10:minute on a fixed day in UTC, and so decides the place of
// the note in a list sorted by newest first.
Note recordingNote(const char *id, const char *title, const char *text, int minute,
                   std::optional<qint64> moment = std::nullopt)
{
    Note note;
    note.id = s(id);
    note.recordingId = s("r1");
    note.title = s(title);
    note.plainText = s(text);
    note.updatedAt = QDateTime(QDate(2026, 3, 2), QTime(10, minute), QTimeZone::utc());
    if (moment) {
        NoteAnchor anchor;
        anchor.recordingId = s("r1");
        anchor.recordingOffsetMs = *moment;
        note.anchor = anchor;
    }
    return note;
}

// The notes of a lecture as the Notes tab lists them: two placed at moments, one at none
// and untitled; one in the trash, one deleted and one of another lecture stay out.
std::vector<Note> lectureNotes()
{
    // The three notes that must stay out have the latest times, 59, 58 and 57. If a filter let one
    // through, it would stand at the top of the list.
    Note trashed = recordingNote("n-trash", "Trashed", "Gone", 59);
    trashed.trashedAt = trashed.updatedAt;
    Note deleted = recordingNote("n-deleted", "Deleted", "Gone", 58);
    deleted.deletedAt = deleted.updatedAt;
    Note elsewhere = recordingNote("n-other", "Another lecture", "Not this one", 57);
    elsewhere.recordingId = s("r2");
    // Given in the order 30, 5, 45 so that the tab has to sort them: the blank note comes first,
    // then Carnot, then entropy.
    return {recordingNote("n-carnot", "Carnot's limit",
                          "No engine between two temperatures beats a reversible one. The efficiency is one minus "
                          "the ratio of the cold to the hot temperature, in kelvin, so that a larger gap between "
                          "them gives a better engine, and none reaches one. Every real engine loses more than "
                          "that to friction, to heat that leaks and to a cycle run too fast.",
                          30, 65'000),
            recordingNote("n-entropy", "Entropy never falls", "In a closed system, at least.", 5, 3'725'000),
            recordingNote("n-blank", "", "", 45), trashed, deleted, elsewhere};
}

// What a widget is asked to paint while this lives.
class PaintedRegions final : public QObject
{
public:
    // The widget is held by reference and used again in the destructor, so it must outlive this
    // object.
    explicit PaintedRegions(QWidget &widget)
        : m_widget(widget)
    {
        widget.installEventFilter(this);
    }
    ~PaintedRegions() override { m_widget.removeEventFilter(this); }
    PaintedRegions(const PaintedRegions &) = delete;
    PaintedRegions &operator=(const PaintedRegions &) = delete;

    // The union of the regions of all paint events seen so far; it is never reset, so a new object
    // is needed for each measurement.
    QRegion region;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_widget && event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        // False lets the event go on to the widget, which still paints as usual.
        return false;
    }

private:
    QWidget &m_widget;
};

// Adds to the window fixture the steps these tests share. The usual order is openRecording, then
// holdSummary, then a choice of tab; openCanvas does all three and opens the sheet.
class InsightTabsTest : public LiveCaptionsTest::LiveCaptionsWindowTest
{
protected:
    [[nodiscard]] RecordingInsightsPanel &panel() const
    {
        // The host is looked up in the window's object tree at each call, so no test keeps a
        // pointer from before the page was opened.
        auto *host = window->findChild<RecordingInspectorHost *>();
        EXPECT_NE(host, nullptr) << "the window installs the inspector host";
        return host->panel();
    }

    void openRecording()
    {
        window->navigation().push(WorkbenchDetail::recording(s("r1")));
        // Events run first so that the page can start its load. qWaitFor returns at once when its
        // condition already holds, and a load not yet begun would look like one that has ended.
        settle();
        // The page loads its own insights; the test's come after.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model().insights().state().isLoadingRecordingInsight.get(); }, 10000));
    }

    // Puts a finished insight and the given questions straight into the model's state. Call it
    // after openRecording, or the page's own load may replace what it sets.
    void holdSummary(std::vector<RemoteAiMessageTurn> turns = {})
    {
        WorkbenchInsightsState &insights = ModelTestAccess::state(model().insights());
        {
            // The five values belong together. With signals blocked, no listener sees the new
            // recording id beside an old insight or error.
            const QSignalBlocker quiet(&insights);
            insights.insightRecordingID.set(s("r1"));
            insights.recordingInsight.set(tabsJob());
            insights.recordingAiMessages.set(std::move(turns));
            insights.isLoadingRecordingInsight.set(false);
            insights.recordingInsightError.set(std::nullopt);
        }
        // Sent after the blocker's scope has closed, since a signal emitted inside it would be
        // lost. This one signal announces all five changes.
        Q_EMIT insights.changed();
        settle();
    }

    // Moves the picker by arrow keys, one segment at a time, as a user would, and lets events run
    // after each key before the selection is read again.
    void chooseTab(RecordingInsightTab tab)
    {
        FillingSegmentedControl &segments = panel().tabPicker().segments();
        // The index comes from the picker without Notes, so this helper serves Summary and Mind
        // map. The tests reach Notes through the panel's own chooseTab.
        const int target = int(offeredInsightTabs(false).indexOf(tab));
        while (segments.selectedIndex() != target) {
            QTest::keyClick(&segments, segments.selectedIndex() < target ? Qt::Key_Right : Qt::Key_Left);
            settle();
        }
    }

    [[nodiscard]] QStringList outlineRows() const
    {
        // The model lists only the rows on show. A closed branch is missing from it, so comparing
        // the labels tells which branches are open and in which order they stand.
        const MindMapOutlineModel &rows = panel().mindMapTab().outline().outlineModel();
        QStringList labels;
        for (int row = 0; row < rows.rowCount(); ++row)
            labels << rows.row(row).node.label;
        return labels;
    }

    // The canvas of the recording's mind map opened from its tab, on screen; null when it
    // did not open.
    [[nodiscard]] MindMapCanvasView *openCanvas()
    {
        // The order matters: the mind map tab has nodes to show only after the summary is held,
        // and its button opens the canvas for them.
        openRecording();
        holdSummary();
        chooseTab(RecordingInsightTab::mindMap);
        panel().mindMapTab().openCanvasButton().click();
        MindMapCanvasView *canvas = panel().canvas();
        if (!canvas || !QTest::qWaitFor([&] { return canvas->isVisible(); }, 5000))
            return nullptr;
        return canvas;
    }

    // What the canvas's area shows once its pending paint is done.
    [[nodiscard]] static QImage painted(MindMapCanvasView &canvas)
    {
        // Delivers the window's pending update before the picture is taken, so that earlier
        // changes are painted and not left for a later event loop.
        QCoreApplication::sendPostedEvents(canvas.window(), QEvent::UpdateRequest);
        return canvas.viewport().viewport()->grab().toImage();
    }
};

TEST_F(InsightTabsTest, ThePickerOffersSummaryAndMindMapAndEachTabShowsItsOwn)
{
    openRecording();
    holdSummary();
    RecordingInsightsPanel &p = panel();
    FillingSegmentedControl &segments = p.tabPicker().segments();
    ASSERT_TRUE(segments.isVisible());
    // Notes is not offered until setIncludesNotesTab is called, so the picker starts with two
    // segments.
    EXPECT_EQ(segments.segments().size(), 2);
    EXPECT_EQ(segments.segments()[0].title, s("Summary"));
    EXPECT_EQ(segments.segments()[1].title, s("Mind map"));
    EXPECT_EQ(segments.accessibleName(), s("AI assistant view"));

    // Summary: the summary with the questions under it.
    EXPECT_TRUE(p.summary().isVisible());
    EXPECT_TRUE(p.askSection().isVisible());
    EXPECT_FALSE(p.mindMapTab().isVisible());

    chooseTab(RecordingInsightTab::mindMap);
    EXPECT_EQ(p.shownTab(), RecordingInsightTab::mindMap);
    // The summary, the questions and the chapters are separate widgets, and each must be hidden
    // when the mind map takes their place.
    EXPECT_FALSE(p.summary().isVisible());
    EXPECT_FALSE(p.askSection().isVisible());
    EXPECT_FALSE(p.chapters().isVisible());
    ASSERT_TRUE(p.mindMapTab().isVisible());
    EXPECT_EQ(p.mindMapTab().openCanvasButton().toolTip(), s("Open the mind map on a canvas you can pan and zoom"));
    // A fresh map shows the root, its children and its grandchildren, those at depth 2 closed.
    EXPECT_EQ(outlineRows(), (QStringList{s("Thermodynamics"), s("Heat"), s("Conduction"), s("Radiation"),
                                          s("Work"), s("Heat engines"), s("Entropy")}));

    // Offered, Notes carries the questions; a choice of Notes shows Summary where it is not.
    p.setIncludesNotesTab(true);
    EXPECT_EQ(segments.segments().size(), 3);
    p.chooseTab(RecordingInsightTab::notes);
    EXPECT_TRUE(p.askSection().isVisible());
    EXPECT_FALSE(p.summary().isVisible());
    // Withdrawing the tab while it is chosen must not leave the panel blank. What is shown falls
    // back to Summary, while the stored choice is a separate value and stays as it was.
    p.setIncludesNotesTab(false);
    EXPECT_EQ(p.shownTab(), RecordingInsightTab::summary);
    EXPECT_EQ(segments.selectedIndex(), 0);
    EXPECT_EQ(p.viewState().chosenTab, RecordingInsightTab::notes) << "kept for when Notes is offered again";
}

TEST_F(InsightTabsTest, TheNotesTabListsTheLiveNotesNewestFirstAndJumpsToTheirMoments)
{
    openRecording();
    holdSummary();
    panel().setIncludesNotesTab(true);
    panel().chooseTab(RecordingInsightTab::notes);
    RecordingNotesTab &notes = panel().notesTab();
    ASSERT_TRUE(notes.isVisible());
    // No note has been saved yet, so the empty text stands where the list will be.
    EXPECT_TRUE(notes.emptyText().isVisible());
    EXPECT_EQ(notes.emptyText().text(),
              s("No notes are linked to this recording yet. Create one while reviewing the transcript."));
    EXPECT_FALSE(notes.rows().isVisible());
    EXPECT_TRUE(panel().askSection().isVisible()) << "the questions follow the notes";

    // The model's own reloads read the notes from the store: the test's notes go there too,
    // so that a reload shows them as well.
    const auto showNotes = [&](const std::vector<Note> &shown, int rowCount) {
        // Each note is saved and awaited before the state is touched, so a reload that starts
        // later already finds it.
        for (const Note &note : shown)
            runCoro(noteStore->save(note, std::nullopt));
        return waitUntil([&] {
            WorkbenchNotesState &state = ModelTestAccess::state(model().notes());
            // A reload under way can still replace the list, so it is put back on each pass, and
            // only when it differs. The wait ends when the expected number of rows is there and no
            // sync is running, so a late reload cannot undo it afterwards.
            if (!(state.notes.get() == shown))
                state.notes.set(shown);
            settle();
            return notes.rows().rowsModel().rowCount() == rowCount && !state.isSyncingNotes.get();
        });
    };
    // Six notes go in and three come out: the trashed one, the deleted one and that of recording
    // r2 are dropped.
    ASSERT_TRUE(showNotes(lectureNotes(), 3));
    ASSERT_TRUE(notes.rows().isVisible());
    EXPECT_FALSE(notes.emptyText().isVisible());
    const RecordingNoteRowsModel &rows = notes.rows().rowsModel();
    QStringList titles, times;
    for (int row = 0; row < rows.rowCount(); ++row) {
        titles << rows.index(row).data(RecordingNoteRowsModel::titleRole).toString();
        times << rows.index(row).data(RecordingNoteRowsModel::timeRole).toString();
    }
    EXPECT_EQ(titles, (QStringList{s("Untitled note"), s("Carnot's limit"), s("Entropy never falls")}));
    // 3'725'000 ms is 3725 seconds, shown as 62:05: the minutes run on past 59 and no hour is
    // split off. The note without a moment has an empty time.
    EXPECT_EQ(times, (QStringList{QString(), s("01:05"), s("62:05")}));
    EXPECT_EQ(rows.index(0).data(RecordingNoteRowsModel::textRole).toString(), s("Empty note"));
    // The list must reach the bottom of its last card, so that none is cut off inside the panel.
    EXPECT_GE(notes.rows().height(), notes.rows().visualRect(rows.index(2)).bottom()) << "as tall as its cards";

    // Return on a card at a moment jumps there; on one at none it does nothing.
    std::vector<qint64> jumps;
    // Records the start of each jump in place of the handler the host had, so the checks can count
    // jumps as well as read their targets.
    window->findChild<RecordingInspectorHost *>()->setChapterJump(
        [&](const QString &, const RecordingChapter &chapter) { jumps.push_back(chapter.startMs); });
    notes.rows().setFocus(Qt::TabFocusReason);
    // Row 0 is the untitled note, the one with no moment.
    notes.rows().setCurrentIndex(rows.index(0));
    settle();
    QTest::keyClick(&notes.rows(), Qt::Key_Return);
    EXPECT_TRUE(jumps.empty());
    QTest::keyClick(&notes.rows(), Qt::Key_Down);
    // Space works as Return does. The list of jumps then holds this one entry only, which also
    // confirms that the key on the first card added nothing.
    QTest::keyClick(&notes.rows(), Qt::Key_Space);
    EXPECT_EQ(jumps, std::vector<qint64>{65'000});

    // A screen reader finds each card named by its title and text, pressed to jump.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&notes.rows());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 3);
    QAccessibleInterface *blank = list->child(0);
    EXPECT_EQ(blank->text(QAccessible::Name), s("Untitled note. Empty note"));
    // With no moment to jump to, the card offers no press action at all, rather than one that does
    // nothing.
    EXPECT_TRUE(blank->actionInterface()->actionNames().isEmpty());
    QAccessibleInterface *entropy = list->child(2);
    EXPECT_EQ(entropy->text(QAccessible::Name), s("Entropy never falls. In a closed system, at least."));
    EXPECT_EQ(entropy->text(QAccessible::Description), s("Jump to 62:05"));
    entropy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(jumps, (std::vector<qint64>{65'000, 3'725'000}));

    // A note put in the trash leaves the tab.
    std::vector<Note> after = lectureNotes();
    // Index 1 is the entropy note. Of the three rows shown before, two remain.
    after[1].trashedAt = after[1].updatedAt;
    EXPECT_TRUE(showNotes(after, 2));
}

TEST_F(InsightTabsTest, AQuestionIsAnsweredAndAFailedOneKeepsItsText)
{
    signIn();
    openRecording();
    // One earlier turn is there from the start, so the empty text is hidden and the card counts
    // below go from 1 to 2.
    holdSummary({turn("t1", "What is entropy?", "A measure of disorder.", {{s("seg-9"), 95'000}})});
    RecordingAskSection &ask = panel().askSection();
    ASSERT_TRUE(ask.isVisible());
    ASSERT_EQ(ask.turnCards().size(), 1u);
    EXPECT_FALSE(ask.emptyText().isVisible());

    // Blank text sends nothing.
    QTest::keyClicks(&ask.field(), s("   "));
    settle();
    EXPECT_FALSE(ask.sendButton().isEnabled());
    // Return is a second way to send beside the button, so the disabled button alone does not
    // prove that blank text is held back.
    QTest::keyClick(&ask.field(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(panel().viewState().isAsking);

    // The service refuses: the question stays in the field to send again, the error shows.
    ask.field().clear();
    const QString question = s("Why does a closed system's entropy rise?");
    StandInAnswer refusal = StandInAnswer::json(500, R"({"error":"internal"})");
    // The delay keeps the request open long enough for the progress sign and the disabled button
    // to be seen before the refusal arrives.
    refusal.delay = 300ms;
    backend.queueAnswer("POST", "/api/v1/recordings/r1/ai-messages", refusal);
    QTest::keyClicks(&ask.field(), question);
    settle();
    ASSERT_TRUE(ask.sendButton().isEnabled());
    QTest::keyClick(&ask.field(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(ask.progress().isVisible());
    EXPECT_FALSE(ask.sendButton().isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel().viewState().isAsking; }, 20000));
    settle();
    // Read only once the asking has ended, since the second attempt below shows that the field is
    // emptied at the moment of sending.
    EXPECT_EQ(ask.field().text(), question);
    EXPECT_TRUE(ask.sendButton().isEnabled());
    EXPECT_TRUE(panel().errorLine().isVisible());
    // A failed question leaves no card behind; only the earlier turn is there.
    EXPECT_EQ(ask.turnCards().size(), 1u);

    // Sent again, the stand-in answers: the turn comes and the field is empty.
    ask.sendButton().click();
    // Checked before any events run, so the field must be cleared by the click itself and not by
    // the arrival of the answer.
    EXPECT_TRUE(ask.field().text().isEmpty());
    // The state is awaited first and events run afterwards, because the cards are built from the
    // state's change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().insights().state().recordingAiMessages.get().size() == 2; }, 20000));
    settle();
    EXPECT_EQ(ask.turnCards().size(), 2u);
    EXPECT_TRUE(ask.field().text().isEmpty());
    EXPECT_FALSE(ask.progress().isVisible());
}

TEST_F(InsightTabsTest, TheOutlineClosesAndOpensFromTheKeyboardAndSharesItsSetWithTheCanvas)
{
    openRecording();
    holdSummary();
    chooseTab(RecordingInsightTab::mindMap);
    MindMapOutlineView &outline = panel().mindMapTab().outline();
    outline.setFocus(Qt::TabFocusReason);
    // The keys act on the current row, so the walk starts from a known one, the root.
    outline.setCurrentIndex(outline.model()->index(0, 0));
    settle();

    // Down to Heat, Left closes it, Right opens it, Right again moves to its first child,
    // Left there moves back up to it.
    QTest::keyClick(&outline, Qt::Key_Down);
    ASSERT_EQ(outline.currentIndex().data(MindMapOutlineModel::labelRole).toString(), s("Heat"));
    QTest::keyClick(&outline, Qt::Key_Left);
    settle();
    EXPECT_EQ(outlineRows(), (QStringList{s("Thermodynamics"), s("Heat"), s("Work"), s("Heat engines"), s("Entropy")}));
    // The count takes in the whole branch and not just its children: Conduction, Radiation and,
    // below Conduction, Fourier's law, which was not on show before either.
    EXPECT_EQ(outline.currentIndex().data(MindMapOutlineModel::hiddenTopicsRole).toString(), s("3 more topics"));
    QTest::keyClick(&outline, Qt::Key_Right);
    settle();
    // Seven again and not eight: opening Heat leaves Conduction closed as it was.
    EXPECT_EQ(outlineRows().size(), 7);
    QTest::keyClick(&outline, Qt::Key_Right);
    EXPECT_EQ(outline.currentIndex().data(MindMapOutlineModel::labelRole).toString(), s("Conduction"));
    QTest::keyClick(&outline, Qt::Key_Right);
    settle();
    EXPECT_TRUE(outlineRows().contains(s("Fourier's law")));
    // Down reaches Fourier's law, which has no children to close, so Left goes up to its parent.
    QTest::keyClick(&outline, Qt::Key_Down);
    QTest::keyClick(&outline, Qt::Key_Left);
    EXPECT_EQ(outline.currentIndex().data(MindMapOutlineModel::labelRole).toString(), s("Conduction"));

    // Return jumps to the node's moment.
    std::vector<qint64> jumps;
    window->findChild<RecordingInspectorHost *>()->setChapterJump(
        [&](const QString &, const RecordingChapter &chapter) { jumps.push_back(chapter.startMs); });
    QTest::keyClick(&outline, Qt::Key_Return);
    // Conduction is still the current row, and its moment is 70'000.
    EXPECT_EQ(jumps, std::vector<qint64>{70'000});

    // A screen reader finds the rows as tree items, named, with their state and actions.
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&outline);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    // The accessible children stand in the same order as the rows, so a row's index finds its
    // item.
    QAccessibleInterface *entropy = tree->child(outlineRows().indexOf(s("Entropy")));
    ASSERT_NE(entropy, nullptr);
    EXPECT_EQ(entropy->text(QAccessible::Name), s("Entropy. Why it rises in a closed system"));
    EXPECT_EQ(entropy->text(QAccessible::Description), s("Jump to 62:05"));
    QAccessibleInterface *work = tree->child(outlineRows().indexOf(s("Work")));
    ASSERT_TRUE(work->state().expandable);
    EXPECT_TRUE(work->state().expanded);
    ASSERT_NE(work->actionInterface(), nullptr);
    EXPECT_TRUE(work->actionInterface()->actionNames().contains(s("Collapse")));
    // Called by its name, as a screen reader would. This closes Work by a path other than the
    // keys, and the canvas opened next must find it closed.
    work->actionInterface()->doAction(s("Collapse"));
    settle();
    EXPECT_FALSE(outlineRows().contains(s("Heat engines")));

    // The canvas opens on the same set, and what it changes shows in the outline.
    panel().mindMapTab().openCanvasButton().click();
    settle();
    MindMapCanvasView *canvas = panel().canvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->isVisible(); }, 5000));
    const MindMapCanvasLayout &cards = canvas->viewport().layout();
    // The layout holds cards only for visible nodes and gives -1 for a node inside a closed
    // branch.
    EXPECT_EQ(cards.indexOf(s("engines")), -1) << "Work is closed on the canvas too";
    EXPECT_NE(cards.indexOf(s("fourier")), -1);
    EXPECT_TRUE(canvas->expandAllButton().isEnabled());
    canvas->collapseAllButton().click();
    settle();
    EXPECT_FALSE(canvas->collapseAllButton().isEnabled());
    // Collapsing all keeps the root open, so its three children remain; otherwise a single row
    // would be left.
    EXPECT_EQ(outlineRows(), (QStringList{s("Thermodynamics"), s("Heat"), s("Work"), s("Entropy")}));
    canvas->doneButton().click();
    settle();
    // The sheet may take a while to go, so its end is awaited rather than read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().canvasSheet() == nullptr; }, 5000));
    // The panel must also forget which recording the canvas was open for, not just drop the sheet.
    EXPECT_FALSE(panel().viewState().mindMapCanvasRecordingID.has_value());
}

TEST_F(InsightTabsTest, TheCanvasFitsOnceZoomsInStepsAndPansFromTheKeyboard)
{
    MindMapCanvasView *canvas = openCanvas();
    ASSERT_NE(canvas, nullptr);
    settle();
    // The map is smaller than the sheet: the fit keeps it at actual size.
    EXPECT_EQ(canvas->zoom(), 1);
    EXPECT_EQ(canvas->actualSizeButton().text(), s("100 %"));
    EXPECT_EQ(canvas->actualSizeButton().accessibleName(), s("Zoom 100 %, actual size"));

    QStringList read;
    // Each step multiplies by 1.25: 1.25, 1.5625, 1.953, and then 2.44, which is held at 2. The
    // loop ends because the button is disabled at that limit.
    while (canvas->zoomInButton().isEnabled()) {
        canvas->zoomInButton().click();
        read << canvas->actualSizeButton().text();
    }
    EXPECT_EQ(read, (QStringList{s("125 %"), s("156 %"), s("195 %"), s("200 %")}));
    EXPECT_EQ(canvas->zoom(), 2);
    // Control and the keys zoom from anywhere in the sheet.
    canvas->viewport().setFocus();
    QTest::keyClick(&canvas->viewport(), Qt::Key_Minus, Qt::ControlModifier);
    // One step down from 2 is 2 / 1.25 = 1.6. The steps start from the present zoom, so the way
    // out does not pass through 195 % again.
    EXPECT_EQ(canvas->actualSizeButton().text(), s("160 %"));
    QTest::keyClick(&canvas->viewport(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(canvas->zoom(), 1);
    // Ten clicks are more than enough: the sixth gives about 0.26 and the seventh would fall below
    // 0.25, where the zoom is held. A click on a disabled button does nothing, so the rest are
    // harmless.
    for (int step = 0; step < 10; ++step)
        canvas->zoomOutButton().click();
    EXPECT_EQ(canvas->zoom(), 0.25);
    EXPECT_FALSE(canvas->zoomOutButton().isEnabled());

    // At twice the size the whole map outgrows the sheet: the arrows, Home and End pan it.
    canvas->expandAllButton().click();
    canvas->setZoom(2);
    settle();
    QScrollBar *across = canvas->viewport().horizontalScrollBar();
    QScrollBar *down = canvas->viewport().verticalScrollBar();
    // Without room to scroll, the checks of the keys would say nothing, so the test stops here if
    // there is none.
    ASSERT_GT(across->maximum(), 0);
    across->setValue(0);
    down->setValue(0);
    QTest::keyClick(&canvas->viewport(), Qt::Key_Right);
    EXPECT_EQ(across->value(), MindMapCanvasViewport::keyboardStep);
    {
        // A step moves what is painted and paints only the strip it uncovers.
        settle();
        // Clears the paint still due from the first step. Otherwise it would be counted in the
        // region recorded for the second.
        QCoreApplication::sendPostedEvents(canvas->window(), QEvent::UpdateRequest);
        // The inner viewport is the widget that is painted and scrolled; the outer one is the
        // scroll area around it.
        PaintedRegions painted(*canvas->viewport().viewport());
        QTest::keyClick(&canvas->viewport(), Qt::Key_Right);
        QCoreApplication::sendPostedEvents(canvas->window(), QEvent::UpdateRequest);
        const QRect area = canvas->viewport().viewport()->rect();
        // Moving right by one step uncovers a strip that wide at the right edge, at full height. A
        // view that repainted everything would give the whole area instead.
        EXPECT_EQ(painted.region.boundingRect(),
                  QRect(area.width() - MindMapCanvasViewport::keyboardStep, 0, MindMapCanvasViewport::keyboardStep,
                        area.height()));
    }
    QTest::keyClick(&canvas->viewport(), Qt::Key_End);
    EXPECT_EQ(across->value(), across->maximum());
    EXPECT_EQ(down->value(), down->maximum());
    QTest::keyClick(&canvas->viewport(), Qt::Key_Home);
    EXPECT_EQ(across->value(), 0);
    // The pointer drags it too.
    QWidget *area = canvas->viewport().viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(400, 300));
    // During a drag Qt reports a move with no button of its own but with the left one among those
    // held, and the event is built that way.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 300), area->mapToGlobal(QPointF(300, 300)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(300, 300));
    // The map follows the pointer: 400 to 300 is 100 pixels to the left, so the scroll bar goes
    // from 0 to 100.
    EXPECT_EQ(across->value(), 100);

    // Each card reads as its node, pressed to jump.
    QAccessibleInterface *cards = QAccessible::queryAccessibleInterface(&canvas->viewport());
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->childCount(), int(canvas->viewport().layout().cards().size()));
    QAccessibleInterface *root = cards->child(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(QAccessible::Name), s("Thermodynamics. Lecture 4"));
    // A card's place in the layout is also its place among the accessible children.
    QAccessibleInterface *heat = cards->child(canvas->viewport().layout().indexOf(s("heat")));
    EXPECT_TRUE(heat->state().expandable);
    std::vector<qint64> jumps;
    window->findChild<RecordingInspectorHost *>()->setChapterJump(
        [&](const QString &, const RecordingChapter &chapter) { jumps.push_back(chapter.startMs); });
    // Pressing a card jumps to the node's moment, 65'000 for Heat; opening and closing the branch
    // is not what a press does.
    heat->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(jumps, std::vector<qint64>{65'000});
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().canvasSheet() == nullptr; }, 5000)) << "a jump closes the sheet";
}

// A branch closed turns its chevron and one opened fades its rows in, along the collapse
// spring (0.3 s) or, under Reduce Motion, an ease of 0.15 s; the canvas fades from the map as
// it stood. Driven on the animation's own clock, paused.
TEST_F(InsightTabsTest, ABranchOpensAndClosesAlongTheSpringOrAShortEaseUnderReduceMotion)
{
    openRecording();
    holdSummary();
    chooseTab(RecordingInsightTab::mindMap);
    MindMapOutlineView &outline = panel().mindMapTab().outline();
    settle();
    MindMapCollapseTransition &fade = outline.collapseTransition();
    EXPECT_FALSE(fade.isRunning()) << "showing the map is not a change to animate";
    // The row is looked up again each time because it shifts as branches close: Work is row 4
    // while Heat is open and row 2 once it is closed.
    const auto rowOf = [&](const char *id) { return outline.outlineModel().rowOf(s(id)); };

    // Each pass closes Heat and opens it again, so the second one starts from the same map as the
    // first.
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "Reduce Motion" : "spring");
        desktop.setReduceMotion(reduceMotion);
        settle();
        const int duration = reduceMotion ? 150 : 300;

        outline.toggleRow(rowOf("heat"));
        settle();
        ASSERT_TRUE(fade.isRunning());
        EXPECT_EQ(fade.animation().duration(), duration);
        // Paused, the animation no longer follows real time, and each check sets the moment it
        // looks at. A slow machine then gives the same values.
        fade.animation().pause();
        fade.animation().setCurrentTime(0);
        // The angle is 90 for an open branch and 0 for a closed one.
        EXPECT_EQ(outline.chevronAngle(rowOf("heat")), 90) << "it turns from open";
        fade.animation().setCurrentTime(duration / 3);
        const qreal turning = outline.chevronAngle(rowOf("heat"));
        // Only the range is checked part of the way, so the same lines hold for both curves.
        EXPECT_GT(turning, 0);
        EXPECT_LT(turning, 90);
        EXPECT_EQ(outline.chevronAngle(rowOf("work")), 90) << "another branch stays as it was";
        // Setting the time to the full duration ends the animation even though it was paused.
        fade.animation().setCurrentTime(duration);
        EXPECT_FALSE(fade.isRunning());
        EXPECT_EQ(outline.chevronAngle(rowOf("heat")), 0);

        outline.toggleRow(rowOf("heat"));
        settle();
        ASSERT_TRUE(fade.isRunning());
        fade.animation().pause();
        fade.animation().setCurrentTime(0);
        EXPECT_EQ(outline.rowOpacity(rowOf("conduction")), 0) << "an uncovered row fades in";
        // Work moves down as the rows above it return, but it was on show before, so it must stay
        // fully opaque.
        EXPECT_EQ(outline.rowOpacity(rowOf("work")), 1) << "a row that stayed does not";
        fade.animation().setCurrentTime(duration / 3);
        EXPECT_GT(outline.rowOpacity(rowOf("conduction")), 0);
        EXPECT_LT(outline.rowOpacity(rowOf("conduction")), 1);
        // Pictures are taken in one of the two passes, so the second does not write over the first
        // under the same name. The paused animation keeps both appearances at the same point of
        // the fade.
        if (reduceMotion) {
            for (const Appearance appearance : appearances)
                EXPECT_FALSE(shoot(s("recording-insights-mind-map-opening"), appearance).isNull());
        }
        fade.animation().setCurrentTime(duration);
        EXPECT_FALSE(fade.isRunning());
        EXPECT_EQ(outline.rowOpacity(rowOf("conduction")), 1);
    }
    // The spring runs ahead of the ease: a third of the way in, it has done most of its way.
    desktop.setReduceMotion(false);
    settle();
    // Compares the curves themselves at one third of their course, apart from their different
    // durations.
    EXPECT_GT(ShellAnimation::forCollapse(false).curve.valueForProgress(1.0 / 3),
              ShellAnimation::forCollapse(true).curve.valueForProgress(1.0 / 3));

    // The canvas fades from the map as it stood to the map as it stands.
    panel().mindMapTab().openCanvasButton().click();
    MindMapCanvasView *canvas = panel().canvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->isVisible(); }, 5000));
    settle();
    MindMapCanvasViewport &view = canvas->viewport();
    EXPECT_FALSE(view.collapseTransition().isRunning());
    // The picture from before the change, against which both ends of the fade are compared.
    const QImage open = painted(*canvas);
    view.toggleCard(view.layout().indexOf(s("heat")));
    settle();
    MindMapCollapseTransition &canvasFade = view.collapseTransition();
    ASSERT_TRUE(canvasFade.isRunning());
    // Only the painting lags behind. The layout changes at the toggle, so what asks it for a card
    // during the fade gets the new answer.
    EXPECT_EQ(view.layout().indexOf(s("conduction")), -1) << "the layout is the new one at once";
    canvasFade.animation().pause();
    canvasFade.animation().setCurrentTime(0);
    EXPECT_EQ(painted(*canvas), open) << "the fade starts from the map as it stood";
    canvasFade.animation().setCurrentTime(100);
    for (const Appearance appearance : appearances)
        EXPECT_FALSE(shoot(s("mind-map-canvas-closing"), appearance, panel().canvasSheet()).isNull());
    // With Reduce Motion off again the fade lasts 300 ms, so this is its end.
    canvasFade.animation().setCurrentTime(300);
    EXPECT_FALSE(canvasFade.isRunning());
    // The picture of the old map is needed for the fade only and is let go when it ends.
    EXPECT_TRUE(view.pictureBefore().isNull());
    EXPECT_NE(painted(*canvas), open);
    canvas->doneButton().click();
    settle();
}

// A step of the zoom copies the connectors from a layer the pool drew beforehand, and the
// copy lands where stroking them would: the same pixels, the cards around them in place.
TEST_F(InsightTabsTest, AZoomStepCopiesItsConnectorsWhereStrokingThemDraws)
{
    MindMapCanvasView *canvas = openCanvas();
    ASSERT_NE(canvas, nullptr);
    // With every branch open, all connectors of the map take part in the comparison.
    canvas->expandAllButton().click();
    settle();
    MindMapCanvasViewport &view = canvas->viewport();
    // The layers are drawn away from the paint itself, so the test waits until none is under way
    // before it takes a step.
    const auto layersDrawn = [&] {
        return QTest::qWaitFor([&] { return view.connectorLayersUnderWay() == 0; }, 5000);
    };

    // In to 125 %, then out to 100 %, 80 % and 64 %.
    for (const bool in : {true, false, false, false}) {
        SCOPED_TRACE(canvas->zoom());
        (void)painted(*canvas);
        // Lets whatever the paint has posted run first. The wait that follows passes at once on a
        // count of zero, even if the drawing had yet to begin.
        QCoreApplication::processEvents();
        ASSERT_TRUE(layersDrawn());
        canvas->setZoom(in ? MindMapZoom::zoomedIn(canvas->zoom()) : MindMapZoom::zoomedOut(canvas->zoom()));
        const QImage copied = painted(*canvas);
        // The flag tells how the latest paint was done, so it is read straight after the picture.
        // Without it, two stroked pictures would match and prove nothing.
        EXPECT_TRUE(view.paintedConnectorsFromLayer());

        // The same view with the layers gone strokes them.
        const QSet<QString> open;
        // Closing Heat and opening it again ends on the same map at the same zoom, but the change
        // of layout drops the layers drawn for it. The set named open is empty, meaning that no
        // branch is closed.
        canvas->setCollapsed({s("heat")});
        canvas->setCollapsed(open);
        view.viewport()->update();
        const QImage stroked = painted(*canvas);
        EXPECT_FALSE(view.paintedConnectorsFromLayer());
        // The loops run over the size of the first picture and read the second at the same points,
        // so unequal sizes must stop the test.
        ASSERT_EQ(copied.size(), stroked.size());
        int differing = 0;
        int worst = 0;
        for (int y = 0; y < copied.height(); ++y) {
            for (int x = 0; x < copied.width(); ++x) {
                const QColor a = copied.pixelColor(x, y);
                const QColor b = stroked.pixelColor(x, y);
                // The largest difference among red, green and blue counts for the pixel, so a
                // shift in one channel is not averaged away.
                const int difference = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                                 std::abs(a.blue() - b.blue())});
                worst = std::max(worst, difference);
                // A difference of up to 2 of 255 levels is let pass as rounding; from 3 on the
                // pixel counts as different.
                differing += difference > 2 ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << "worst difference " << worst;
    }
}

TEST_F(InsightTabsTest, Screenshots)
{
    desktop.setReduceMotion(true);
    openRecording();
    // The first turn has two references and the second none, so both forms of a card are in the
    // picture.
    holdSummary({turn("t1", "What is entropy?", "A measure of how spread out a system's energy is.",
                      {{s("seg-9"), 95'000}, {s("seg-12"), 3'725'000}}),
                 turn("t2", "Why can no engine turn all heat into work?",
                      "Some heat must always flow to the cold side; Carnot's limit bounds the rest.")});
    // Takes the picture in each appearance, of the window or of the given dialog. What is checked
    // is that a picture came out, not what it shows.
    const auto both = [&](const QString &name, QWidget *dialog = nullptr) {
        for (const Appearance appearance : appearances) {
            SCOPED_TRACE((name + s(" ") + s(nameOf(appearance))).toStdString());
            EXPECT_FALSE(shoot(name, appearance, dialog).isNull());
        }
    };
    both(s("recording-insights-summary-ask"));
    // The field is focused to show its focus ring, and the panel is scrolled because the questions
    // lie below the summary.
    panel().askSection().field().setFocus();
    panel().scrollArea().ensureWidgetVisible(&panel().askSection());
    both(s("recording-insights-ask-conversation"));
    panel().setIncludesNotesTab(true);
    panel().chooseTab(RecordingInsightTab::notes);
    // Taken before any notes are set, since the next lines fill the tab.
    both(s("recording-insights-notes-tab-empty"));
    ModelTestAccess::state(model().notes()).notes.set(lectureNotes());
    settle();
    // The picture of the questions left the panel scrolled down; the notes stand at the top.
    panel().scrollArea().verticalScrollBar()->setValue(0);
    both(s("recording-insights-notes-tab"));
    // Notes is withdrawn first because the chooseTab helper counts in the picker without it.
    panel().setIncludesNotesTab(false);
    chooseTab(RecordingInsightTab::mindMap);
    both(s("recording-insights-mind-map"));

    panel().mindMapTab().openCanvasButton().click();
    MindMapCanvasView *canvas = panel().canvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->isVisible(); }, 5000));
    canvas->expandAllButton().click();
    settle();
    for (const double zoom : {0.64, 1.0, 1.56}) {
        canvas->setZoom(zoom);
        settle();
        // The zoom becomes part of the name, as in mind-map-canvas-64, -100 and -156. It is
        // rounded before the cast, which would otherwise cut a product just under a whole number
        // down by one.
        both(s("mind-map-canvas-") + QString::number(int(std::round(zoom * 100))), panel().canvasSheet());
    }
    canvas->doneButton().click();
    settle();
}

} // namespace
