// The main window's inspector column: which content it shows as the window navigates, the
// live outline that follows its newest point (and stops when the reader scrolls up), its gap
// beside its scroll bar, its finishing state, points that cannot be tapped once recording has
// ended, outline texts shown as the characters they are, and screenshots of the live inspector.

#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageJumpButton.h"
#include "captions/LiveCaptionHighlights.h"
#include "insights/LiveInspectorView.h"
#include "insights/LiveOutlineFixtures.h"
#include "insights/LiveOutlineFollowingView.h"
#include "insights/LiveOutlineRowModel.h"
#include "insights/LiveSummaryCard.h"
#include "insights/RecordingInspectorHost.h"
#include "insights/SparklesTitle.h"
#include "insights/WorkbenchInspector.h"
#include "kit/ContentUnavailableView.h"
#include "kit/ScrollBarClearance.h"
#include "kit/ViewEnvironment.h"
#include "support/PaintCounter.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QLabel>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

using namespace WorkbenchWindowTest;
namespace fixture = OutlineFixture;
using fixture::lecturePoints;
using fixture::lectureTerms;

// Catches any URL handed to the desktop while it lives.
class UrlTrap final : public QObject
{
    Q_OBJECT

public:
    // Handlers for a URL scheme are registered for the whole process, with the slot given by name.
    // The slot below must therefore stay a slot called "open" that takes a URL, or nothing would
    // reach the list.
    UrlTrap()
    {
        for (const char *scheme : {"http", "https", "mailto", "file", "outline-point"})
            QDesktopServices::setUrlHandler(s(scheme), this, "open");
    }
    ~UrlTrap() override
    {
        // Takes back the schemes registered by the constructor, so the two lists have to stay the
        // same. A scheme missing here would stay redirected in the tests that follow.
        for (const char *scheme : {"http", "https", "mailto", "file", "outline-point"})
            QDesktopServices::unsetUrlHandler(s(scheme));
    }
    Q_DISABLE_COPY_MOVE(UrlTrap)

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// Drives the real window by setting the model's state directly instead of recording. Each helper
// that sets state ends with settle(), so a test can look at the widgets right after the call.
class LiveInspectorTest : public WindowTest
{
protected:
    [[nodiscard]] WorkbenchInspector &inspector() const
    {
        // Looked up among the window's children on each call. An EXPECT is used because an ASSERT
        // cannot stand in a function that returns a value.
        auto *found = window->findChild<WorkbenchInspector *>();
        EXPECT_NE(found, nullptr) << "the window installs the inspector";
        return *found;
    }
    [[nodiscard]] LiveOutlineFollowingView &following() const { return inspector().live().outline(); }
    [[nodiscard]] QScrollBar &bar() const { return *following().scrollArea().verticalScrollBar(); }

    // The two flags give three states: (true, false) is recording, (false, true) is the stop
    // wrapping up and (false, false) is idle. Both are set before the single settle().
    void record(bool recording, bool finishing = false)
    {
        ModelTestAccess::session(model().live()).isRecording.set(recording);
        ModelTestAccess::session(model().live()).isFinishingRecording.set(finishing);
        settle();
    }

    // Replaces the outline as a whole. A test that adds a point appends it to its own list and
    // passes the full list again; the parameter is a copy, so the caller's list survives the move
    // below.
    void showOutline(std::vector<LiveOutlinePoint> points, std::vector<LiveOutlineTerm> terms = {})
    {
        ModelTestAccess::state(model().insights()).liveOutline.set(fixture::outline(std::move(points), std::move(terms)));
        settle();
    }

    // A recording's outline of `count` points, laid out and followed to its newest point.
    std::vector<LiveOutlinePoint> followedOutline(int count)
    {
        record(true);
        std::vector<LiveOutlinePoint> points = lecturePoints(count);
        showOutline(points);
        // A failure here does not stop the calling test, because this function returns a value.
        // Callers check HasFailure() right after the call.
        EXPECT_TRUE(outlineSettles());
        // At the maximum means following has caught up, so what a test adds next starts from a
        // known place.
        EXPECT_TRUE(waitUntil([&] { return bar().value() == bar().maximum(); }));
        settle();
        return points;
    }

