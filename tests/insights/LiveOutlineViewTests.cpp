// The outline's rows on screen: the point playback is in drawn semibold with the accent bar
// (its sentence alone inside the prose), what a screen reader finds of the rows and the jumps
// it can make, copying a row's text from the keyboard, and screenshots of a recording's outline.

#include "insights/LiveOutlineFixtures.h"
#include "insights/LiveOutlineRowModel.h"
#include "insights/RecordingOutlineView.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackController.h"
#include "style/WorkbenchStyle.h"
#include "support/AccessibilityEventLog.h"
#include "support/EventLoopWaits.h"
#include "support/PaintCounter.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace fixture = OutlineFixture;

// A recording's outline of one paragraph: its header, a prose of two sentences (the first
// long enough to fill its first line alone) and one important point; then one term.
struct OutlineScene
{
    // The members below have their initialisers run before this body, so playback is ready to be
    // handed to the view. The three points land in two rows: the notes a and c share the prose,
    // while b, being high, gets a row to itself. With the header first and the terms after, the
    // rows are 0 header, 1 prose, 2 point b, 3 the Terms heading and 4 the term. The tests address
    // rows by these numbers.
    OutlineScene()
    {
        view = new RecordingOutlineView(playback);
        view->setOutline(
            fixture::outline(
                {fixture::point(s("a"), 1'000, LiveOutlineLevel::note,
                                s("The lecturer opens with the definition of entropy as the number of ways a "
                                  "system can be arranged without changing what we measure of it."),
                                s("Entropy")),
                 fixture::point(s("b"), 2'000, LiveOutlineLevel::high, s("Exam next week")),
                 fixture::point(s("c"), 4'000, LiveOutlineLevel::note, s("It only rises in an isolated system."))},
                {LiveOutlineTerm{s("entropy"), s("Entropie"), s("A measure of disorder."), {}}}),
            s("r1"));
        stage.setContent(view, Qt::AlignTop);
        // With motion reduced a playing mark is at its full value as soon as playback moves, so a
        // screenshot taken right after playAt shows the final state. A test that wants the fade
        // has to turn motion back on after building the scene.
        stage.desktop().setReduceMotion(true);
        stage.window().show();
        // Row rectangles are read without a turn of the event loop in between, so the layout is
        // asked for here and again after each seek.
        outline().layoutNow();
    }

    [[nodiscard]] LiveOutlineView &outline() const { return view->outlineView(); }
    [[nodiscard]] QAbstractItemView &rows() const { return *outline().rows(); }
    // A row's rectangle in the window.
    [[nodiscard]] QRect rowRect(int row)
    {
        // visualRect answers in the viewport's coordinates, while screenshots are read in the
        // window's. Only the corner needs mapping, as the move from one to the other leaves the
        // size alone.
        const QRect rect = rows().visualRect(outline().model().index(row));
        return QRect(rows().viewport()->mapTo(&stage.window(), rect.topLeft()), rect.size());
    }

    void playAt(qint64 ms)
    {
        // Loading happens on the first call alone; later calls find r1 in place and just seek. The
        // id is the one the outline was set with in the constructor.
        if (playback.recordingID() != s("r1"))
            playback.load(s("r1"), QUrl::fromLocalFile(s("/recordings/r1.m4a")));
        // The current point is the last one begun: 1'500 falls in a, 2'500 lies between b at 2'000
        // and c at 4'000 and gives b, and 4'500 gives c.
        playback.seek(ms);
        outline().layoutNow();
    }

    void withJump()
    {
        // The callback holds a pointer to this scene, so the scene must outlive any jump. Ids are
        // kept in the order the jumps came, which lets a test check both target and order.
        view->setOnJump([this](const LiveOutlinePoint &point) { jumps.push_back(point.id); });
    }

    ScreenshotStage stage{QSize(340, 360)};
    // Declared ahead of playback because playback's factory assigns it: members are destroyed in
    // reverse order, so it is still there for as long as playback could call the factory.
    std::shared_ptr<FakeAudioPlayer> player;
    PlaybackController playback{[this](const QUrl &) {
        player = std::make_shared<FakeAudioPlayer>(600);
        return player;
    }};
    RecordingOutlineView *view = nullptr;
    std::vector<QString> jumps;
};

// Dark pixels (ink on the light appearance) in a rectangle of the window.
int inkIn(const QImage &image, QRect area)
{
    // Callers give window points, the picture has device pixels. At a scale of 2, an area at (8,
    // 10) of 100 by 20 would be read at (16, 20) as 200 by 40. The scaled area must lie inside the
    // picture.
    const QRect pixels(area.topLeft() * int(ScreenshotStage::scale), area.size() * int(ScreenshotStage::scale));
    int ink = 0;
    // QRect's bottom and right are the last pixel inside, not one past it, hence the <= in both
    // loops. An empty area has its bottom above its top and counts 0.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        // Pale pixels at the smoothed edges of letters fall on the light side of 110 and are not
        // counted. A total therefore means something only next to another total of the same area.
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    }
    return ink;
}

bool isAccent(const QColor &color)
{
    // Each channel is compared apart and the limit is strict: a red 23 away from the accent's
    // passes, one 24 away does not. Alpha is not looked at.
    const QColor accent = ViewEnvironment::color(WorkbenchStyle::accent());
    return std::abs(color.red() - accent.red()) < 24 && std::abs(color.green() - accent.green()) < 24
           && std::abs(color.blue() - accent.blue()) < 24;
}

TEST(LiveOutlineView, ThePointPlayingIsSemiboldWithTheAccentBarItsSentenceAloneInsideTheProse)
{
    OutlineScene scene;
    // Everything below addresses rows by number, so a different split of the points has to stop
    // the test here instead of measuring the wrong rows.
    ASSERT_EQ(scene.outline().model().row(1).kind, LiveOutlineRow::Kind::prose);
    ASSERT_EQ(scene.outline().model().row(2).kind, LiveOutlineRow::Kind::point);
    // Taken before playback starts, this is the plain picture that each later one is measured
    // against.
    const QImage none = scene.stage.shoot(s("recording-outline-unmarked"), Appearance::light);

    // The prose's second sentence plays: it turns semibold, the first line (the first
    // sentence's) stays as it was, and the accent bar lies over the prose's leading edge.
    scene.playAt(4'500);
    ASSERT_EQ(scene.view->currentPointID(), s("c"));
    const QImage sentence = scene.stage.shoot(s("recording-outline-sentence"), Appearance::light);
    // Moving the left edge 8 in keeps the strip with the bar out of the count, so a change of its
    // colour cannot pass for bolder text.
    const QRect prose = scene.rowRect(1).adjusted(8, 0, 0, 0);
    // One font height less 2 stays clear of the tall letters of the second line. This works only
    // while the first sentence fills the first line alone; a wider window or shorter sentence
    // would let the playing sentence into the area.
    const QRect firstLine(prose.topLeft(), QSize(prose.width(), QFontMetrics(scene.rows().font()).height() - 2));
    EXPECT_GT(inkIn(sentence, prose), inkIn(none, prose) + 20) << "the sentence is semibold";
    // Equality is exact on purpose: the same pixels' worth of ink means the line kept its weight,
    // whereas the playing sentence has to gain more than 20.
    EXPECT_EQ(inkIn(sentence, firstLine), inkIn(none, firstLine)) << "the other sentence is not";
    // One point in from the edge and halfway down the whole row, so the bar is looked for at the
    // height of the paragraph, not of the playing sentence.
    const QPointF proseBar(scene.rowRect(1).left() + 1, scene.rowRect(1).center().y());
    EXPECT_TRUE(isAccent(ScreenshotStage::colorAt(sentence, proseBar)));
    EXPECT_FALSE(isAccent(ScreenshotStage::colorAt(none, proseBar)));

    // The tagged point plays: its text turns semibold and its red marker gives way to the
    // accent bar; the prose is plain again.
    scene.playAt(2'500);
    ASSERT_EQ(scene.view->currentPointID(), s("b"));
    const QImage point = scene.stage.shoot(s("recording-outline-point"), Appearance::light);
    const QRect pointRow = scene.rowRect(2);
    // Ink is counted in the lower half of the row only, right of the bar: in a row 40 high the
    // area begins 20 down.
    const QRect pointText = pointRow.adjusted(8, pointRow.height() / 2, 0, 0);
    EXPECT_GT(inkIn(point, pointText), inkIn(none, pointText) + 10);
    // Back to the very count of the unmarked picture, so no trace of the semibold sentence is left
    // once playback moves out of the prose.
    EXPECT_EQ(inkIn(point, prose), inkIn(none, prose));
    const QPointF pointBar(pointRow.left() + 1, pointRow.center().y());
    EXPECT_TRUE(isAccent(ScreenshotStage::colorAt(point, pointBar)));
    EXPECT_FALSE(isAccent(ScreenshotStage::colorAt(none, pointBar))) << "red while not playing";
}

TEST(LiveOutlineView, AScreenReaderReadsEachRowAsOneElementAndJumpsByItsActions)
{
    OutlineScene scene;
    scene.withJump();
    scene.playAt(2'500);
    // Qt's accessibility cache owns this interface and those of the rows, so the test must not
    // delete them.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&scene.rows());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), s("Outline points"));
    // Headings and prose count as children too. One child per model row is what lets a row number
    // serve as child index and as index into the table below.
    ASSERT_EQ(list->childCount(), scene.outline().model().rowCount());

    // Names join a row's parts with commas, and the prose runs its two sentences together but
    // keeps an action for each, in order. Only row 2 is selected, as 2'500 plays point b.
    const struct
    {
        const char *name;
        QAccessible::Role role;
        bool selected;
        QStringList actions;
    } expected[] = {
        {"1. Entropy, 00:01", QAccessible::Heading, false, {QAccessibleActionInterface::pressAction()}},
        {"The lecturer opens with the definition of entropy as the number of ways a system can be arranged "
         "without changing what we measure of it. It only rises in an isolated system.",
         QAccessible::StaticText, false, {s("Jump to 00:01"), s("Jump to 00:04")}},
        {"Important, 00:02, Exam next week", QAccessible::ListItem, true, {s("Jump to 00:02")}},
        {"Terms", QAccessible::Heading, false, {}},
        {"Entropie (entropy), A measure of disorder.", QAccessible::ListItem, false, {}},
    };
    for (int row = 0; row < list->childCount(); ++row) {
        SCOPED_TRACE(row);
        QAccessibleInterface *item = list->child(row);
        ASSERT_NE(item, nullptr);
        // Going from index to child and back must give the same row, and the hit test below must
        // give the same pointer, so a reader that arrives by either way meets one element.
        EXPECT_EQ(list->indexOfChild(item), row);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(item->text(QAccessible::Name), s(expected[row].name));
        EXPECT_EQ(item->role(), expected[row].role);
        EXPECT_EQ(item->state().selected, expected[row].selected);
        EXPECT_EQ(item->childCount(), 0) << "one element, its parts not offered";
        ASSERT_NE(item->actionInterface(), nullptr);
        EXPECT_EQ(item->actionInterface()->actionNames(), expected[row].actions);
        // Both rect and childAt work in screen coordinates, so the centre can be passed on without
        // mapping.
        EXPECT_EQ(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
    }
    // The header's action has Qt's general press name, which does not tell where it leads; the
    // help text carries the time.
    EXPECT_EQ(list->child(0)->text(QAccessible::Help), s("Jump to 00:01"));

    // Each action jumps to its own point.
    list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Row 1 holds two points, so the action's name decides: 00:04 has to reach c and not a, the
    // sentence the row starts with.
    list->child(1)->actionInterface()->doAction(s("Jump to 00:04"));
    list->child(2)->actionInterface()->doAction(s("Jump to 00:02"));
    // The header led to a, the first point of its paragraph.
    EXPECT_EQ(scene.jumps, (std::vector{s("a"), s("c"), s("b")}));

    // The point that starts playing becomes the selected item, and a reader hears so.
    AccessibilityEventLog log;
    // Moving from b to c takes the mark from row 2 to row 1. The log has to exist before this call
    // to catch the changes it causes.
    scene.playAt(4'500);
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(2)->state().selected);
    std::vector<int> changed;
    for (const AccessibilityEventLog::Entry &entry : log.of(QAccessible::StateChanged, &scene.rows()))
        changed.push_back(entry.child);
    // Which of the two rows announces first does not matter. After sorting, the comparison still
    // fails on a third row or on a row that announces twice.
    std::ranges::sort(changed);
    EXPECT_EQ(changed, (std::vector{1, 2}));

    // Without a jump nothing offers an action, and the header is a disabled button.
    scene.view->setOnJump({});
    for (int row = 0; row < list->childCount(); ++row)
        EXPECT_TRUE(list->child(row)->actionInterface()->actionNames().isEmpty()) << row;
    EXPECT_TRUE(list->child(0)->state().disabled);
    // A reader may ask for an action it learned of earlier; the count stays at the three jumps
    // made above.
    list->child(2)->actionInterface()->doAction(s("Jump to 00:02"));
    EXPECT_EQ(scene.jumps.size(), 3u);
}

TEST(LiveOutlineView, CtrlCCopiesTheKeyboardsRowWhereItsTextIsSelectable)
{
    OutlineScene scene;
    scene.withJump();
    scene.stage.window().activateWindow();
    scene.rows().setFocus(Qt::TabFocusReason);
    const auto copyRow = [&](int row) {
        // The marker replaces what the previous row copied, so getting it back shows that this row
        // copied nothing.
        QGuiApplication::clipboard()->setText(s("before"));
        scene.rows().setCurrentIndex(scene.outline().model().index(row));
        QTest::keyClick(&scene.rows(), Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    };
    // Just the point's text: the importance and the time that its accessible name carries are left
    // out.
    EXPECT_EQ(copyRow(2), s("Exam next week"));
    // Label and definition come on two lines here, where the accessible name has a comma.
    EXPECT_EQ(copyRow(4), s("Entropie (entropy)\nA measure of disorder."));
    EXPECT_EQ(copyRow(0), s("before")) << "a header is a button";
    EXPECT_EQ(copyRow(1), s("before")) << "the prose's sentences are links";
    EXPECT_TRUE(scene.jumps.empty()) << "copying jumps nowhere";

    scene.view->setOnJump({});
    // With no jump set the sentences stop being links, and the same row that copied nothing before
    // now gives both, joined by a space.
    EXPECT_EQ(copyRow(1), s("The lecturer opens with the definition of entropy as the number of ways a system can "
                            "be arranged without changing what we measure of it. It only rises in an isolated system."));
}

TEST(LiveOutlineView, ArrivingRowsComeInUnlessMotionIsReducedOrTheyAreTheFirstShown)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        ScreenshotStage stage{QSize(340, 360)};
        stage.desktop().setReduceMotion(reduced);
        auto *view = new LiveOutlineView;
        stage.setContent(view, Qt::AlignTop);
        stage.window().show();
        std::vector<LiveOutlinePoint> points = fixture::lecturePoints(3);
        view->setOutline(fixture::outline(points));
        // Rows of the first outline stand at 1.0, fully shown, whichever motion setting is on.
        for (int row = 0; row < view->model().rowCount(); ++row)
            EXPECT_EQ(view->rowAppearance(row), 1.0) << "first shown, row " << row;

        // A new paragraph: its rows come in from nothing, the rows above stay put.
        points.push_back(fixture::point(s("p3"), 45'000, LiveOutlineLevel::high, s("Exam next week"), s("Exams")));
        // The new point is the latest and goes last, so rows from this number on are the arriving
        // ones and those below it were there already.
        const int before = view->model().rowCount();
        view->setOutline(fixture::outline(points));
        ASSERT_GT(view->model().rowCount(), before);
        for (int row = 0; row < before; ++row)
            EXPECT_EQ(view->rowAppearance(row), 1.0) << row;
        // No frame has run since setOutline, so arriving rows are at exactly 0.0, or at 1.0 when
        // motion is reduced.
        for (int row = before; row < view->model().rowCount(); ++row)
            EXPECT_EQ(view->rowAppearance(row), reduced ? 1.0 : 0.0) << row;
        if (!reduced) {
            // Their arrival lays out and paints the list once; then each frame of their way in
            // repaints them alone, with the slide below them.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QAbstractItemView &rows = *view->rows();
            QRegion arriving;
            // Each rectangle grows 9 at the bottom for the slide: a row 40 high may repaint 49.
            for (int row = before; row < view->model().rowCount(); ++row)
                arriving += rows.visualRect(view->model().index(row)).adjusted(0, 0, 0, 9);
            // Counting starts only after the list's full paint has been flushed; otherwise that
            // paint would be counted and the region check below would fail on the old rows.
            PaintCounter paints;
            ASSERT_TRUE(waitUntil([&] { return paints.of(rows.viewport()) > 0; }));
            EXPECT_LT(view->rowAppearance(before), 1.0) << "a frame on the way";
            // What was painted minus what may be painted has to leave nothing. Any part of an
            // older row outside the arriving area would remain.
            EXPECT_TRUE(paints.regionOf(rows.viewport()).subtracted(arriving).isEmpty())
                << "a frame repainted rows that stay put";
        }
        EXPECT_TRUE(waitUntil([&] { return view->rowAppearance(before) == 1.0; }));
    }
}

TEST(LiveOutlineView, ThePlayingMarkFadesAcrossUnlessMotionIsReduced)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        OutlineScene scene;
        // The scene's constructor reduces motion, so this has to come after it to bring the fade
        // back.
        scene.stage.desktop().setReduceMotion(reduced);
        scene.playAt(2'500);
        // The fade in from nothing must be over first, so that the change below starts from a full
        // mark on row 2 and none on row 1.
        ASSERT_TRUE(waitUntil([&] { return scene.outline().rowMark(2) == 1.0; }));
        EXPECT_EQ(scene.outline().rowMark(1), 0.0);

        // Into the prose's second sentence: the point's mark fades out as the prose's fades in.
        scene.playAt(4'500);
        if (reduced) {
            EXPECT_EQ(scene.outline().rowMark(1), 1.0);
            EXPECT_EQ(scene.outline().rowMark(2), 0.0);
        } else {
            // Checked right after the seek, before the fade can finish. The bounds hold whether or
            // not a first step has been taken.
            EXPECT_LT(scene.outline().rowMark(1), 1.0);
            EXPECT_GT(scene.outline().rowMark(2), 0.0);
        }
        EXPECT_TRUE(waitUntil([&] { return scene.outline().rowMark(1) == 1.0 && scene.outline().rowMark(2) == 0.0; }));

        // Within the prose, from sentence to sentence, the mark stays.
        scene.playAt(1'500);
        EXPECT_EQ(scene.view->currentPointID(), s("a"));
        // Points a and c are sentences of the same row, so its mark must not dip even with full
        // motion; there is no wait here for that reason.
        EXPECT_EQ(scene.outline().rowMark(1), 1.0);
    }
}

TEST(LiveOutlineView, Screenshots)
{
    OutlineScene scene;
    scene.withJump();
    scene.playAt(4'500);
    // One scene serves all the appearances, so the marked row has to take on each new appearance
    // without being built again.
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image = scene.stage.shoot(s("recording-outline"), appearance);
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(isAccent(ScreenshotStage::colorAt(
            image, QPointF(scene.rowRect(1).left() + 1, scene.rowRect(1).center().y()))));
    }
}

} // namespace
