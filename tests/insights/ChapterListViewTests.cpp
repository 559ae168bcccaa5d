// The chapter list on screen: the mark follows playback of its own recording, a step of
// playback repaints only the rows whose mark moved, entering a chapter is said once, what a
// screen reader finds, the jumps, and screenshots in light and dark.

#include "insights/ChapterListModel.h"
#include "insights/ChapterListView.h"
#include "kit/AccessibilityAnnouncement.h"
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
#include <QItemSelectionModel>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

RecordingChapter listChapter(const char *id, const char *title, qint64 startMs)
{
    return RecordingChapter{s(id), s(title), startMs, s(id) + s("-seg")};
}

// Chapters at 0:05, 1:05 and 2:05 of recording "r1".
std::vector<RecordingChapter> lectureChapters()
{
    // The first chapter starts at 5'000, leaving a stretch before it in which no row is marked.
    // The second title is long so that it wraps in the 300-wide stage, which the screenshot test
    // relies on.
    return {listChapter("c1", "Welcome and the plan for today", 5'000),
            listChapter("c2", "Entropy and the second law, with a title long enough to wrap", 65'000),
            listChapter("c3", "Heat engines", 125'000)};
}

// Lists a region's rectangles as (x,y width×height) for failure messages; an empty region gives an
// empty string.
std::string describeRegion(const QRegion &region)
{
    std::string text;
    for (const QRect &rect : region)
        text += QString(s("(%1,%2 %3×%4) ")).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
    return text;
}

// A chapter list on a screenshot stage, driven by a real playback controller on top of a fake
// player. Tests move playback with playAt() or seek(), then read the effect from the list: its
// selection, mark opacity, painted regions and the jumps it handed out.
struct ChapterListScene
{
    // With `playingMs`, recording "r1" is loaded and there before the list is made.
    explicit ChapterListScene(std::optional<qint64> playingMs = std::nullopt)
    {
        // Has to come before the list is created, so that the list meets a recording already
        // playing instead of seeing it start.
        if (playingMs)
            playAt("r1", *playingMs);
        list = new ChapterListView(playback);
        list->setChapters(lectureChapters(), s("r1"));
        list->setOnJump([this](const RecordingChapter &chapter) { jumps.push_back(chapter); });
        stage.setContent(list, Qt::AlignTop);
    }

    // Loads `recordingID` into the controller (unloading another) and moves to `ms`.
    void playAt(const char *recordingID, qint64 ms)
    {
        // Loads only when the recording differs, so repeated calls for one recording are plain
        // seeks and do not begin playback anew.
        if (playback.recordingID() != s(recordingID))
            playback.load(s(recordingID), QUrl::fromLocalFile(s("/recordings/%1.m4a").arg(s(recordingID))));
        playback.seek(ms);
    }

    // The mark is the view's selection, so this reads which rows are marked; it is empty when no
    // chapter is current.
    [[nodiscard]] std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (const QModelIndex &index : list->rows()->selectionModel()->selectedIndexes())
            rows.push_back(index.row());
        return rows;
    }

    // In viewport coordinates. Map it through the viewport before comparing it with the window or
    // a screenshot.
    [[nodiscard]] QRect rowRect(int row) const { return list->rows()->visualRect(list->model().index(row)); }

    // Shown, laid out and done painting: no paint for a while.
    [[nodiscard]] ::testing::AssertionResult shownAndQuiet()
    {
        stage.window().show();
        if (!QTest::qWaitForWindowExposed(&stage.window()))
            return ::testing::AssertionFailure() << "the window was never exposed";
        // Each round starts a new counter, lets events run for 150 ms and succeeds only if the
        // window painted nothing meanwhile. Without this, late paints from showing the window
        // would be counted against the step under test.
        return waitUntil([this] {
            PaintCounter quiet;
            spinFor(150ms); // bounded: a quiet spell is what is waited for
            return quiet.inWindow(stage.window()) == 0;
        });
    }

    ScreenshotStage stage{QSize(300, 200)};
    std::shared_ptr<FakeAudioPlayer> player;
    // The controller calls this factory when it needs a player. It writes to the player member,
    // which is declared earlier and so already exists whenever the factory runs.
    PlaybackController playback{[this](const QUrl &) {
        player = std::make_shared<FakeAudioPlayer>(600);
        return player;
    }};
    // Null until the constructor body has run, because the list is built on the finished playback
    // controller.
    ChapterListView *list = nullptr;
    // The chapters handed to the jump callback, oldest first.
    std::vector<RecordingChapter> jumps;
};

TEST(ChapterListView, TheMarkFollowsPlaybackOfItsOwnRecordingOnly)
{
    ChapterListScene scene;
    // With motion reduced the mark jumps to its end state, so the opacities can be compared
    // exactly right after each seek without waiting for a fade.
    scene.stage.desktop().setReduceMotion(true);
    scene.stage.window().show();

    const struct
    {
        const char *name;
        const char *recording;
        qint64 ms;
        // The expected selection, with at most one row. The steps run on one scene, so loading
        // "r2" must clear the mark left by "r1", and going back to "r1" must restore it.
        std::vector<int> marked;
    } steps[] = {
        {"before the first chapter", "r1", 1'000, {}},
        {"in the second chapter", "r1", 70'000, {1}},
        {"at the third's first moment", "r1", 125'000, {2}},
        {"another recording plays at the same moment", "r2", 125'000, {}},
        {"back to this recording's first chapter", "r1", 5'000, {0}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        scene.playAt(step.recording, step.ms);
        EXPECT_EQ(scene.selectedRows(), step.marked);
        for (int row = 0; row < 3; ++row) {
            const bool marked = !step.marked.empty() && step.marked.front() == row;
            // Checked beside the selection because the drawn mark is a separate value: a row could
            // be selected while its mark is still missing or half faded.
            EXPECT_EQ(scene.list->markOpacity(row), marked ? 1.0 : 0.0) << row;
        }
    }

    // Unloaded, nothing is playing and nothing is marked.
    scene.playback.stop();
    EXPECT_TRUE(scene.selectedRows().empty());
}

// Runs with and without motion, because an animated mark repaints several times and each of those
// frames must also stay within the two rows.
TEST(ChapterListView, AStepOfPlaybackRepaintsOnlyTheRowsWhoseMarkMoved)
{
    for (const bool reduceMotion : {true, false}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "with motion");
        ChapterListScene scene;
        scene.stage.desktop().setReduceMotion(reduceMotion);
        // Puts the mark on row 0 before the window settles, so the paint for that first mark is
        // over when counting begins.
        scene.playAt("r1", 6'000);
        ASSERT_TRUE(scene.shownAndQuiet());
        const QWidget *viewport = scene.list->rows()->viewport();

        {
            // Thirty ticks a second inside one chapter, and ticks that publish the same
            // position again, repaint nothing at all.
            PaintCounter counter;
            // 30 seeks from 6'033 to 6'990, since 6'033 + 29 × 33 = 6'990, all inside the first
            // chapter. The extra seek below therefore repeats the last position exactly.
            for (qint64 ms = 6'033; ms < 7'000; ms += 33)
                scene.playback.seek(ms);
            scene.playback.seek(6'990);
            spinFor(50ms); // bounded: proves that nothing repaints
            EXPECT_EQ(counter.inWindow(scene.stage.window()), 0) << counter.describeIn(scene.stage.window());
        }
        {
            // Into the next chapter: its row and the row it left, and nothing else.
            PaintCounter counter;
            // 65'010 is just past the second chapter's start at 65'000, so the mark leaves row 0
            // for row 1. The counter above is new, so paints from the ticks do not mix in.
            scene.playback.seek(65'010);
            // Three waits in this order: the animation must be finished, at least one paint must
            // have arrived, and paints still queued must be delivered. Otherwise the region could
            // be checked too early and pass without covering everything.
            ASSERT_TRUE(waitUntil([&] { return scene.list->isMarkSettled(); }));
            ASSERT_TRUE(waitUntil([&] { return counter.of(viewport) > 0; }));
            processPendingEvents();
            // The rows losing and gaining the mark, in viewport coordinates. Subtracting this from
            // what was painted leaves only the excess, which must be empty.
            const QRegion moved = QRegion(scene.rowRect(0)) | QRegion(scene.rowRect(1));
            EXPECT_TRUE((counter.regionOf(viewport) - moved).isEmpty())
                << "repainted beyond the two rows: " << describeRegion(counter.regionOf(viewport) - moved);
            // What lies under the rows draws them again there, and nowhere else.
            QWidget &window = scene.stage.window();
            // Widgets report paints in their own coordinates, so both sides are moved into window
            // coordinates before they are compared.
            const QRegion movedInWindow = moved.translated(viewport->mapTo(&window, QPoint(0, 0)));
            for (const QWidget *widget : counter.repaintedIn(window)) {
                const QRegion drawn = counter.regionOf(widget).translated(widget->mapTo(&window, QPoint(0, 0)));
                EXPECT_TRUE((drawn - movedInWindow).isEmpty())
                    << widget->metaObject()->className() << " drew " << describeRegion(drawn - movedInWindow);
            }
            // Confirms that the repaint was the mark really moving, not some other paint inside
            // the two rows.
            EXPECT_EQ(scene.list->markOpacity(1), 1.0);
            EXPECT_EQ(scene.list->markOpacity(0), 0.0);
        }
    }
}

TEST(ChapterListView, EnteringAChapterIsSaidOnceAndTheFirstShowingSaysNothing)
{
    // Created before the scene so that an announcement made while the list is built or shown would
    // be logged as well.
    AccessibilityEventLog log;
    ChapterListScene scene(70'000);
    scene.stage.window().show();
    // Shown already inside a chapter: nothing is said.
    EXPECT_EQ(accessibilityAnnouncementRegion(&scene.stage.window()), nullptr);

    const struct
    {
        const char *name;
        qint64 ms;
        // Everything announced since the start, not just in this step. A list equal to the one
        // before means the step said nothing, as with the ticks at 126'000 and the return to
        // 1'000.
        QStringList said;
    } steps[] = {
        {"ticks in the same chapter", 70'033, {}},
        {"into the third", 125'000, {s("Chapter: Heat engines")}},
        {"ticks there", 126'000, {s("Chapter: Heat engines")}},
        {"before the first chapter", 1'000, {s("Chapter: Heat engines")}},
        {"into the first", 5'000, {s("Chapter: Heat engines"), s("Chapter: Welcome and the plan for today")}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        scene.playback.seek(step.ms);
        EXPECT_EQ(log.announced(&scene.stage.window()), step.said);
    }
}

// Checks the accessible tree instead of the widgets: a heading, a named list with one child per
// chapter, and rows whose names start with the action they perform. Playback sits at 70'000, so
// the second row is the selected one.
TEST(ChapterListView, AScreenReaderFindsTheHeadingAndRowsNamedByTheirJump)
{
    ChapterListScene scene;
    scene.playAt("r1", 70'000);
    scene.stage.window().show();

    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(scene.list->header());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), s("Chapters"));

    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(scene.list->rows());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->text(QAccessible::Name), s("Chapters"));
    ASSERT_EQ(rows->childCount(), 3);
    // Both values are applied to the same scene, so the names must follow the change after the
    // interfaces were obtained.
    for (const bool canPlay : {false, true}) {
        SCOPED_TRACE(canPlay ? "playable" : "not playable");
        scene.list->setCanPlay(canPlay);
        const QString verb = canPlay ? s("Play from ") : s("Jump to ");
        const QStringList names{verb + s("00:05 \u2014 Welcome and the plan for today"),
                                verb + s("01:05 \u2014 Entropy and the second law, with a title long enough to wrap"),
                                verb + s("02:05 \u2014 Heat engines")};
        for (int row = 0; row < 3; ++row) {
            QAccessibleInterface *cell = rows->child(row);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->text(QAccessible::Name), names[row]);
            // Only the chapter playing reads as selected.
            EXPECT_EQ(bool(cell->state().selected), row == 1) << row;
            // The tooltip is the accessible name up to the dash, for example "Play from 00:05"
            // without the title.
            EXPECT_EQ(scene.list->model().index(row).data(Qt::ToolTipRole).toString(),
                      names[row].section(s(" \u2014 "), 0, 0));
        }
    }
}

// Activating a row only passes its chapter to the callback given to setOnJump. Nothing is loaded
// in this scene, so any playback started by the list would show up at the end.
TEST(ChapterListView, AClickOrTheKeyboardHandsTheChapterToTheJump)
{
    ChapterListScene scene;
    // Rows need their final layout before the click, because the click position is computed from
    // the row's rectangle.
    ASSERT_TRUE(scene.shownAndQuiet());
    QAbstractItemView *rows = scene.list->rows();

    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, scene.rowRect(2).center());
    ASSERT_EQ(scene.jumps.size(), 1u);
    EXPECT_EQ(scene.jumps.back(), lectureChapters()[2]);

    rows->setFocus(Qt::TabFocusReason);
    // Moves the keyboard position to row 1. This must not count as a jump itself, which the total
    // of 3 confirms: one click, one Return and one Space.
    rows->setCurrentIndex(scene.list->model().index(1));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(rows, key);
        // Both keys give the same chapter, so this line alone could not tell whether the second
        // key did anything; the count after the loop does.
        EXPECT_EQ(scene.jumps.back(), lectureChapters()[1]);
    }
    EXPECT_EQ(scene.jumps.size(), 3u);
    // The playback was not touched: what a jump does is the host's.
    EXPECT_EQ(scene.playback.recordingID(), std::nullopt);
}

// Takes each shot in every appearance and probes the image itself, so the test fails on missing
// text or a wrong mark without a person looking at the pictures.
TEST(ChapterListView, Screenshots)
{
    const struct
    {
        const char *name;
        std::optional<qint64> playingMs;
        bool increasedContrast;
    } shots[] = {
        {"chapter-list-none-current", std::nullopt, false},
        {"chapter-list-one-current", 70'000, false},
        {"chapter-list-increased-contrast", 70'000, true},
    };
    for (const auto &shot : shots) {
        SCOPED_TRACE(shot.name);
        // A new scene for each appearance keeps settings and marks from one shot out of the next.
        for (const Appearance appearance : appearances) {
            SCOPED_TRACE(nameOf(appearance));
            ChapterListScene scene;
            scene.stage.desktop().setReduceMotion(true);
            scene.stage.desktop().setIncreasedContrast(shot.increasedContrast);
            scene.list->setCanPlay(true);
            if (shot.playingMs)
                scene.playAt("r1", *shot.playingMs);
            ASSERT_TRUE(scene.shownAndQuiet());
            const QImage image = scene.stage.shoot(s(shot.name), appearance);
            const bool dark = appearance == Appearance::dark;
            QWidget &window = scene.stage.window();
            // Row rectangles are relative to the viewport while the image covers the window, so
            // this offset is added before any pixel is read.
            const QPoint origin = scene.list->rows()->viewport()->mapTo(&window, QPoint(0, 0));

            // The header and every row's time and title are drawn.
            const QRect header(scene.list->header()->mapTo(&window, QPoint(0, 0)), scene.list->header()->size());
            // An area with nothing drawn is taken as 0 in dark and 255 in light, so any other
            // value counts as ink.
            EXPECT_NE(ScreenshotStage::strongestInk(image, header, dark), dark ? 0 : 255);
            for (int row = 0; row < 3; ++row) {
                const QRect rect = scene.rowRect(row).translated(origin);
                EXPECT_GT(rect.height(), 12) << row;
                // The strip from 8 to 38 holds the time and the part from 60 on holds the title.
                // Changing the row's margins or column widths means changing these numbers too.
                const QRectF time(rect.left() + 8, rect.top(), 30, rect.height());
                const QRectF title(rect.left() + 60, rect.top(), rect.width() - 60, rect.height());
                EXPECT_NE(ScreenshotStage::strongestInk(image, time, dark), dark ? 0 : 255) << row;
                EXPECT_NE(ScreenshotStage::strongestInk(image, title, dark), dark ? 0 : 255) << row;
            }
            // The long title wraps onto a second line: its row is the tallest.
            EXPECT_GT(scene.rowRect(1).height(), scene.rowRect(2).height());

            // The mark: the accent bar at the leading edge of the row playing, 3 points
            // wide, 4 with increased contrast; no other row has one.
            const QColor accent = ViewEnvironment::color(WorkbenchStyle::accent());
            for (int row = 0; row < 3; ++row) {
                const QRect rect = scene.rowRect(row).translated(origin);
                // 70'000 falls between the second chapter's start at 65'000 and the third's at
                // 125'000, so only row 1 can carry the bar, and only in shots with something
                // playing.
                const bool marked = shot.playingMs && row == 1;
                // 1.5 is the middle of a 3-wide bar, well away from blended edges, so the colour
                // can be compared for equality.
                const QColor inside = ScreenshotStage::colorAt(image, QPointF(rect.left() + 1.5, rect.center().y()));
                EXPECT_EQ(inside == accent, marked) << row << " " << inside.name().toStdString();
                // 3.5 lies beyond a 3-wide bar but inside a 4-wide one, so this point has the
                // accent colour only with increased contrast.
                const QColor fourth = ScreenshotStage::colorAt(image, QPointF(rect.left() + 3.5, rect.center().y()));
                EXPECT_EQ(fourth == accent, marked && shot.increasedContrast) << row;
            }
        }
    }
}

} // namespace