    // The outline laid out and any scroll to its newest point finished.
    bool outlineSettles()
    {
        // An outline not laid out yet is not scrolling either, so the height is checked too and
        // keeps it from passing as settled. The layout is forced on each poll. False means the
        // wait ran out, which is why callers assert the result.
        return waitUntil([&] {
            following().outlineView().layoutNow();
            return !following().isScrolling() && following().outlineView().rows()->height() > 0;
        });
    }
};

// The page's highlights are kept up to date by the rows and points that changed; they must
// always equal the highlights worked out afresh over every row.
TEST(LiveCaptionHighlightsTest, KeptUpToDateStepByStepTheyEqualTheWholeComputation)
{
    // Builds the caption pair number i, starting at i seconds. The translation is a copy of the
    // source under an id of its own, so a point can name a row by either id.
    const auto pair = [](int i, bool translated) {
        TranscriptSegment source;
        source.id = s("seg-%1").arg(i);
        source.startMs = i * 1'000;
        CaptionTimelinePair made{source.id, source.startMs, source, std::nullopt};
        if (translated) {
            TranscriptSegment translation = source;
            translation.id = s("tr-%1").arg(i);
            made.translation = translation;
        }
        return made;
    };
    std::vector<CaptionTimelinePair> pairs;
    // Even numbers have a translation and odd ones do not: row 4 answers to both "seg-4" and
    // "tr-4", row 5 to "seg-5" alone.
    for (int i = 0; i < 20; ++i)
        pairs.push_back(pair(i, i % 2 == 0));
    CaptionRowModel rows;
    rows.setRows(pairs);
    LiveCaptionHighlights highlights;
    // The highlights go on reading these rows after later changes without being handed them again,
    // so the rows are declared first and outlive them.
    highlights.setRows(&rows);

    // The points all start at 0; what ties a point to a row here is its list of segment ids.
    const auto marking = [](const char *id, LiveOutlineLevel level, QStringList segments) {
        return fixture::point(s(id), 0, level, s("text"), std::nullopt, std::move(segments));
    };
    // Point "b" names one row through its translation and another through its source, so both ways
    // of finding a row are used from the start.
    std::vector<LiveOutlinePoint> points{marking("a", LiveOutlineLevel::high, {s("seg-1")}),
                                         marking("b", LiveOutlineLevel::medium, {s("tr-4"), s("seg-5")})};
    // Runs one step on the same highlights object and compares it with a computation from nothing.
    // Each step starts from what the one before left, so moving or removing a step changes what
    // the later ones test.
    const auto check = [&](const char *step, const std::optional<LiveOutline> &current) {
        SCOPED_TRACE(step);
        (void)highlights.update(current);
        EXPECT_EQ(highlights.highlights(), LiveOutline::captionHighlights(current, rows.rows()));
    };
    check("first outline", fixture::outline(points));
    // Row 4 is now named twice, medium by "b" and high by "c", and the higher level has to win.
    points.push_back(marking("c", LiveOutlineLevel::high, {s("tr-4")}));
    check("a point raises a row's level", fixture::outline(points));
    // The point "a" was the one naming "seg-1", so that row has to lose its mark.
    points.erase(points.begin());
    check("a point goes", fixture::outline(points));
    // After the erase the first point is "b". Row 5 loses its mark with it, but row 4 must keep
    // the high level it has from "c".
    points[0].level = LiveOutlineLevel::note;
    check("a point no longer marks", fixture::outline(points));
    // With 20 rows the last is "seg-19", so "seg-25" has no row yet while "seg-3" has one. The
    // name without a row must be remembered for later.
    points.push_back(marking("d", LiveOutlineLevel::high, {s("seg-25"), s("seg-3")}));
    check("a point names a caption still to come", fixture::outline(points));
    // Rows 20 to 29 arrive while the points stay as they are, so the mark on "seg-25" has to come
    // from the new rows alone.
    for (int i = 20; i < 30; ++i)
        pairs.push_back(pair(i, true));
    rows.setRows(pairs);
    check("captions arrive", fixture::outline(points));
    // Removes rows 2 to 5, among them the marked "seg-3" and the row of "tr-4". The rows behind
    // them move up by four, "seg-25" from 25 to 21, so a mark kept by row number would now sit on
    // the wrong caption.
    pairs.erase(pairs.begin() + 2, pairs.begin() + 6);
    rows.setRows(pairs);
    check("rows go", fixture::outline(points));
    // Without an outline no mark may be left over from the steps before.
    check("no outline", std::nullopt);
}

TEST_F(LiveInspectorTest, TheColumnFollowsTheNavigation)
{
    // The window's first load sets the notes from the store: the note below comes after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
    // One note, "n1", is listed. The id "trashed" used below is therefore known to the navigation
    // but not to the list.
    ModelTestAccess::state(model().notes()).notes.set({[] {
        Note note;
        note.id = s("n1");
        return note;
    }()});
    const struct
    {
        const char *name;
        WorkbenchRoute route;
        QList<WorkbenchDetail> path;
        const char *search;
        const char *shown; // object name of the page
        // Null for the cases that show a page of their own; the placeholder's texts are then not
        // looked at.
        const char *title; // of the placeholder
    } cases[] = {
        {"a recording's page", WorkbenchRoute::allRecordings(), {WorkbenchDetail::recording(s("r1"))}, "", "recordingInspector",
         nullptr},
        {"a note's page", WorkbenchRoute::allNotes(), {WorkbenchDetail::note(s("n1"))}, "", "noteHistory", nullptr},
        {"a note no longer listed", WorkbenchRoute::allNotes(), {WorkbenchDetail::note(s("trashed"))}, "", "inspectorPlaceholder",
         "Note not found"},
        {"the live page", WorkbenchRoute::live(), {}, "", "liveInspector", nullptr},
        {"a search over the live page", WorkbenchRoute::live(), {}, "entropy", "inspectorPlaceholder", "Nothing to inspect"},
        {"the trash", WorkbenchRoute::recentlyDeleted(), {}, "", "inspectorPlaceholder", "Nothing to inspect"},
    };
    // One window goes through all the cases in turn, so each also tests leaving the page that was
    // shown before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchNavigation navigation;
        navigation.route = c.route;
        navigation.path = c.path;
        navigation.searchText = s(c.search);
        window->navigation().setNavigation(navigation);
        settle();
        ASSERT_NE(inspector().currentView(), nullptr);
        EXPECT_EQ(inspector().currentView()->objectName(), s(c.shown));
        // Being the current page is not enough: it must also have been shown.
        EXPECT_TRUE(inspector().currentView()->isVisible());
        if (c.title) {
            EXPECT_EQ(inspector().placeholder().title(), s(c.title));
            // The placeholder has two forms. "Nothing to inspect" has a description and the
            // sidebar symbol; "Note not found" has the note symbol and no description, so a
            // description left over from the other form would fail here.
            const bool nothing = s(c.title) == s("Nothing to inspect");
            EXPECT_EQ(inspector().placeholder().description(),
                      nothing ? std::optional(s("Open a recording or note to see its details here.")) : std::nullopt);
            EXPECT_EQ(inspector().placeholder().symbolName(), nothing ? s("sidebar.trailing") : s("note.text"));
        }
    }
}

TEST_F(LiveInspectorTest, TheLivePartGoesFromWaitingToSummaryToOutlineAndBackToEmptyWhenIdle)
{
    LiveInspectorView &live = inspector().live();
    // Views are compared by address: the parts of the live view are kept and switched between, so
    // the reference taken above serves for the whole test.
    EXPECT_EQ(live.currentView(), &live.emptyCard());
    EXPECT_EQ(live.emptyCard().placeholder().title(), s("No live summary"));
    EXPECT_EQ(live.emptyCard().placeholder().description(), s("Start recording to see a live summary here."));

    // Still the same empty card, since there is neither a summary nor an outline; recording
    // changes its words.
    record(true);
    EXPECT_EQ(live.emptyCard().placeholder().title(), s("Listening for context…"));
    EXPECT_EQ(live.emptyCard().placeholder().description(),
              s("A summary in the target language appears after a few sentences."));

    ModelTestAccess::state(model().insights()).liveSummary.set(
        LiveTranslationSummary{LanguageCode::english, s("<b>Entropy</b> rises."), false, QDateTime::currentDateTimeUtc()});
    settle();
    ASSERT_TRUE(live.summaryCard().showsSummary());
    EXPECT_TRUE(live.summaryCard().isVisible());
    EXPECT_EQ(live.summaryCard().title().text(), s("Live summary · English"));
    // The summary set above contains a bold tag. With the plain text format a label shows the
    // tag's characters instead of applying them.
    EXPECT_EQ(live.summaryCard().text().textFormat(), Qt::PlainText);

    // The summary is still set, so this also shows that an outline takes its place.
    showOutline(lecturePoints(3));
    EXPECT_EQ(live.currentView(), &live.outline());

    // The stop wraps up: still the outline, in its finishing state, and its points no longer
    // tappable.
    record(false, true);
    EXPECT_EQ(live.currentView(), &live.outline());
    EXPECT_TRUE(following().outlineView().finishingText().isVisible());
    EXPECT_EQ(following().outlineView().finishingText().text(), s("Bringing the summary up to the end…"));
    EXPECT_FALSE(following().outlineView().hasJump());

    // The test clears neither the outline nor the summary. The end of the session alone brings the
    // empty card back.
    record(false, false);
    EXPECT_EQ(live.currentView(), &live.emptyCard());
    EXPECT_EQ(live.emptyCard().placeholder().title(), s("No live summary"));
}

TEST_F(LiveInspectorTest, PointsJumpOnlyWhileRecording)
{
    std::vector<LiveOutlinePoint> jumps;
    inspector().setLiveOutlineJump([&](const LiveOutlinePoint &point) { jumps.push_back(point); });
    record(true);
    showOutline(lecturePoints(4));
    ASSERT_TRUE(outlineSettles());
    QAbstractItemView *rows = following().outlineView().rows();
    const QModelIndex header = rows->model()->index(0, 0);
    // visualRect() is in the coordinates of the list's viewport, so the click is sent to the
    // viewport and not to the list itself. Row 0 is the paragraph's header, and clicking it jumps
    // to the paragraph's first point.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(header).center());
    // An assertion, because the next line reads the first element.
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].id, s("p0"));

    // Recording ended while the stop wraps up: the same click does nothing.
    record(false, true);
    // The row's place is asked for again, since the finishing state changes what the outline
    // shows. The count must stay at the one jump from before.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(header).center());
    EXPECT_EQ(jumps.size(), 1u);
}

TEST_F(LiveInspectorTest, MarkupAndLinksInOutlineTextsAreShownLiterallyAndNeverOpened)
{
    // Set up before the outline is shown and any click is made, so nothing can be handed to the
    // desktop unseen.
    UrlTrap trap;
    std::vector<LiveOutlinePoint> jumps;
    inspector().setLiveOutlineJump([&](const LiveOutlinePoint &point) { jumps.push_back(point); });
    record(true);
    // Holds a link in HTML and one in Markdown, so a text run through either format would lose
    // characters and fail the comparisons below.
    const QString markup = s("<a href=\"https://evil.example/\">Click</a> [here](https://evil.example/x)");
    // Markup goes into each place an outline has for text: heading, prose, tagged point, and the
    // term's two names and definition. The rows are header, prose, point, terms heading and term,
    // numbered 0 to 4.
    showOutline({fixture::point(s("p0"), 0, LiveOutlineLevel::note, markup, s("<b>Heading</b>")),
                 fixture::point(s("p1"), 1'000, LiveOutlineLevel::high, markup)},
                {LiveOutlineTerm{s("<i>term</i>"), s("<a href='https://evil.example'>x</a>"), markup, {}}});
    ASSERT_TRUE(outlineSettles());
    const LiveOutlineRowModel &rows = following().outlineView().model();
    EXPECT_EQ(rows.row(0).text, s("1. <b>Heading</b>"));
    EXPECT_EQ(rows.row(1).text, markup);
    EXPECT_EQ(rows.row(2).text, markup);
    // Read through the display role, which is what a view would draw, and the characters must come
    // out unchanged there too.
    EXPECT_EQ(rows.index(4).data().toString(), s("<a href='https://evil.example'>x</a> (<i>term</i>)"));

    // Clicking all over every row opens nothing; the prose's sentence jumps to its point.
    QAbstractItemView *view = following().outlineView().rows();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QRect rect = view->visualRect(rows.index(row));
        // Three places in each row: near the top left, in the middle and near the bottom right.
        // The insets keep the outer two inside the row.
        for (const QPoint at : {rect.topLeft() + QPoint(10, 6), rect.center(), rect.bottomRight() - QPoint(6, 6)})
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    settle();
    // The message is built only when the check fails, so first() is not called on an empty list.
    EXPECT_TRUE(trap.opened.isEmpty()) << trap.opened.first().toString().toStdString();
    // Shows that the clicks did land on something; had they all missed, the check that nothing was
    // opened would prove little.
    EXPECT_FALSE(jumps.empty());
    for (const LiveOutlinePoint &point : jumps)
        EXPECT_TRUE(point.id == s("p0") || point.id == s("p1"));
}

TEST_F(LiveInspectorTest, TheOutlineFollowsItsNewestPointUntilTheReaderScrollsUp)
{
    // Set before the outline is shown, so it holds for every scroll in this test.
    desktop.setReduceMotion(true);
    record(true);
    std::vector<LiveOutlinePoint> points = lecturePoints(60);
    showOutline(points);
    ASSERT_TRUE(outlineSettles());
    // Leaves enough room above the end for the upward scroll below to move clearly away from it.
    ASSERT_GT(bar().maximum(), 200) << "the outline is taller than the column";
    ASSERT_TRUE(waitUntil([&] { return bar().value() == bar().maximum(); })) << "shown at its newest point";
    EXPECT_TRUE(following().following().isFollowingNewest());

    // While following, a new point is scrolled into view.
    points.push_back(fixture::point(s("new-1"), 61 * 15'000, LiveOutlineLevel::high));
    showOutline(points);
    ASSERT_TRUE(outlineSettles());
    // The maximum grows with the added row, so a bar that had stayed where it was would now fall
    // short of it.
    EXPECT_TRUE(waitUntil([&] { return bar().value() == bar().maximum(); }));

    // The reader scrolls up: following stops; a point arriving then raises "New points".
    QTest::qWait(0);
    // An ordinary mouse wheel: no pixel distance, no scroll phase, and an angle of 600, which is
    // five notches of 120. A positive angle scrolls up.
    QWheelEvent wheel(QPointF(20, 20), following().scrollArea().viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, 600), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives its wheel events, and delivered before
    // the call returns.
    QCoreApplication::sendEvent(following().scrollArea().viewport(), &wheel);
    settle();
    // Checked before the follow state: without a real move away from the end, the next line would
    // say nothing about the reader.
    ASSERT_LT(bar().value(), bar().maximum() - 100);
    EXPECT_FALSE(following().following().isFollowingNewest());
    // The new point is added below the reader, so keeping the place means that the offset stays
    // exactly the same although the content grew.
    const int readerAt = bar().value();
    points.push_back(fixture::point(s("new-2"), 62 * 15'000, LiveOutlineLevel::note));
    showOutline(points);
    ASSERT_TRUE(outlineSettles());
    EXPECT_EQ(bar().value(), readerAt) << "the reader's place is kept";
    EXPECT_TRUE(following().newPointsButton().isPresent());
    EXPECT_EQ(following().newPointsButton().text(), s("New points"));
    EXPECT_EQ(following().newPointsButton().accessibleName(), s("Show new outline points"));
    const QRect placed = following().newPointsButton().geometry();
    // Whole-number division, so an odd remainder rounds the same way on every run and the
    // comparison can be exact.
    EXPECT_EQ(placed.left(), (following().width() - placed.width()) / 2) << "centred under the outline";
    // QRect::bottom() is the last row inside, hence the + 1 for the edge. The button's geometry
    // includes room for its shadow, which is taken off so that the margin is measured from the
    // visible shape.
    EXPECT_EQ(placed.bottom() + 1 - CaptionStageJumpButton::shadowMargin,
              following().height() - LiveOutlineFollowingView::newPointsBottomMargin);

    // "New points" scrolls down and follows again.
    following().newPointsButton().click();
    ASSERT_TRUE(outlineSettles());
    EXPECT_TRUE(following().following().isFollowingNewest());
    EXPECT_FALSE(following().newPointsButton().isPresent());
    EXPECT_EQ(bar().value(), bar().maximum());
}

TEST_F(LiveInspectorTest, TheScrollToANewPointMovesWhatIsDrawnAndPaintsOnlyWhatComesIntoView)
{
    std::vector<LiveOutlinePoint> points = followedOutline(60);
    // The helper's failures do not end this test by themselves, so it stops here if the outline
    // was not at its newest point.
    ASSERT_FALSE(HasFailure());

    const int offsetBefore = bar().value();
    points.push_back(fixture::point(s("new-1"), 61 * 15'000, LiveOutlineLevel::high));
    showOutline(points);
    ASSERT_TRUE(following().isScrolling()) << "the new point is scrolled to";
    // The grown column is drawn once, as the change; then come the scroll's frames.
    QCoreApplication::processEvents();
    // Taken after the grown column was drawn. The counter below is created only now, so it sees
    // the frames of the scroll and not that first full drawing.
    const int offsetAtFirstFrame = bar().value();
    PaintCounter paints;
    ASSERT_TRUE(waitUntil([&] { return !following().isScrolling(); }));
    settle();
    // The whole distance, measured from before the point was added, so movement in the first frame
    // is included.
    const int scrolled = bar().value() - offsetBefore;
    // Without movement after the counter started there would be no frames to judge, and the test
    // would pass for nothing.
    ASSERT_GT(bar().value() - offsetAtFirstFrame, 0) << "frames of the scroll were drawn";

    // The top of the column only moved up: nothing there was drawn again, on any frame.
    const QWidget &viewport = *following().scrollArea().viewport();
    // The scroll brings as many rows of pixels into view at the bottom as it moved; those may be
    // painted, and 40 more are left as slack. With a viewport of 600 and a scroll of 80, the area
    // that must stay unpainted is 600 - 80 - 40 = 480 high.
    const QRect top(0, 0, viewport.width(), viewport.height() - scrolled - 40);
    ASSERT_GT(top.height(), 100);
    for (const QWidget *widget : paints.repaintedIn(*window)) {
        // Widgets outside the viewport are passed over. The scroll bar is one of them and does
        // have to be drawn again as its slider moves.
        if (widget != &viewport && !viewport.isAncestorOf(widget))
            continue;
        // A paint region is in its widget's own coordinates and is moved into the viewport's, so
        // that it can be compared with the area above.
        const QRegion painted = paints.regionOf(widget).translated(widget->mapTo(&viewport, QPoint(0, 0)));
        EXPECT_FALSE(painted.intersects(top))
            << widget->metaObject()->className() << " '" << widget->objectName().toStdString()
            << "' was drawn again where the column only moved; painted " << painted.boundingRect().height()
            << " of " << viewport.height() << " rows of pixels";
    }
}

namespace {

// The area of each paint event `widget` receives while it lives.
class PaintAreas final : public QObject
{
public:
    // The filter needs no removal: Qt drops it when this object is destroyed, so the object can
    // live for a single step of a loop.
    explicit PaintAreas(QWidget &widget) { widget.installEventFilter(this); }
    Q_DISABLE_COPY_MOVE(PaintAreas)
    ~PaintAreas() override = default;

    QList<QRegion> areas;

protected:
    // Takes note of the event and lets it through. Returning true instead would keep the widget
    // from painting at all.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The region is the part to be drawn in this event, not the whole widget, and may consist
        // of several rectangles. The type is checked first, which is what makes the cast valid.
        if (event->type() == QEvent::Paint)
            areas.append(static_cast<QPaintEvent *>(event)->region());
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST_F(LiveInspectorTest, AScrollToANewPointRedrawsTheScrollBarOnlyWhereItsSliderMovesAndLeavesItAsDrawnAfresh)
{
    // A long outline's short slider, and a short outline's slider of most of the bar.
    for (const int count : {60, 25}) {
        SCOPED_TRACE(count);
        // Each round starts again with an outline of its own length, scrolled to its end before
        // the new point is added.
        std::vector<LiveOutlinePoint> points = followedOutline(count);
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(bar().isVisible());

        // Takes the pixels from the screen. Rendering the widget instead would draw the bar whole
        // and hide anything a partial frame left behind. The area is given relative to the window,
        // so the bar's place is mapped to it first.
        const auto onScreen = [&] {
            QWidget &top = *bar().window();
            const QRect area(bar().mapTo(&top, QPoint(0, 0)), bar().size());
            return top.screen()->grabWindow(top.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
        };
        points.push_back(fixture::point(s("new-1"), 61 * 15'000, LiveOutlineLevel::high));
        showOutline(points);
        ASSERT_TRUE(following().isScrolling()) << "the new point is scrolled to";
        // The new point changes the bar's range and with it the slider's length. That drawing is
        // got out of the way before single frames are looked at.
        QCoreApplication::processEvents();

        // Each frame between the ends moves the slider a little: only the ends it moved between
        // are drawn, and what the frames leave on screen is the bar as drawn whole.
        int partialFrames = 0;
        while (following().isScrolling()) {
            // A new collector in each round, so the areas belong to one step of the scroll and are
            // not added up over the whole of it.
            PaintAreas paints(bar());
            const int before = bar().value();
            // Ends the wait when the bar has moved or the scroll is over. If neither happens in
            // time the loop is left, so a scroll that hangs cannot keep the test running.
            if (!waitUntil([&] { return bar().value() != before || !following().isScrolling(); }))
                break;
            settle();
            // A step that painted nothing has nothing to judge, and the last one, at the maximum,
            // is not a frame between the ends.
            if (paints.areas.isEmpty() || bar().value() == bar().maximum())
                continue;
            for (const QRegion &area : std::as_const(paints.areas)) {
                int rows = 0;
                // Adds up the heights of the region's rectangles: a strip of 10 rows at one end of
                // the slider and one of 12 at the other make 22. Rectangles side by side are
                // counted twice, which can only make the limit stricter.
                for (const QRect &part : area)
                    rows += part.height();
                EXPECT_LT(rows, 48) << "a frame of the scroll drew " << rows << " rows of the bar";
            }
            ++partialFrames;
            // Grabbed before the repaint, which draws the whole bar at once. The two images must
            // be the same to the pixel, so a strip of the old slider left on screen shows up.
            const QImage framed = onScreen();
            bar().repaint();
            EXPECT_EQ(framed, onScreen()) << "a frame left the slider unlike itself at " << bar().value();
        }
        // The checks on the frames are all inside the loop. If every step had been skipped they
        // would pass without having looked at anything.
        EXPECT_GT(partialFrames, 0) << "no frame of the scroll moved the slider short of the end";
        EXPECT_EQ(bar().value(), bar().maximum());
    }
}

TEST_F(LiveInspectorTest, WithTermsTheNewestParagraphSitsAtTheBottomAndTheTermsStayBelow)
{
    desktop.setReduceMotion(true);
    record(true);
    showOutline(lecturePoints(60), lectureTerms());
    ASSERT_TRUE(outlineSettles());
    const LiveOutlineView &view = following().outlineView();
    // pointsBottom() is in the outline view's coordinates, while the bar's value is an offset into
    // the scrolled widget. The view may sit lower in that widget, so the bottom is mapped before
    // the two are compared.
    const int pointsBottom = view.mapTo(following().scrollArea().widget(), QPoint(0, view.pointsBottom())).y();
    const int viewport = following().scrollArea().viewport()->height();
    // With the points ending at 3000 in a viewport 600 high, the bar stands at 2400 and the last
    // point touches the lower edge.
    EXPECT_TRUE(waitUntil([&] { return bar().value() == pointsBottom - viewport; }));
    // There is still content below: the terms. Following therefore does not mean that the bar is
    // at its maximum, as it is in the tests without terms.
    EXPECT_LT(bar().value(), bar().maximum());
    EXPECT_TRUE(following().following().isFollowingNewest());
}

// The scroll bar takes a column of its own beside the outline: while it shows, nothing the
// outline draws comes within the kit's gap of it; while it is hidden, the rows run to the
// inspector's padded edge. The outline grows past the column and shrinks back, so the gap
// comes and goes with the bar.
TEST_F(LiveInspectorTest, TheOutlineKeepsAGapBesideItsScrollBarAndNoneWithoutIt)
{
    desktop.setReduceMotion(true);
    record(true);
    const LiveInspectorView &live = inspector().live();
    const QWidget &rows = *following().outlineView().rows()->viewport();
    // Mapping x = width gives the edge just past the last pixel, in the live view's coordinates,
    // so it can be compared with the view's width minus its padding.
    const auto rowsRight = [&] { return rows.mapTo(&live, QPoint(rows.width(), 0)).x(); };
    // An ASSERT inside this lambda leaves the lambda only. The text passed in tells the two uses
    // apart in a failure.
    const auto reachesThePaddedEdge = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(outlineSettles());
        const int paddedEdge = live.width() - LiveInspectorView::padding;
        // Both have to hold in the same poll: the bar gone and the rows widened into the space it
        // had.
        ASSERT_TRUE(waitUntil([&] { return !bar().isVisible() && rowsRight() == paddedEdge; }))
            << "the rows end at " << rowsRight() << ", the padded edge is at " << paddedEdge;
    };

    showOutline(lecturePoints(4));
    reachesThePaddedEdge("a few points, no bar");

    showOutline(lecturePoints(60));
    ASSERT_TRUE(outlineSettles());
    ASSERT_TRUE(waitUntil([&] { return bar().isVisible(); })) << "the outline is taller than the column";
    // The bar showing makes the rows narrower, and that new layout has to be done before the
    // picture is taken.
    settle();
    const int gap = ScrollBarClearance::gap(following());
    // With a gap of 0 the loop below would not run once and would approve any layout.
    ASSERT_GE(gap, 4);
    const int barLeft = bar().mapTo(&following(), QPoint(0, 0)).x();
    // Limits the scan to the height of the scrolled part, so that nothing drawn above or below it
    // counts as ink.
    const QRect viewport(following().scrollArea().viewport()->mapTo(&following(), QPoint(0, 0)),
                         following().scrollArea().viewport()->size());
    // The image has the size of the widget, so a pixel's coordinates are those of the widget and
    // barLeft can be used as they come.
    QImage image(following().size(), QImage::Format_ARGB32_Premultiplied);
    following().render(&image);
    const QRgb paper = ViewEnvironment::of(&following()).color(WorkbenchStyle::paperShade()).rgb();
    // Tells whether the column of pixels at x holds anything other than the plain background.
    const auto inked = [&](int x) {
        for (int y = viewport.top(); y <= viewport.bottom(); ++y) {
            if (image.pixel(x, y) != paper)
                return true;
        }
        return false;
    };
    // With the bar at 300 and a gap of 6, the columns 294 to 299 must be plain.
    for (int x = barLeft - gap; x < barLeft; ++x)
        EXPECT_FALSE(inked(x)) << "the outline inks " << barLeft - x << " px left of the bar";
    // The next column to the left, 293 in that example, must have ink. Together with the loop this
    // fixes the gap from both sides: neither narrower nor wider.
    EXPECT_TRUE(inked(barLeft - gap - 1)) << "the highlighted rows run to the gap";

    // Back to a few points: the bar goes, and the gap with it.
    showOutline(lecturePoints(4));
    reachesThePaddedEdge("the outline shrank back");
}

// The window opens without a live summary: the card lays out its placeholder alone, and
// the summary's title, text and time are measured once there is a summary to show.
TEST(LiveSummaryCardView, ACardWithoutASummaryLeavesTheSummaryUnmeasuredUntilItHasOne)
{
    QWidget host;
    auto *card = new LiveSummaryCard(&host);
    // The size a child widget has before anyone lays it out, taken from a temporary one. An item
    // that still has it has not been given a size by the card.
    const QSize unsized = QWidget(&host).size();
    // The items are searched for on each call. The label is found by its object name, so renaming
    // it breaks this test.
    const auto summaryItems = [card] {
        return QList<QWidget *>{card->findChild<SparklesTitle *>(), card->findChild<QLabel *>(s("liveSummaryText"))};
    };
    for (QWidget *item : summaryItems()) {
        // A search without a result gives null, and the next line would read through it.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->size(), unsized) << item->metaObject()->className();
    }
    EXPECT_FALSE(card->showsSummary());

    host.resize(300, 400);
    // The host has no layout, so the card is given its size by hand. The size and the summary are
    // both in place before the host is shown.
    card->setGeometry(host.rect());
    card->setState(LiveTranslationSummary{LanguageCode::english, s("Proteins fold where their energy is lowest."),
                                          false, QDateTime::currentDateTimeUtc()},
                   true, false);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(card->showsSummary());
    for (QWidget *item : summaryItems()) {
        EXPECT_TRUE(item->isVisible()) << item->metaObject()->className();
        // Both items now take the card's full width, which they can have only from a layout made
        // after the summary was set.
        EXPECT_EQ(item->width(), card->width()) << item->metaObject()->className();
    }
}

// The summary scrolls in a column of the same kind: a summary taller than the column stands
// the gap clear of the bar.
TEST_F(LiveInspectorTest, ALongSummaryKeepsAGapBesideItsScrollBar)
{
    record(true);
    QStringList sentences;
    // Enough text to be taller than the column; the assertion on the bar below checks that it
    // really is.
    for (int i = 0; i < 80; ++i)
        sentences.append(s("Sentence %1 of the summary says what the lecture went on to explain.").arg(i));
    ModelTestAccess::state(model().insights()).liveSummary.set(LiveTranslationSummary{
        LanguageCode::english, sentences.join(u' '), false, QDateTime::currentDateTimeUtc()});
    settle();
    const LiveSummaryCard &card = inspector().live().summaryCard();
    // While a summary is shown the current view is the scroll area itself. The cast gives null if
    // another part is shown, and the next line stops the test then.
    auto *scroll = qobject_cast<QScrollArea *>(inspector().live().currentView());
    ASSERT_NE(scroll, nullptr);
    const QScrollBar &summaryBar = *scroll->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return summaryBar.isVisible(); })) << "the summary is taller than the column";
    // Both edges are mapped into the scroll area, so they can be subtracted although the card lies
    // inside the scrolled content.
    const int barLeft = summaryBar.mapTo(scroll, QPoint(0, 0)).x();
    const int cardRight = card.mapTo(scroll, QPoint(card.width(), 0)).x();
    // The card may stand further away than the gap, but not closer.
    EXPECT_LE(cardRight, barLeft - ScrollBarClearance::gap(*scroll));
}

TEST_F(LiveInspectorTest, AWindowJumpToAPointScrollsTheLiveCaptionsToItsSegmentElseItsStart)
{
    record(true);
    std::vector<TranscriptSegment> transcript;
    // Three finished captions that start at 0, 15'000 and 30'000 ms and last one second each.
    for (int i = 0; i < 3; ++i) {
        TranscriptSegment source;
        source.id = s("seg-%1").arg(i);
        source.text = s("Said.");
        source.startMs = i * 15'000;
        source.endMs = source.startMs + 1'000;
        source.isFinal = true;
        transcript.push_back(source);
    }
    ModelTestAccess::captions(model().live()).transcriptSegments.set(CaptionTranscript(transcript));
    settle();
    // The first point starts at 0, where "seg-0" is, yet expects "seg-2": a segment that is shown
    // goes before the start time. The second names a segment that is not shown, so its start of
    // 16'000 decides. "seg-1" began at 15'000 and "seg-2" begins at 30'000, so "seg-1" is the row.
    const struct
    {
        const char *name;
        LiveOutlinePoint point;
        const char *row;
    } cases[] = {
        {"a segment shown", fixture::point(s("p"), 0, LiveOutlineLevel::note, s("t"), std::nullopt, {s("seg-2")}),
         "seg-2"},
        {"no segment shown: the row at its start", fixture::point(s("p"), 16'000, LiveOutlineLevel::note, s("t"),
                                                                   std::nullopt, {s("elsewhere")}),
         "seg-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window->flow().jumpToLiveOutlinePoint(c.point);
        ASSERT_TRUE(window->flow().macCaptionScrollRequest());
        // The two cases expect different rows, so a request left over from the first could not
        // pass for the second.
        EXPECT_EQ(window->flow().macCaptionScrollRequest()->pairID, s(c.row));
    }
}

TEST_F(LiveInspectorTest, Screenshots)
{
    desktop.setReduceMotion(true);
    // A fixed window size gives the pictures the same dimensions from run to run.
    window->resize(1180, 760);
    record(true);
    // Takes the same state once in each appearance and runs the check after each picture, so a
    // state lost by changing the appearance is noticed. The pictures are only checked for being
    // there; the given checks cover what they show.
    const auto shootBoth = [&](const char *name, const std::function<void()> &check) {
        for (const Appearance appearance : appearances) {
            SCOPED_TRACE(nameOf(appearance));
            const QImage image = shoot(s(name), appearance);
            EXPECT_FALSE(image.isNull());
            check();
        }
    };
    // The states build on each other without going back: recording with nothing yet, then a
    // summary, then a short outline, then a long one. Their order cannot be changed without
    // setting the state anew.
    shootBoth("live-inspector-empty", [&] {
        EXPECT_TRUE(inspector().live().emptyCard().isVisible());
        EXPECT_EQ(inspector().live().emptyCard().placeholder().title(), s("Listening for context…"));
    });

    ModelTestAccess::state(model().insights()).liveSummary.set(LiveTranslationSummary{
        LanguageCode::english,
        s("The lecture introduces entropy as a measure of disorder and shows why it rises in an isolated system."),
        false, QDateTime::currentDateTimeUtc().addSecs(-12)});
    settle();
    shootBoth("live-inspector-summary", [&] { EXPECT_TRUE(inspector().live().summaryCard().isVisible()); });

    std::vector<LiveOutlinePoint> few = lecturePoints(5);
    // Raises one point to medium, so this picture has a level that the test sets itself.
    few[1].level = LiveOutlineLevel::medium;
    showOutline(few, lectureTerms());
    ASSERT_TRUE(outlineSettles());
    shootBoth("live-inspector-growing", [&] {
        EXPECT_TRUE(following().isVisible());
        EXPECT_EQ(following().outlineView().title().text(), s("AI outline · Lecture"));
    });

    // This outline has no terms, so its newest point is at the end of the content and the bar is
    // expected at its maximum.
    showOutline(lecturePoints(80));
    ASSERT_TRUE(outlineSettles());
    shootBoth("live-inspector-following", [&] {
        EXPECT_EQ(bar().value(), bar().maximum());
        EXPECT_FALSE(following().newPointsButton().isPresent());
    });
}

} // namespace

#include "LiveInspectorViewTests.moc"
