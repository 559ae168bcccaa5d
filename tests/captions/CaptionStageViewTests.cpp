// The caption stage: the rows' fade, when it follows and stops following, the jump button,
// what one new caption costs, time stamp taps, accessibility texts, the newest row's
// animation schedule, and screenshots in light and dark.

#include "captions/CaptionFont.h"
#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageJumpButton.h"
#include "captions/CaptionStageLayout.h"
#include "captions/CaptionStageModel.h"
#include "captions/CaptionStageRow.h"
#include "captions/CaptionStageText.h"
#include "captions/CaptionStageView.h"
#include "captions/CaptionStyle.h"
#include "captions/CaptionTextCache.h"
#include "captions/LiveCaretText.h"
#include "captions/PendingTranslationText.h"
#include "captions/ResumesFollowingWhenIdle.h"
#include "CaptionTestSupport.h"
#include "insights/LiveOutlineWording.h"
#include "kit/FramePacedRepaint.h"
#include "style/AnimationClock.h"
#include "style/AnimationTicker.h"
#include "support/EventLoopWaits.h"
#include "support/LayoutRequests.h"
#include "support/PaintCounter.h"
#include "support/ScreenshotStage.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemModelTester>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
using Clock = CaptionStageView::Clock;

// Entry i here and entry i of translations are the two languages of one caption. Both arrays are
// indexed with sentenceCount, which counts this one, so they have to keep the same length and
// order.
const char *const sentences[] = {
    "Today we look at how cells turn food into energy.",
    "The first step happens in the cytoplasm and is called glycolysis.",
    "It splits one glucose molecule into two molecules of pyruvate.",
    "Then the pyruvate moves into the mitochondria.",
    "There, the citric acid cycle releases carbon dioxide.",
    "Most of the energy comes from the electron transport chain at the end.",
    "Oxygen is the final electron acceptor.",
    "Without it, cells fall back on fermentation.",
};
const char *const translations[] = {
    "Hoy vemos cómo las células convierten los alimentos en energía.",
    "El primer paso ocurre en el citoplasma y se llama glucólisis.",
    "Divide una molécula de glucosa en dos moléculas de piruvato.",
    "Luego el piruvato entra en las mitocondrias.",
    "Allí, el ciclo del ácido cítrico libera dióxido de carbono.",
    "La mayor parte de la energía viene de la cadena de transporte de electrones.",
    "El oxígeno es el aceptor final de electrones.",
    "Sin él, las células recurren a la fermentación.",
};
constexpr int sentenceCount = int(std::size(sentences));

// Everything follows from the index: 12 gives the id "s12", the start 48000 ms and the texts of
// entry 4 (12 % 8). Tests name rows by these ids, and makePair(i) called again equals the row the
// stage holds until a test changes it. Without `translated` the translation is unset, which the
// newest row of a live stage shows as "Translating…".
CaptionTimelinePair makePair(int index, bool translated = true)
{
    CaptionTimelinePair pair;
    pair.id = QStringLiteral("s%1").arg(index);
    pair.startMs = qint64(index) * 4000;
    const QByteArray id = pair.id.toUtf8();
    pair.source = CaptionTest::source(id.constData(), pair.startMs);
    pair.source->text = QString::fromUtf8(sentences[index % sentenceCount]);
    if (translated) {
        pair.translation = CaptionTest::translation((id + ":translation").constData(), pair.startMs);
        pair.translation->text = QString::fromUtf8(translations[index % sentenceCount]);
    }
    return pair;
}

// Rows 0 to count - 1, equal on every call. Setting makePairs(31) after makePairs(30) is therefore
// one row appended and nothing else changed, and setting makePairs(30) again is that row taken
// away.
std::vector<CaptionTimelinePair> makePairs(int count)
{
    std::vector<CaptionTimelinePair> pairs;
    for (int i = 0; i < count; ++i)
        pairs.push_back(makePair(i));
    return pairs;
}

// A shown stage with a test clock, and the follow flag as a host binding keeps it.
struct Scene
{
    ScreenshotStage screen{QSize(640, 420)};
    CaptionStageView *stage = new CaptionStageView;
    // The stage reads this instead of the real time, so a test decides how far a transition or a
    // waiting time has come. Code that waits on the event loop lets no time pass here.
    Clock::time_point now = Clock::time_point{} + 1000h;
    std::vector<bool> reported; // the stage's own writes to the flag

    explicit Scene(int rows = 30, CaptionStageView::Mode mode = CaptionStageView::Mode::live(false))
    {
        stage->setClock([this] { return now; });
        stage->setLanguages(LanguageCode::english, LanguageCode::spanish);
        stage->setMode(mode);
        const std::vector<CaptionTimelinePair> pairs = makePairs(rows);
        stage->setPairs(pairs);
        // Connected after the mode and the first rows are set, so the record starts empty and
        // holds what the stage reports from then on, in order.
        QObject::connect(stage, &CaptionStageView::followingLatestChanged,
                         [this](bool following) { reported.push_back(following); });
        screen.setContent(stage, Qt::Alignment());
    }

    void show()
    {
        screen.window().show();
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }

    [[nodiscard]] QAbstractScrollArea *list() const
    {
        return stage->findChild<QAbstractScrollArea *>(QStringLiteral("caption-stage-list"));
    }
    [[nodiscard]] QScrollBar *bar() const { return list()->verticalScrollBar(); }
    // The largest offset the bar allows, which is the end of the list. It changes as rows come, go
    // or are measured, so tests ask again after a change unless they mean the old end.
    [[nodiscard]] int bottom() const { return bar()->maximum(); }

    // The reader's trackpad: a gesture that starts, moves the list by `dy` (up is
    // negative) and ends.
    void wheel(Qt::ScrollPhase phase, int dy = 0)
    {
        const QPointF at(100, 100);
        // Qt counts a wheel turn that scrolls up as positive, the opposite of `dy`, hence the
        // minus: -240 becomes a delta of 240 and lowers the bar's value. With the default 0 the
        // event marks a phase and moves nothing.
        QWheelEvent event(at, list()->viewport()->mapToGlobal(at), QPoint(0, -dy), QPoint(0, -dy), Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QApplication::sendEvent(list()->viewport(), &event);
    }
    // A gesture that brings the list to `offset` by the reader's hand.
    void readerScrollsTo(int offset)
    {
        // The offset is set on the bar directly, to land on an exact value. The two phase events
        // around it are what make it the reader's own scroll. The same setValue() without them
        // counts as a move by the program, and the stage answers the two differently.
        wheel(Qt::ScrollBegin);
        bar()->setValue(offset);
        wheel(Qt::ScrollEnd);
    }

    [[nodiscard]] int centredOffset(qsizetype row) const
    {
        // The offset that puts the row's middle in the middle of the viewport: a centre at 1000 in
        // a viewport 400 high gives 800. Near either end that would lie outside the bar's range,
        // so it is held between 0 and the bottom, as the bar itself would hold it.
        const int centre = stage->rowContentRect(row).center().y() - list()->viewport()->height() / 2;
        return std::clamp(centre, 0, bottom());
    }

    void waitForSpring() const
    {
        (void)waitUntil([&] { return !stage->isScrollAnimating(); });
        // A failed ASSERT leaves this helper only. The calling test goes on, and its next check
        // sees an unsettled offset.
        ASSERT_FALSE(stage->isScrollAnimating()) << "the spring never settled";
    }
};

TEST(CaptionStageRow, OpacityFadesTheLiveRowsOnlyAndNeverUnderIncreasedContrast)
{
    // One step of 0.075 for each row of distance, down to a floor of 0.55: five rows away is 1 -
    // 0.375 = 0.625, six is 0.55, and from there on it stays. Repaint tests further down rely on
    // the rows past the sixth no longer changing.
    const double live[] = {1, 0.925, 0.85, 0.775, 0.7, 0.625, 0.55, 0.55, 0.55, 0.55};
    for (qsizetype distance = 0; distance < 10; ++distance) {
        SCOPED_TRACE(distance);
        EXPECT_NEAR(CaptionStageRow::opacity(distance, true, false), live[distance], 1e-9);
        EXPECT_EQ(CaptionStageRow::opacity(distance, false, false), 1);
        EXPECT_EQ(CaptionStageRow::opacity(distance, true, true), 1);
    }
    EXPECT_EQ(CaptionStageRow::opacity(-3, true, false), 1) << "a negative distance counts as the newest";
}

TEST(CaptionStageView, FollowsTheNewestRowUntilTheReaderScrollsUpAndBackDown)
{
    Scene scene;
    scene.show();
    // Without something to scroll, the offset and the bottom would both be 0 and the checks below
    // would pass for a list that follows nothing.
    ASSERT_GT(scene.bottom(), 0);
    EXPECT_EQ(scene.bar()->value(), scene.bottom()) << "the stage opens at its newest row";
    EXPECT_FALSE(scene.stage->showsJumpButton());

    // A real wheel gesture upwards.
    scene.wheel(Qt::ScrollBegin);
    // The begin and end around this update matter as much as its distance: they tell the stage
    // whose hand moved the list.
    scene.wheel(Qt::ScrollUpdate, -240);
    scene.wheel(Qt::ScrollEnd);
    EXPECT_LT(scene.bar()->value(), scene.bottom());
    EXPECT_EQ(scene.reported, std::vector<bool>{false});
    EXPECT_FALSE(scene.stage->isFollowingLatest());
    EXPECT_TRUE(scene.stage->showsJumpButton());
    auto *jump = qobject_cast<QAbstractButton *>(scene.stage->jumpButton());
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->text(), QStringLiteral("Latest"));
    EXPECT_EQ(jump->toolTip(), QStringLiteral("Jump to the latest caption (Ctrl+Down)"));
    EXPECT_EQ(jump->accessibleName(), QStringLiteral("Jump to latest listening content"));
    // The clock has not moved since the gesture ended, so the waiting time counts from the present
    // moment.
    EXPECT_EQ(scene.stage->idleResumeAt(), scene.now + ResumesFollowingWhenIdle::idleTime)
        << "left alone, the list follows again";

    // New captions keep the list where the reader left it.
    const int left = scene.bar()->value();
    std::vector<CaptionTimelinePair> pairs = makePairs(31);
    scene.stage->setPairs(pairs);
    EXPECT_EQ(scene.bar()->value(), left);

    // The list brought back into the bottom region by the program does not follow...
    scene.bar()->setValue(scene.bottom() - 20);
    EXPECT_FALSE(scene.stage->isFollowingLatest());
    // Puts the list back, so that the scroll that follows starts outside the bottom region and
    // enters it by the reader's hand.
    scene.bar()->setValue(left);
    // ...the reader's own scrolling there does.
    scene.readerScrollsTo(scene.bottom() - 20);
    // Twenty from the end is near enough. The reader need not hit the last pixel; the spring
    // covers the rest.
    EXPECT_TRUE(scene.stage->isFollowingLatest());
    EXPECT_EQ(scene.reported, (std::vector<bool>{false, true}));
    EXPECT_FALSE(scene.stage->showsJumpButton());
    scene.waitForSpring();
    EXPECT_EQ(scene.bar()->value(), scene.bottom()) << "following again scrolls to the end";
}

TEST(CaptionStageView, GrowthAboveTheNewestRowKeepsAFollowingListAtTheEnd)
{
    Scene scene;
    scene.show();
    const int before = scene.bottom();
    // An older caption's translation grows by lines: the content grows, the offset stays.
    std::vector<CaptionTimelinePair> pairs = makePairs(30);
    // Row 2 lies far above the view. Its extra line lengthens the content, so an unchanged offset,
    // which was the end before, would now stop short of it by that line.
    pairs[2].translation->text += QStringLiteral(" Y además, una frase larga que ocupa otra línea entera del texto.");
    scene.stage->setPairs(pairs);
    // The growth has to exceed 1, since growthLeavesEnd() takes less for no growth and the list
    // would not be pinned anew.
    EXPECT_GT(scene.bottom(), before + 1);
    EXPECT_EQ(scene.bar()->value(), scene.bottom());
    EXPECT_TRUE(scene.stage->isFollowingLatest());
    EXPECT_FALSE(scene.stage->isScrollAnimating()) << "re-pinning is immediate";
    EXPECT_TRUE(scene.reported.empty());
}

TEST(CaptionStageView, OnlyRealGrowthAwayFromTheEndRepins)
{
    struct Case
    {
        const char *name;
        CaptionScrollPosition previous;
        CaptionScrollPosition position;
        bool repins;
    };
    // A position is offset, content height, viewport height, and the end is content minus
    // viewport, not below 0. In the first case the end moves from 600 to 630 and leaves the offset
    // 30 short. In the fourth the content grows as much, but 629.5 is within half a point of the
    // new end. Content of 300 in a viewport of 400 has its end at 0, so an offset of -5 is away
    // from it and 0 is not.
    const Case cases[] = {
        {"grew by 30 under the end", {600, 1000, 400}, {600, 1030, 400}, true},
        {"grew by 1", {600, 1000, 400}, {600, 1001, 400}, false},
        {"grew by 1.5", {600, 1000, 400}, {600, 1001.5, 400}, true},
        {"grew, still within jitter of the end", {629.5, 1000, 400}, {629.5, 1030, 400}, false},
        {"shrank", {600, 1000, 400}, {570, 970, 400}, false},
        {"short content grew, list pulled down", {-5, 300, 400}, {-5, 330, 400}, true},
        {"short content grew, list at its top", {0, 300, 400}, {0, 330, 400}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptionStageView::growthLeavesEnd(c.previous, c.position), c.repins);
    }
}

TEST(CaptionStageView, AMoveSoonAfterTheReadersScrollEndsFollowingALaterOneDoesNot)
{
    struct Case
    {
        std::chrono::milliseconds after;
        bool follows;
    };
    // The limit lies somewhere between 400 and 600 ms after the gesture: a move up to then is
    // still taken for the reader's, a later one for the program's.
    for (const Case &c : {Case{0ms, false}, Case{400ms, false}, Case{600ms, true}}) {
        SCOPED_TRACE(c.after.count());
        Scene scene;
        scene.show();
        // A gesture without movement. Following is still on after it, so what ends it can only be
        // the move made afterwards.
        scene.wheel(Qt::ScrollBegin);
        scene.wheel(Qt::ScrollEnd);
        scene.now += c.after;
        scene.bar()->setValue(scene.bottom() - 120); // the list moves up without the reader
        EXPECT_EQ(scene.stage->isFollowingLatest(), c.follows);
    }
}

TEST(CaptionStageView, FindMatchesAndScrollRequestsCentreTheirRowAndEndFollowing)
{
    Scene scene(40);
    // With motion reduced the list goes to its place at once, so each offset can be compared right
    // after the call, with no spring to wait for.
    scene.screen.desktop().setReduceMotion(true);
    scene.show();

    scene.stage->setFindMatches({QStringLiteral("s5"), QStringLiteral("s12")}, QStringLiteral("s5"));
    EXPECT_FALSE(scene.stage->isFollowingLatest());
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(5));
    // A match in use holds the list where it is. The waiting time comes back when find closes, as
    // checked below, and without it the list would stay away from the end until the reader acted.
    EXPECT_FALSE(scene.stage->idleResumeAt()) << "no idle resume while a match is current";

    scene.stage->setFindMatches({QStringLiteral("s5"), QStringLiteral("s12")}, QStringLiteral("s12"));
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(12));
    scene.stage->setFindMatches({}, std::nullopt);
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(12)) << "closing find scrolls nowhere";
    EXPECT_TRUE(scene.stage->idleResumeAt());

    // A request for the same row again, with a new serial, scrolls again; a request for a
    // row the stage does not hold scrolls nowhere.
    scene.stage->setScrollRequest(CaptionScrollRequest{QStringLiteral("s20"), 1});
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(20));
    // Moves the list off the row, so that the next request shows whether it scrolled. The same id
    // with the same serial is an equal request and does nothing; serial 2 makes it a new one.
    scene.bar()->setValue(0);
    scene.stage->setScrollRequest(CaptionScrollRequest{QStringLiteral("s20"), 1});
    EXPECT_EQ(scene.bar()->value(), 0);
    scene.stage->setScrollRequest(CaptionScrollRequest{QStringLiteral("s20"), 2});
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(20));
    // An unknown id leaves the offset and the following flag as they are, although its serial is
    // new.
    scene.stage->setScrollRequest(CaptionScrollRequest{QStringLiteral("missing"), 3});
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(20));
    EXPECT_FALSE(scene.stage->isFollowingLatest());
}

TEST(CaptionStageView, TheJumpButtonSpringsBackToTheEndUnlessMotionIsReduced)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        Scene scene;
        scene.screen.desktop().setReduceMotion(reduceMotion);
        scene.show();
        scene.readerScrollsTo(scene.bottom() - 300);
        ASSERT_TRUE(scene.stage->showsJumpButton());
        // Following is on from the click itself, before the list has arrived. The spring then
        // passes through offsets short of the end, which must not be read as someone scrolling
        // away.
        QTest::mouseClick(scene.stage->jumpButton(), Qt::LeftButton);
        EXPECT_TRUE(scene.stage->isFollowingLatest());
        EXPECT_EQ(scene.stage->isScrollAnimating(), !reduceMotion);
        scene.waitForSpring();
        EXPECT_EQ(scene.bar()->value(), scene.bottom());
        EXPECT_TRUE(scene.stage->isFollowingLatest()) << "the spring's own moves do not end following";
    }
}

TEST(CaptionStageJumpButton, TheSameWordsAgainLayNothingOutAndNewWordsAreGivenTheirSize)
{
    QWidget host;
    auto *button = new CaptionStageJumpButton(&host);
    // Present and shown before the counter is made, so the layouts that showing asks for are
    // already done and not counted.
    button->setPresent(true);
    host.show();
    QCoreApplication::processEvents();
    const QSize latest = button->sizeHint();

    // Counts the layout requests that reach the host from here on. The button has its live words
    // at this point, so setPlayback(false) asks for what it already says.
    LayoutRequests requests(host);
    button->setPlayback(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 0) << "the same words asked for a new layout";

    button->setPlayback(true);
    QCoreApplication::processEvents();
    EXPECT_GT(requests.count, 0);
    EXPECT_EQ(button->text(), QStringLiteral("Current"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Jump to the current caption"));
    // The size has to change with the words, or "Current" would be drawn in the room measured for
    // "Latest". Going back gives the first size again, so nothing of the other wording is kept.
    EXPECT_NE(button->sizeHint(), latest);
    button->setPlayback(false);
    EXPECT_EQ(button->sizeHint(), latest);
}

TEST(CaptionStageView, PlaybackKeepsFollowingThroughItsOwnScrollsOnly)
{
    Scene scene(40, CaptionStageView::Mode::playback(QStringLiteral("s20")));
    // The list jumps to the playing row instead of springing, so the offset can be checked as soon
    // as the window is shown.
    scene.screen.desktop().setReduceMotion(true);
    scene.show();
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(20)) << "the playing row is centred on screen";

    // Within the ignore window a move leaves following on; after it, a move ends it.
    scene.now += 300ms;
    // 300 ms after the stage's own scroll the move is ignored. The same move at 600 ms counts, so
    // the window ends between the two.
    scene.bar()->setValue(scene.bar()->value() - 50);
    EXPECT_TRUE(scene.stage->isFollowingLatest());
    scene.now += 300ms;
    scene.bar()->setValue(scene.bar()->value() - 50);
    EXPECT_FALSE(scene.stage->isFollowingLatest());
    auto *jump = qobject_cast<QAbstractButton *>(scene.stage->jumpButton());
    EXPECT_TRUE(scene.stage->showsJumpButton());
    EXPECT_EQ(jump->text(), QStringLiteral("Current"));
    EXPECT_EQ(jump->toolTip(), QStringLiteral("Jump to the current caption (Ctrl+Down)"));
    EXPECT_EQ(jump->accessibleName(), QStringLiteral("Jump to the current caption"));

    // The playing row moves on while not following: nothing scrolls.
    const int left = scene.bar()->value();
    // The stage takes note of the new playing row without showing it: the offset stays, but the
    // click that follows goes to row 25 and not back to row 20.
    scene.stage->setMode(CaptionStageView::Mode::playback(QStringLiteral("s25")));
    EXPECT_EQ(scene.bar()->value(), left);
    QTest::mouseClick(jump, Qt::LeftButton);
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(25));
    // Following, the next playing row is centred, and the scroll's geometry is its own.
    scene.now += 2s;
    scene.stage->setMode(CaptionStageView::Mode::playback(QStringLiteral("s30")));
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(30));
    EXPECT_TRUE(scene.stage->isFollowingLatest());
    // One report for the reader's move away and one for the click. The change to s30 scrolled the
    // list and reported nothing.
    EXPECT_EQ(scene.reported, (std::vector<bool>{false, true}));
}

TEST(CaptionStageView, TheJumpButtonExistsOnlyWithSomewhereToJump)
{
    struct Case
    {
        const char *name;
        int rows;
        CaptionStageView::Mode mode;
        bool following;
        bool exists;
    };
    // The button needs three things at once: rows, following switched off and a target. A live
    // stage has its newest row as the target, paused or not. Playback has one only while some row
    // is playing.
    const Case cases[] = {
        {"live, not following", 5, CaptionStageView::Mode::live(false), false, true},
        {"live paused, not following", 5, CaptionStageView::Mode::live(true), false, true},
        {"live, following", 5, CaptionStageView::Mode::live(false), true, false},
        {"no rows", 0, CaptionStageView::Mode::live(false), false, false},
        {"playback with a playing row", 5, CaptionStageView::Mode::playback(QStringLiteral("s1")), false, true},
        {"playback, none playing", 5, CaptionStageView::Mode::playback(std::nullopt), false, false},
        {"playback, no rows", 0, CaptionStageView::Mode::playback(QStringLiteral("s1")), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.rows, c.mode);
        scene.stage->setFollowingLatest(c.following);
        scene.show();
        EXPECT_EQ(scene.stage->showsJumpButton(), c.exists);
        // showsJumpButton() is the stage's decision and isVisible() the state of the widget. They
        // can be compared only after the scene is shown, since a widget in a hidden window is not
        // visible whatever was decided.
        EXPECT_EQ(scene.stage->jumpButton()->isVisible(), c.exists);
    }
}

TEST(CaptionStageView, ANewCaptionOnALongTranscriptChangesOneRow)
{
    // The stage's own rows, and rows a host keeps in a row model the stage views.
    for (const bool hostRows : {false, true}) {
        SCOPED_TRACE(hostRows ? "a host's row model" : "the stage's own rows");
        // Declared before the scene, so it is destroyed after the stage that may be viewing it.
        CaptionRowModel rows;
        Scene scene(2000);
        if (hostRows) {
            rows.setRows(makePairs(2000));
            scene.stage->setRowModel(&rows);
        }
        // Checks the item model contract on each signal and aborts at the first breach, such as
        // rows that changed without being announced. It wants a pointer that is not const, hence
        // the cast.
        QAbstractItemModelTester tester(const_cast<CaptionStageModel *>(&scene.stage->model()),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        scene.show();
        const auto &model = scene.stage->model();
        // The spies start after the scene is shown, so the 2000 rows set before are not counted
        // and each count below belongs to one call of set().
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const auto set = [&](const std::vector<CaptionTimelinePair> &pairs) {
            if (hostRows)
                rows.setRows(pairs);
            else
                scene.stage->setPairs(pairs);
        };

        // A caption arrives untranslated: one row inserted, no other touched.
        std::vector<CaptionTimelinePair> pairs = makePairs(2000);
        // Row numbers start at 0, so after 2000 rows the new one is number 2000 and the first and
        // last row of the insertion are both that.
        pairs.push_back(makePair(2000, false));
        const qint64 measured = scene.stage->measuredRowCount();
        set(pairs);
        ASSERT_EQ(inserted.count(), 1);
        EXPECT_EQ(inserted[0][1].toInt(), 2000);
        EXPECT_EQ(inserted[0][2].toInt(), 2000);
        EXPECT_EQ(changed.count(), 0);
        // The new row, and the one before it that is no longer the newest.
        EXPECT_LE(scene.stage->measuredRowCount() - measured, 2);
        EXPECT_EQ(scene.bar()->value(), scene.bottom());

        // Its translation arrives: that row alone changes.
        pairs.back() = makePair(2000);
        set(pairs);
        ASSERT_EQ(changed.count(), 1);
        // The first two values of dataChanged are the top left and bottom right index. Both being
        // row 2000 means that the range holds no other row.
        EXPECT_EQ(changed[0][0].toModelIndex().row(), 2000);
        EXPECT_EQ(changed[0][1].toModelIndex().row(), 2000);
        EXPECT_EQ(inserted.count(), 1);
        EXPECT_EQ(removed.count(), 0);
        EXPECT_EQ(scene.stage->model().pair(2000), pairs.back());
        EXPECT_EQ(scene.bar()->value(), scene.bottom());
    }
}

TEST(CaptionStageView, AHostsRowModelReplacesItsOwnRowsUntilItIsTakenAwayOrGone)
{
    Scene scene(3);
    QAbstractItemModelTester tester(const_cast<CaptionStageModel *>(&scene.stage->model()),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    scene.show();
    const auto host = std::make_unique<CaptionRowModel>();
    host->setRows(makePairs(12));

    struct Step
    {
        const char *name;
        std::function<void()> act;
        qsizetype rows;
        bool viewsHost;
    };
    std::unique_ptr<CaptionRowModel> owned = std::make_unique<CaptionRowModel>();
    owned->setRows(makePairs(7));
    // The steps run in this order on one stage and build on each other. The four rows set in the
    // second step are kept out of sight while a host's model is viewed, and come back when the
    // model is taken away and again when the last one is destroyed.
    const Step steps[] = {
        {"a host's rows", [&] { scene.stage->setRowModel(host.get()); }, 12, true},
        {"its own rows set meanwhile stay aside", [&] { scene.stage->setPairs(makePairs(4)); }, 12, true},
        {"the host's rows grow", [&] { host->setRows(makePairs(13)); }, 13, true},
        {"taken away", [&] { scene.stage->setRowModel(nullptr); }, 4, false},
        {"other rows", [&] { scene.stage->setRowModel(owned.get()); }, 7, false},
        {"those rows gone", [&] { owned.reset(); }, 4, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The counts differ from one set of rows to the next, 12, 13, 4 and 7, so the count alone
        // tells which rows the stage is showing.
        EXPECT_EQ(scene.stage->rowCount(), step.rows);
        EXPECT_EQ(scene.stage->visibleRows().second, step.rows) << "the newest row in view";
        EXPECT_EQ(&scene.stage->model().rows() == host.get(), step.viewsHost);
        // Each change of rows leaves a following list at the end of the new ones, whether they are
        // more or fewer than before.
        EXPECT_EQ(scene.bar()->value(), scene.bottom());
    }
}

TEST(CaptionStageView, RowsLaidOutAsTheyComeIntoViewMoveNothingOnScreen)
{
    // Far rows stand at estimates until they come into view; laying them out then must not
    // shift what the reader is looking at, and must lay out only what is seen.
    Scene scene(3000);
    scene.screen.desktop().setReduceMotion(true);
    scene.show();
    // Of 3000 rows. Laying out the rest at once is what the estimates avoid; the bound after the
    // scrolling below, 200, shows that the jumps across the list do not make up for it.
    EXPECT_LT(scene.stage->measuredRowCount(), 40) << "only the rows in view are laid out";

    // Searches from the end for the last row that starts above the view and returns the one after
    // it, which is the first row whose top edge is on screen. A row cut by the upper edge is
    // passed over. If no row starts above the view, as at the top, the answer is row 0.
    const auto firstVisible = [&] {
        for (qsizetype row = scene.stage->rowCount() - 1; row >= 0; --row)
            if (scene.stage->rowContentRect(row).top() < scene.bar()->value())
                return row + 1;
        return qsizetype(0);
    };
    for (int step = 0; step < 20; ++step) {
        const qsizetype row = firstVisible();
        const int onScreen = scene.stage->rowContentRect(row).top() - scene.bar()->value();
        scene.readerScrollsTo(scene.bar()->value() - 150);
        // Scrolling up by 150 must move this row down by exactly 150. The rows that come in above
        // it trade their estimated heights for measured ones, and unless the offset makes up for
        // the difference, the row would jump by that much.
        EXPECT_EQ(scene.stage->rowContentRect(row).top() - scene.bar()->value(), onScreen + 150) << step;
    }
    // A jump to the top and a find match far away land exactly where asked.
    scene.readerScrollsTo(0);
    EXPECT_EQ(scene.stage->rowContentRect(0).top(), CaptionStageLayout::topInset);
    scene.stage->setFindMatches({QStringLiteral("s1500")}, QStringLiteral("s1500"));
    // The rows between the top and row 1500 are still at estimates, so the target's place has to
    // be settled with the rows around it measured, or the list would stop beside it.
    EXPECT_EQ(scene.bar()->value(), scene.centredOffset(1500));
    EXPECT_LT(scene.stage->measuredRowCount(), 200);
}

TEST(CaptionStageView, ACaretOrSheenRunsOnlyForALiveUnpausedNewestRowOnScreen)
{
    struct Case
    {
        const char *name;
        CaptionStageView::Mode mode;
        bool reduceMotion;
        bool onScreen;
        bool ticks;
    };
    // Each case but the first changes one condition of the first, so every condition stops the
    // ticking by itself.
    const Case cases[] = {
        {"live", CaptionStageView::Mode::live(false), false, true, true},
        {"paused", CaptionStageView::Mode::live(true), false, true, false},
        {"reduce motion", CaptionStageView::Mode::live(false), true, true, false},
        {"off screen", CaptionStageView::Mode::live(false), false, false, false},
        {"playback", CaptionStageView::Mode::playback(QStringLiteral("s2")), false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(5, c.mode);
        scene.screen.desktop().setReduceMotion(c.reduceMotion);
        scene.show();
        scene.screen.environment().setWindowOnScreen(c.onScreen);
        EXPECT_EQ(scene.stage->isTicking(), c.ticks);
    }

    // The schedule follows the newest row: the caret's blink, or the sheen's frames.
    Scene scene(3);
    scene.show();
    // Taken while this stage is subscribed, since its newest row is translated and shows the
    // caret. An untranslated newest row shows the sheen, which runs on another schedule, so the
    // count falls by one although the stage goes on ticking.
    const int blinking = AnimationTicker::caretBlink().subscriberCount();
    std::vector<CaptionTimelinePair> pairs = makePairs(3);
    pairs.push_back(makePair(3, false));
    scene.stage->setPairs(pairs);
    EXPECT_TRUE(scene.stage->isTicking());
    EXPECT_EQ(AnimationTicker::caretBlink().subscriberCount(), blinking - 1);
    scene.stage->setMode(CaptionStageView::Mode::live(true));
    EXPECT_FALSE(scene.stage->isTicking());
}

// Where a row is drawn on screen, as the reader sees it now.
int onScreenTop(const Scene &scene, qsizetype row)
{
    // The row's resting place in the viewport. An animation under way is not in it: what is drawn
    // lies rowMotion().offset further down.
    return scene.stage->rowContentRect(row).top() - scene.bar()->value();
}

TEST(CaptionStageView, ANewRowGlidesTheStackUpEasingOutOrEasingInOutUnderReduceMotion)
{
    struct Case
    {
        bool reduceMotion;
        std::chrono::milliseconds duration;
        // How much of the way the rows have gone at half the time: ease-out more than
        // half, ease-in-out half.
        double halfwayLow;
        double halfwayHigh;
    };
    // The bounds keep the two curves apart. Half the time gives half the way for ease-in-out,
    // within 0.05, and clearly more for ease-out, so swapping the curves fails in both cases.
    for (const Case &c : {Case{false, 250ms, 0.6, 0.9}, Case{true, 200ms, 0.45, 0.55}}) {
        SCOPED_TRACE(c.reduceMotion);
        Scene scene;
        scene.screen.desktop().setReduceMotion(c.reduceMotion);
        scene.show();
        const int wasOnScreen = onScreenTop(scene, 29);
        scene.stage->setPairs(makePairs(31));
        // Following, the list is at its end at once; only the drawing glides there.
        EXPECT_EQ(scene.bar()->value(), scene.bottom());
        EXPECT_TRUE(scene.stage->isFollowingLatest());
        // How far the new row pushed row 29 up. The list itself is at its end already, so to look
        // unmoved the row has to be drawn this much below its new place, which is the offset that
        // the glide starts with.
        const double distance = wasOnScreen - onScreenTop(scene, 29);
        ASSERT_GT(distance, 40) << "the new row pushed the list up";
        EXPECT_TRUE(scene.stage->isAnimatingRows());
        EXPECT_NEAR(scene.stage->rowMotion(29).offset, distance, 0.5) << "drawn where it was";
        EXPECT_NEAR(scene.stage->rowMotion(0).offset, distance, 0.5) << "the whole stack moves";

        const Clock::time_point start = scene.now;
        scene.now = start + c.duration / 2;
        // The share of the way covered: with a distance of 80 and an offset of 20 left, 1 - 20 /
        // 80 = 0.75.
        const double gone = 1 - scene.stage->rowMotion(29).offset / distance;
        EXPECT_GT(gone, c.halfwayLow);
        EXPECT_LT(gone, c.halfwayHigh);
        scene.now = start + c.duration - 1ms;
        EXPECT_GT(scene.stage->rowMotion(29).offset, 0) << "still on its way";
        scene.now = start + c.duration;
        EXPECT_EQ(scene.stage->rowMotion(29).offset, 0);
        // Reading rowMotion() at the end time gives the final values, but the finished transition
        // is dropped when a frame is advanced, and only then does isAnimatingRows() turn false.
        scene.stage->advanceMotion();
        EXPECT_FALSE(scene.stage->isAnimatingRows()) << "no frames once the rows are in place";
        EXPECT_EQ(scene.bar()->value(), scene.bottom());
    }

    // A reader who scrolled back sees nothing move: the rows in view keep their places.
    Scene scene;
    scene.show();
    // 400 above the end, so the row that arrives is below the view and nothing on screen has to
    // move for it.
    scene.readerScrollsTo(scene.bottom() - 400);
    const int left = scene.bar()->value();
    scene.stage->setPairs(makePairs(31));
    EXPECT_EQ(scene.bar()->value(), left);
    EXPECT_EQ(scene.stage->rowMotion(20).offset, 0);
    EXPECT_FALSE(scene.stage->isAnimatingRows()) << "the new row is out of view";
}

TEST(CaptionStageView, ARowEntersFromBelowAndLeavesDownwardsFadingUnderReduceMotionWithoutMoving)
{
    struct Case
    {
        bool reduceMotion;
        std::chrono::milliseconds duration;
        double distance;
    };
    for (const Case &c : {Case{false, 250ms, 8}, Case{true, 200ms, 0}}) {
        SCOPED_TRACE(c.reduceMotion);
        Scene scene;
        scene.screen.desktop().setReduceMotion(c.reduceMotion);
        scene.show();
        const Clock::time_point start = scene.now;
        scene.stage->setPairs(makePairs(31));
        // The new row's own move, on top of the stack's glide that carries it in.
        const auto own = [&] { return scene.stage->rowMotion(30).offset - scene.stage->rowMotion(29).offset; };
        EXPECT_EQ(scene.stage->rowMotion(30).opacity, 0);
        EXPECT_NEAR(own(), c.distance, 1e-9);
        EXPECT_EQ(scene.stage->rowMotion(29).opacity, 1) << "the row before it was there already";
        scene.now = start + c.duration / 2;
        const double opacity = scene.stage->rowMotion(30).opacity;
        EXPECT_GT(opacity, 0.3);
        EXPECT_LT(opacity, 0.9);
        // Rise and fade share one curve: at an opacity of 0.75 the row is still 8 × 0.25 = 2 below
        // its place. With motion reduced the product is 0 throughout.
        EXPECT_NEAR(own(), c.distance * (1 - opacity), 1e-9) << "it rises as it fades in";
        scene.now = start + c.duration;
        EXPECT_EQ(scene.stage->rowMotion(30).opacity, 1);
        EXPECT_EQ(scene.stage->rowMotion(30).offset, 0);
        scene.stage->advanceMotion();

        // Taken away again, it leaves the way it came, while the list glides down.
        scene.now += 1s;
        const Clock::time_point leaving = scene.now;
        // The same list less row 30. The row is gone from the model at once, so it has no
        // rowMotion() any more and its way out has to be read from leavingRows().
        scene.stage->setPairs(makePairs(30));
        EXPECT_EQ(scene.bar()->value(), scene.bottom());
        std::vector<std::pair<QString, CaptionStageRow::Motion>> rows = scene.stage->leavingRows();
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].first, QStringLiteral("s30"));
        EXPECT_EQ(rows[0].second.opacity, 1);
        // At the start the leaving row has no offset of its own, only the glide of the stack, and
        // so stays where it was seen until time passes.
        EXPECT_NEAR(rows[0].second.offset, scene.stage->rowMotion(29).offset, 1e-9);
        // The list is shorter and its end lies higher, so the rows rest further down on screen
        // than before. Drawing them where they were takes a negative offset.
        EXPECT_LT(scene.stage->rowMotion(29).offset, 0) << "drawn where it was, above its new place";
        scene.now = leaving + c.duration / 2;
        rows = scene.stage->leavingRows();
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_GT(rows[0].second.opacity, 0.1);
        EXPECT_LT(rows[0].second.opacity, 0.7);
        EXPECT_NEAR(rows[0].second.offset - scene.stage->rowMotion(29).offset, c.distance * (1 - rows[0].second.opacity),
                    1e-9);
        scene.now = leaving + c.duration;
        // The list is already empty by the clock, while the stage stops animating only after the
        // next frame has been advanced.
        EXPECT_TRUE(scene.stage->leavingRows().empty());
        scene.stage->advanceMotion();
        EXPECT_FALSE(scene.stage->isAnimatingRows());
    }
}

TEST(CaptionStageView, AReplacedTranslationCrossFadesExceptOnTheLiveNewestRow)
{
    struct Case
    {
        bool reduceMotion;
        std::chrono::milliseconds duration;
    };
    for (const Case &c : {Case{false, 350ms}, Case{true, 150ms}}) {
        SCOPED_TRACE(c.reduceMotion);
        Scene scene;
        scene.screen.desktop().setReduceMotion(c.reduceMotion);
        scene.show();
        const Clock::time_point start = scene.now;
        // Three kinds of row in one update: 27 gets other words and fades, 29 is the live newest
        // row and changes at once, 26 stays as it was and must have no transition.
        std::vector<CaptionTimelinePair> pairs = makePairs(30);
        const QString before = pairs[27].translation->text;
        pairs[27].translation->text = QStringLiteral("Sin él, las células pasan a la fermentación.");
        pairs[29].translation->text += QStringLiteral(" Y más.");
        scene.stage->setPairs(pairs);

        EXPECT_FALSE(scene.stage->rowMotion(29).previousTranslation) << "the caret's text just grows";
        EXPECT_EQ(scene.stage->rowMotion(27).previousTranslation, before);
        EXPECT_EQ(scene.stage->rowMotion(27).translationOpacity, 0);
        EXPECT_EQ(scene.stage->rowMotion(27).offset, 0) << "a fade, not a move";
        EXPECT_EQ(scene.stage->rowMotion(26).previousTranslation, std::nullopt);
        scene.now = start + c.duration / 2;
        // The new text stands at about half here. The old one is offered until the last
        // millisecond, so there is something to fade from as long as the new text is not full.
        EXPECT_NEAR(scene.stage->rowMotion(27).translationOpacity, 0.5, 0.01) << "ease-in-out is half way";
        scene.now = start + c.duration - 1ms;
        EXPECT_TRUE(scene.stage->rowMotion(27).previousTranslation);
        scene.now = start + c.duration;
        EXPECT_FALSE(scene.stage->rowMotion(27).previousTranslation);
        EXPECT_EQ(scene.stage->rowMotion(27).translationOpacity, 1);
    }

    // In playback every row is an ordinary row, the last one too.
    Scene scene(3, CaptionStageView::Mode::playback(std::nullopt));
    scene.show();
    std::vector<CaptionTimelinePair> pairs = makePairs(3);
    pairs[2].translation->text = QStringLiteral("Otra traducción.");
    scene.stage->setPairs(pairs);
    EXPECT_TRUE(scene.stage->rowMotion(2).previousTranslation);
}

TEST(CaptionStageView, RowsAnimateOnlyOnScreenAndTheirFramesStopOnceSettled)
{
    // The frame timer itself settles the transitions once their time is up.
    {
        Scene scene;
        scene.show();
        scene.stage->setPairs(makePairs(31));
        ASSERT_TRUE(scene.stage->isAnimatingRows());
        // The clock is past the end of the transitions, but no frame is advanced by hand: the
        // event loop has to bring the stage's own frame.
        scene.now += 1s;
        (void)waitUntil([&] { return !scene.stage->isAnimatingRows(); });
        EXPECT_FALSE(scene.stage->isAnimatingRows());
    }
    // Off screen, changes apply at once.
    {
        Scene scene;
        scene.show();
        scene.screen.environment().setWindowOnScreen(false);
        // Holds both kinds of change at once, a new row and other words in row 27, so the glide,
        // the entrance and the fade are all seen to be skipped.
        std::vector<CaptionTimelinePair> pairs = makePairs(31);
        pairs[27].translation->text = QStringLiteral("Otra traducción.");
        scene.stage->setPairs(pairs);
        EXPECT_FALSE(scene.stage->isAnimatingRows());
        EXPECT_EQ(scene.stage->rowMotion(29).offset, 0);
        EXPECT_EQ(scene.stage->rowMotion(30).opacity, 1);
        EXPECT_FALSE(scene.stage->rowMotion(27).previousTranslation);
        EXPECT_EQ(scene.bar()->value(), scene.bottom());
    }
    // A window that leaves the screen mid-way shows the end state and stops its frames.
    {
        Scene scene;
        scene.show();
        scene.stage->setPairs(makePairs(31));
        ASSERT_TRUE(scene.stage->isAnimatingRows());
        // The clock has not moved, so the transitions are stopped by the window leaving and not by
        // their time running out.
        scene.screen.environment().setWindowOnScreen(false);
        EXPECT_FALSE(scene.stage->isAnimatingRows());
        EXPECT_EQ(scene.stage->rowMotion(29).offset, 0);
        EXPECT_EQ(scene.stage->rowMotion(30).opacity, 1);
    }
}

TEST(LiveCaretText, BlinksOnTheSharedScheduleAndSweepsTheSheenEvery1point6Seconds)
{
    const QDateTime epoch = AnimationClock::epoch();
    // The nearest whole count of 600 ms since the epoch decides, and an even count shows the
    // caret: 0 and 1200 ms give 0 and 2, 600 ms gives 1. At 1500 ms the quotient is 2.5, which
    // rounds to 3 and hides it.
    EXPECT_TRUE(LiveCaretText::caretShowsAt(epoch));
    EXPECT_FALSE(LiveCaretText::caretShowsAt(epoch.addMSecs(600)));
    EXPECT_TRUE(LiveCaretText::caretShowsAt(epoch.addMSecs(1200)));
    EXPECT_FALSE(LiveCaretText::caretShowsAt(epoch.addMSecs(1500))) << "the nearest whole phase, 3";

    // Sweeps are counted from this moment, not from the epoch of the caret. The progress is the
    // rest after whole sweeps of 1600 ms: 400 / 1600 = 0.25, and 1000 sweeps plus 800 ms leaves
    // 0.5.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_NEAR(PendingTranslationText::sweepProgress(reference.addMSecs(400)), 0.25, 1e-9);
    EXPECT_NEAR(PendingTranslationText::sweepProgress(reference.addMSecs(1600 * 1000 + 800)), 0.5, 1e-9);
}

TEST(LiveCaretText, IsMeasuredByTheLayoutThatDrawsItsShownCaretAndANewTextIsLaidOutAndDrawnAnew)
{
    ScreenshotStage screen{QSize(200, 100)};
    const ViewEnvironment &environment = screen.environment();
    const QDateTime shown = AnimationClock::epoch();
    // One caret phase later, when the caret is hidden.
    const QDateTime clear = shown.addMSecs(600);
    const qreal width = 300;
    CaptionTextCache texts;
    // Paints on a new white image each time, so two results can be compared whole. The cache is
    // passed in, which lets the same text be drawn from kept layouts and from none.
    const auto draw = [&](const LiveCaretText &text, const QDateTime &tick, CaptionTextCache &cache) {
        QImage image(QSize(int(width), 80), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        text.paint(painter, QPointF(0, 0), width, environment, tick, cache);
        return image;
    };

    const LiveCaretText before{QStringLiteral("La glucólisis"), true, QFont()};
    // Asking for the height makes the first layout. The count is still 1 after the drawing that
    // follows, so measuring and painting use the same one and cannot disagree about where lines
    // break.
    const int height = before.height(width, texts);
    const QImage first = draw(before, shown, texts);
    EXPECT_EQ(texts.layoutCount(), 1) << "measured and drawn with its caret shown by one layout";
    EXPECT_EQ(texts.text(before.shownText(), before.font, width, before.formats(true)).height(), height);
    // The hidden caret has its own layout, made here as the second. Drawing the shown one again
    // makes none, so a caret that goes on blinking shapes no text.
    draw(before, clear, texts);
    draw(before, shown, texts);
    EXPECT_EQ(texts.layoutCount(), 2) << "each of the caret's two colours keeps its layout for the next blink";

    // The text grown by a message: laid out again, and drawn as a fresh cache draws it.
    const LiveCaretText after{QStringLiteral("La glucólisis ocurre"), true, QFont()};
    (void)after.height(width, texts);
    const QImage grown = draw(after, shown, texts);
    EXPECT_EQ(texts.layoutCount(), 3);
    // An empty cache has nothing of the shorter text, so equal pictures mean that the kept layouts
    // left no trace of it in the drawing.
    CaptionTextCache fresh;
    EXPECT_EQ(grown, draw(after, shown, fresh));
    EXPECT_NE(grown, first);
}

TEST(CaptionStageView, ATimeStampTapHandsOverTheRawStartAndHelpSaysPlayFromHere)
{
    Scene scene(0, CaptionStageView::Mode::playback(std::nullopt));
    CaptionTimelinePair early = makePair(0);
    early.startMs = -1500; // before the recording began
    scene.stage->setPairs(std::vector{early, makePair(1)});
    std::vector<qint64> taps;
    scene.show();

    // From the list's own coordinates to those of the viewport, which is what the mouse events
    // need.
    const QRect row = scene.stage->rowContentRect(0).translated(0, -scene.bar()->value());
    // Four points inside the row's padding, which is where the time stamp begins. A change of the
    // padding moves the click along with it.
    const QPoint stamp = row.topLeft() + QPoint(CaptionStageRow::horizontalPadding + 4,
                                                CaptionStageRow::verticalPadding + 4);
    QTest::mouseClick(scene.list()->viewport(), Qt::LeftButton, {}, stamp);
    EXPECT_TRUE(taps.empty()) << "without a handler time stamps are inert";

    scene.stage->setTimestampTapHandler([&taps](qint64 startMs) { taps.push_back(startMs); });
    // Sent directly, so the tool tip appears without the pointer having to rest there.
    QHelpEvent help(QEvent::ToolTip, stamp, scene.list()->viewport()->mapToGlobal(stamp));
    QApplication::sendEvent(scene.list()->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Play from here"));
    QTest::mouseClick(scene.list()->viewport(), Qt::LeftButton, {}, stamp);
    // A click on the same row but on its text. If the whole row were a button the list of taps
    // would hold two entries.
    QTest::mouseClick(scene.list()->viewport(), Qt::LeftButton, {}, row.center() + QPoint(0, 10));
    EXPECT_EQ(taps, std::vector<qint64>{-1500}) << "only the time stamp is a button";
}

TEST(CaptionStageView, SaysWhatEachRowHoldsAndItsOutlineTag)
{
    Scene scene(4);
    // The last two arguments of captionAccessibilityLabel() below repeat the false and true given
    // here, so the row's name is seen to follow the style that is set.
    scene.stage->setCaptionStyle(CaptionStyle{1.0, false, true});
    const auto &model = scene.stage->model();
    EXPECT_EQ(scene.stage->accessibleName(), QStringLiteral("Listening content from %1 to %2")
                                                 .arg(nativeName(LanguageCode::english),
                                                      nativeName(LanguageCode::spanish)));
    EXPECT_EQ(model.index(1).data(Qt::AccessibleTextRole).toString(),
              captionAccessibilityLabel(makePair(1), LanguageCode::english, LanguageCode::spanish, false, true));

    struct Case
    {
        LiveOutlineLevel level;
        LiveOutlineTagMeaning meaning;
        LanguageCode target;
        QString value;
    };
    // A tag is spoken for the high and medium risk points here, in the language of the
    // translation. The same medium level meant as importance says nothing, and neither does a
    // note.
    const Case cases[] = {
        {LiveOutlineLevel::medium, LiveOutlineTagMeaning::risk, LanguageCode::spanish,
         QStringLiteral("medium risk point")},
        {LiveOutlineLevel::high, LiveOutlineTagMeaning::risk, LanguageCode::mandarin,
         QStringLiteral("高风险要点")},
        {LiveOutlineLevel::high, LiveOutlineTagMeaning::risk, LanguageCode::cantonese,
         QStringLiteral("高風險要點")},
        {LiveOutlineLevel::medium, LiveOutlineTagMeaning::importance, LanguageCode::spanish, QString()},
        {LiveOutlineLevel::note, LiveOutlineTagMeaning::risk, LanguageCode::spanish, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        scene.stage->setLanguages(LanguageCode::english, c.target);
        scene.stage->setHighlights({{QStringLiteral("s2"), c.level}}, c.meaning);
        EXPECT_EQ(model.index(2).data(Qt::AccessibleDescriptionRole).toString(), c.value);
        // The same value as the wording gives directly. A level without a tag has no label, which
        // the model passes on as an empty text.
        EXPECT_EQ(model.index(2).data(Qt::AccessibleDescriptionRole).toString(),
                  tagLabel(c.level, c.meaning, LiveOutlineWording(c.target)).value_or(QString()));
        EXPECT_EQ(model.index(1).data(Qt::AccessibleDescriptionRole).toString(), QString()) << "a row without level";
    }

    // What a screen reader reaches: one list of the rows in view, each one element.
    scene.show();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(scene.stage);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), scene.stage->accessibleName());
    // The list offers the rows in view as its children, so the range has to be read before a row
    // can be turned into a child index: row 2 is child 2 - first.
    const auto [first, end] = scene.stage->visibleRows();
    ASSERT_EQ(list->childCount(), int(end - first));
    QAccessibleInterface *row = list->child(int(2 - first));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), model.index(2).data(Qt::AccessibleTextRole).toString());
    EXPECT_EQ(row->text(QAccessible::Value), model.index(2).data(Qt::AccessibleDescriptionRole).toString());
    EXPECT_EQ(row->childCount(), 0);
    EXPECT_EQ(list->indexOfChild(row), int(2 - first));
    ASSERT_NE(row->actionInterface(), nullptr);
    EXPECT_TRUE(row->actionInterface()->actionNames().isEmpty()) << "no action while time stamps are inert";
    std::vector<qint64> played;
    // The same interface object is asked before and after: its action appears with the handler and
    // need not be fetched again.
    scene.stage->setTimestampTapHandler([&played](qint64 startMs) { played.push_back(startMs); });
    EXPECT_EQ(row->actionInterface()->actionNames(), QStringList{QStringLiteral("Play from here")});
    EXPECT_EQ(row->actionInterface()->localizedActionDescription(QStringLiteral("Play from here")),
              QStringLiteral("Play from ") + captionTimestampText(makePair(2).startMs));
    row->actionInterface()->doAction(QStringLiteral("Play from here"));
    // Playing through the accessibility action hands over the same start as a tap on the time
    // stamp, here 8000 ms.
    EXPECT_EQ(played, std::vector<qint64>{makePair(2).startMs});
}

// Screenshots ------------------------------------------------------------------------

struct ShotScene
{
    ScreenshotStage screen{QSize(760, 560)};
    CaptionStageView *stage = new CaptionStageView;

    ShotScene() { screen.setContent(stage, Qt::Alignment()); }

    [[nodiscard]] QRect visibleRow(qsizetype row) const
    {
        // Tests read pixels from a picture of the stage, so the row's place in the content is
        // moved by the scroll offset to where it lies in that picture.
        return stage->rowContentRect(row).translated(0, -stage->scrollOffset());
    }
};

TEST(CaptionStageViewScreenshots, LiveFollowingWithFindMatchesAndAPendingTranslation)
{
    ShotScene scene;
    std::vector<CaptionTimelinePair> pairs = makePairs(8);
    pairs.push_back(makePair(8, false));
    scene.stage->setLanguages(LanguageCode::english, LanguageCode::spanish);
    scene.stage->setPairs(pairs);
    scene.stage->setFindMatches({QStringLiteral("s5"), QStringLiteral("s7")}, std::nullopt);
    // Holds the animation at one fixed moment, so the pictures do not depend on when they are
    // taken.
    scene.stage->showAnimationTick(AnimationClock::epoch());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = scene.screen.shoot(QStringLiteral("caption-stage-live"), appearance);
        EXPECT_TRUE(scene.stage->isFollowingLatest());
        EXPECT_FALSE(scene.stage->jumpButton()->isVisible());
        const QRect pending = scene.visibleRow(8);
        EXPECT_LE(pending.bottom(), scene.stage->height()) << "the newest row is in view";
        const bool dark = appearance == Appearance::dark;
        const int ink = ScreenshotStage::strongestInk(image, pending, dark);
        // Ink is light on a dark page and dark on a light one, so the comparison turns round with
        // the appearance. The bounds are loose because the words are drawn faintly.
        EXPECT_TRUE(dark ? ink > 60 : ink < 200) << "\"Translating…\" is drawn";
    }
}

TEST(CaptionStageViewScreenshots, FindMatchesPausedAndTheJumpButton)
{
    ShotScene scene;
    std::vector<CaptionTimelinePair> pairs = makePairs(14);
    scene.stage->setLanguages(LanguageCode::english, LanguageCode::spanish);
    scene.stage->setMode(CaptionStageView::Mode::live(true));
    scene.stage->setPairs(pairs);
    scene.screen.desktop().setReduceMotion(true);
    scene.screen.window().show();
    QApplication::processEvents();
    scene.stage->setFindMatches({QStringLiteral("s4"), QStringLiteral("s6"), QStringLiteral("s9")},
                                QStringLiteral("s6"));
    // Let the jump button's fade finish.
    auto *jump = qobject_cast<CaptionStageJumpButton *>(scene.stage->jumpButton());
    // The fade takes real time. A picture taken before its end would show the button at some
    // chance strength.
    ASSERT_TRUE(waitUntil([&] { return jump->presence() >= 1; })) << "the jump button's fade never finished";
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = scene.screen.shoot(QStringLiteral("caption-stage-paused-find"), appearance);
        EXPECT_TRUE(scene.stage->jumpButton()->isVisible());
        EXPECT_FALSE(scene.stage->isTicking());
        // The current match's fill is stronger than another match's.
        const QRect current = scene.visibleRow(6);
        const QRect other = scene.visibleRow(4);
        // Four points in from the upper right corner there is the row's fill and no text. The same
        // spot is read in both rows, so the fills can be compared with each other.
        const QColor currentFill = ScreenshotStage::colorAt(image, current.topLeft() + QPointF(current.width() - 4, 4));
        const QColor otherFill = ScreenshotStage::colorAt(image, other.topLeft() + QPointF(other.width() - 4, 4));
        const QColor paper = ScreenshotStage::colorAt(image, QPointF(4, current.center().y()));
        // How far each fill stands from the paper, in red and blue together. Measured as a
        // distance it works in light and dark, where the fills move in opposite directions.
        EXPECT_GT(std::abs(currentFill.blue() - paper.blue()) + std::abs(currentFill.red() - paper.red()),
                  std::abs(otherFill.blue() - paper.blue()) + std::abs(otherFill.red() - paper.red()));
        EXPECT_NE(otherFill, paper);
    }
}

TEST(CaptionStageViewScreenshots, PlaybackWithThePlayingRowAndOutlineLevels)
{
    ShotScene scene;
    scene.stage->setLanguages(LanguageCode::english, LanguageCode::spanish);
    scene.stage->setMode(CaptionStageView::Mode::playback(QStringLiteral("s4")));
    scene.stage->setPairs(makePairs(10));
    // Row 4 is the playing row and has a level as well, so its bar shows which of the two wins.
    // Row 2 has a level alone.
    scene.stage->setHighlights({{QStringLiteral("s2"), LiveOutlineLevel::high},
                                {QStringLiteral("s4"), LiveOutlineLevel::medium},
                                {QStringLiteral("s6"), LiveOutlineLevel::low},
                                {QStringLiteral("s7"), LiveOutlineLevel::note}},
                               LiveOutlineTagMeaning::risk);
    scene.stage->setTimestampTapHandler([](qint64) {});
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = scene.screen.shoot(QStringLiteral("caption-stage-playback"), appearance);
        const QRect playing = scene.visibleRow(4);
        // The row is centred to within half its height and one pixel, which leaves room for
        // rounding and still has the middle of the stage fall inside the row.
        EXPECT_NEAR(playing.center().y(), scene.stage->height() / 2, playing.height() / 2 + 1)
            << "the playing row is centred";
        // The accent bar on the playing row's leading edge, not the level's orange.
        const QColor bar = ScreenshotStage::colorAt(image, QPointF(playing.left() + 1.5, playing.center().y()));
        const QColor accent = ViewEnvironment::color(WorkbenchStyle::accent());
        EXPECT_LT(std::abs(bar.red() - accent.red()) + std::abs(bar.green() - accent.green())
                      + std::abs(bar.blue() - accent.blue()),
                  40);
        const QRect high = scene.visibleRow(2);
        const QColor highBar = ScreenshotStage::colorAt(image, QPointF(high.left() + 1.5, high.center().y()));
        EXPECT_GT(highBar.red(), 180);
        EXPECT_LT(highBar.green(), 110);
    }
}

TEST(CaptionStageViewScreenshots, IncreasedContrastDropsFadesAndTints)
{
    ShotScene scene;
    scene.screen.desktop().setIncreasedContrast(true);
    scene.stage->setLanguages(LanguageCode::english, LanguageCode::spanish);
    scene.stage->setPairs(makePairs(9));
    scene.stage->setHighlights({{QStringLiteral("s6"), LiveOutlineLevel::high}}, LiveOutlineTagMeaning::risk);
    scene.stage->showAnimationTick(AnimationClock::epoch());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = scene.screen.shoot(QStringLiteral("caption-stage-increased-contrast"), appearance);
        const bool dark = appearance == Appearance::dark;
        // An old row is drawn as strongly as the newest.
        const int oldInk = ScreenshotStage::strongestInk(image, scene.visibleRow(2), dark);
        const int newInk = ScreenshotStage::strongestInk(image, scene.visibleRow(8), dark);
        // Six rows apart, where the fade would otherwise be at its floor of 0.55. The tolerance
        // allows for different letters in the two rows.
        EXPECT_NEAR(oldInk, newInk, 12);
        const QRect high = scene.visibleRow(6);
        const QColor inside = ScreenshotStage::colorAt(image, QPointF(high.right() - 4, high.top() + 3));
        const QColor paper = ScreenshotStage::colorAt(image, QPointF(4, high.top() + 3));
        EXPECT_EQ(inside, paper) << "no tinted fill";
        // Read 3.5 points in, which is inside a bar 4 wide and outside a narrower one.
        EXPECT_GT(ScreenshotStage::colorAt(image, QPointF(high.left() + 3.5, high.center().y())).red(), 180)
            << "the level bar is 4 wide";
    }
}

TEST(CaptionStageViewScreenshots, ANewRowArrivingWhileAnOlderTranslationIsReplaced)
{
    ShotScene scene;
    Clock::time_point now = Clock::time_point{} + 1000h;
    scene.stage->setClock([&now] { return now; });
    scene.stage->setLanguages(LanguageCode::english, LanguageCode::spanish);
    std::vector<CaptionTimelinePair> pairs = makePairs(8);
    scene.stage->setPairs(pairs);
    scene.stage->showAnimationTick(AnimationClock::epoch());
    // The window has to be on screen before the change, because changes made off screen are
    // applied without any transition.
    scene.screen.window().show();
    QApplication::processEvents();

    pairs[6].translation->text = QStringLiteral("Sin oxígeno, las células pasan a la fermentación.");
    pairs.push_back(makePair(8));
    scene.stage->setPairs(pairs);
    // 100 ms is inside both times, 250 for the row that enters and 350 for the translation that
    // fades, so one picture catches both.
    now += 100ms; // part of the way: the list sliding up, the new row coming in
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = scene.screen.shoot(QStringLiteral("caption-stage-arriving"), appearance);
        ASSERT_TRUE(scene.stage->isAnimatingRows());
        const bool dark = appearance == Appearance::dark;
        const CaptionStageRow::Motion arriving = scene.stage->rowMotion(8);
        // The row is not at its resting place yet. Its motion's offset, rounded to whole pixels,
        // gives the part of the picture where it is drawn.
        const QRect drawn = scene.visibleRow(8).translated(0, int(std::round(arriving.offset)));
        const int newInk = ScreenshotStage::strongestInk(image, drawn, dark);
        const int steadyInk = ScreenshotStage::strongestInk(image, scene.visibleRow(7).translated(
                                                                       0, int(std::round(scene.stage->rowMotion(7).offset))),
                                                            dark);
        // Less ink means darker on a dark page and lighter on a light one. The row beside it is
        // fully in and serves as the measure.
        EXPECT_TRUE(dark ? newInk < steadyInk : newInk > steadyInk)
            << "the new row is still fading in: " << newInk << " against " << steadyInk;
        EXPECT_TRUE(scene.stage->rowMotion(6).previousTranslation);
    }
}

TEST(CaptionStageViewScreenshots, EnglishToMandarin)
{
    ShotScene scene;
    const char *const chinese[] = {
        "今天我们来看细胞如何把食物转化为能量。",
        "第一步发生在细胞质中，叫做糖酵解。",
        "它把一个葡萄糖分子分成两个丙酮酸分子。",
        "然后丙酮酸进入线粒体。",
        "在那里，柠檬酸循环释放出二氧化碳。",
        "大部分能量来自最后的电子传递链。",
    };
    std::vector<CaptionTimelinePair> pairs;
    for (int i = 0; i < 6; ++i) {
        CaptionTimelinePair pair = makePair(i);
        // Both fields name the language of the translated text, so the row and the stage agree
        // that the target is Mandarin.
        pair.translation->language = LanguageCode::mandarin;
        pair.translation->targetLanguage = LanguageCode::mandarin;
        pair.translation->text = QString::fromUtf8(chinese[i]);
        pairs.push_back(pair);
    }
    scene.stage->setLanguages(LanguageCode::english, LanguageCode::mandarin);
    scene.stage->setPairs(pairs);
    scene.stage->showAnimationTick(AnimationClock::epoch());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = scene.screen.shoot(QStringLiteral("caption-stage-mandarin"), appearance);
        EXPECT_EQ(scene.stage->accessibleName(),
                  QStringLiteral("Listening content from English to %1").arg(nativeName(LanguageCode::mandarin)));
        const bool dark = appearance == Appearance::dark;
        const int ink = ScreenshotStage::strongestInk(image, scene.visibleRow(5), dark);
        // The newest row is not faded, so its ink has to be near black or near white, much
        // stronger than what the pending line above is asked for.
        EXPECT_TRUE(dark ? ink > 200 : ink < 60) << "the newest Chinese line is drawn in full ink: " << ink;
    }
}

} // namespace

namespace {

// A following live stage on the page's plain backdrop, as the live page shows it, with its
// rows settled and drawn.
struct RepaintScene : Scene
{
    RepaintScene()
        : Scene(12)
    {
        stage->setBackdrop(WorkbenchStyle::paperShade());
        show();
        // Drops what is left of any transition and lets the paint that follows happen here, so a
        // counter made by the test starts from a still, fully drawn list.
        stage->advanceMotion();
        QApplication::processEvents();
    }

    [[nodiscard]] QWidget *viewport() const { return list()->viewport(); }
    // The row's place in the viewport, across the whole width.
    [[nodiscard]] QRect rowInViewport(qsizetype row) const
    {
        const QRect rect = stage->rowContentRect(row).translated(0, -stage->scrollOffset());
        // Repaints are judged across the whole width, beyond the column that rowContentRect()
        // covers, so drawing at the side of a row counts as drawing the row.
        return {0, rect.top(), viewport()->width(), rect.height()};
    }
};

} // namespace

TEST(CaptionStageView, AChangeOfTheNewestRowRepaintsThatRowAndLaysOutItsTextsAlone)
{
    struct Case
    {
        const char *name;
        QString translation;
        bool growsTaller;
    };
    const Case cases[] = {
        {"a word more on the same line", QStringLiteral("Sin él, las células recurren a la fermentación pronto."), false},
        {"lines more", QStringLiteral("Sin él, las células recurren a la fermentación, que da mucha menos energía por "
                                      "cada molécula de glucosa y deja ácido láctico en el músculo cansado."),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RepaintScene scene;
        std::vector<CaptionTimelinePair> pairs = makePairs(12);
        const qsizetype newest = 11;
        const int heightBefore = scene.stage->rowContentRect(newest).height();
        // Two above the newest, and checked to be wholly in view: a row outside the view could not
        // be painted and would prove nothing.
        const QRect steadyRow = scene.rowInViewport(newest - 2);
        ASSERT_TRUE(scene.viewport()->rect().contains(steadyRow)) << "a row above the newest is in view";
        const QImage rowBefore = scene.viewport()->grab(scene.rowInViewport(newest)).toImage();
        const qint64 layoutsBefore = scene.stage->textLayoutCount();

        // Made after the picture of the row was taken, since taking it paints the viewport too.
        // For the same reason the region is read before the second picture is taken below.
        PaintCounter paints;
        pairs[size_t(newest)].translation->text = c.translation;
        scene.stage->setPairs(pairs);
        ASSERT_TRUE(waitUntil([&] { return paints.of(scene.viewport()) > 0; }));
        QApplication::processEvents();
        const QRegion painted = paints.regionOf(scene.viewport());

        // The case has to do what its name says. Growth moves the rows above, and that they are
        // still not painted means that their pixels were moved.
        ASSERT_EQ(scene.stage->rowContentRect(newest).height() > heightBefore, c.growsTaller);
        EXPECT_EQ(scene.bar()->value(), scene.bottom()) << "the list still shows its newest row";
        EXPECT_TRUE(scene.rowInViewport(newest).intersects(painted.boundingRect()));
        // The rows above it are where they were drawn, or were moved as drawn: none of
        // them is drawn again.
        EXPECT_FALSE(painted.intersects(scene.rowInViewport(newest - 2)))
            << "an unchanged row repainted; painted " << painted.boundingRect().height() << " of "
            << scene.viewport()->height() << " rows of pixels";
        // Its new translation, measured by the layout that draws it with its caret, and at
        // most one more for the caret drawn clear: no text of another row is shaped again.
        const qint64 layouts = scene.stage->textLayoutCount() - layoutsBefore;
        EXPECT_GE(layouts, 1);
        EXPECT_LE(layouts, 2);
        EXPECT_NE(scene.viewport()->grab(scene.rowInViewport(newest)).toImage(), rowBefore)
            << "the newest row is drawn with its new text";
    }
}

TEST(CaptionStageView, EachFrameOfAGlideRepaintsTheEnteringRowAndWhatComesIntoViewAlone)
{
    RepaintScene scene;
    scene.stage->setPairs(makePairs(13));
    ASSERT_TRUE(scene.stage->isAnimatingRows());
    QApplication::processEvents(); // the change itself repaints the whole list: every row fades one step

    const Clock::time_point start = scene.now;
    int framesThatMoved = 0;
    // 17 frames of 16 ms are 272 ms, past the 250 ms of the glide, so the last frames show it
    // settled.
    for (int frame = 1; frame <= 17; ++frame) { // past its 0.25 s
        SCOPED_TRACE(frame);
        PaintCounter paints;
        // The glide as it is drawn, in whole pixels. Two frames that round to the same value move
        // nothing and are not counted.
        const int glideBefore = int(std::lround(scene.stage->rowMotion(10).offset));
        scene.now = start + frame * 16ms;
        scene.stage->advanceMotion();
        QApplication::processEvents();
        const QRegion painted = paints.regionOf(scene.viewport());
        const int glide = int(std::lround(scene.stage->rowMotion(10).offset));
        framesThatMoved += glide != glideBefore ? 1 : 0;
        // A row that only glides, drawn where the glide puts it now.
        const QRect gliding = scene.rowInViewport(9).translated(0, glide);
        // Ten pixels less at the top and bottom, so what is drawn in the neighbouring rows' edges
        // does not count against this one.
        EXPECT_FALSE(painted.intersects(gliding.adjusted(0, 10, 0, -10)))
            << "a gliding row was drawn again; painted " << painted.boundingRect().height() << " of "
            << scene.viewport()->height() << " rows of pixels";
    }
    EXPECT_GT(framesThatMoved, 3) << "the rows glided";
    EXPECT_FALSE(scene.stage->isAnimatingRows());
}

TEST(CaptionStageView, ATickRedrawsTheNewestRowsCaretOrSheenLineAloneAsAFreshPaintWouldDrawIt)
{
    struct Case
    {
        const char *name;
        bool translated;
    };
    for (const Case &c : {Case{"the caret after its translation", true}, Case{"\"Translating…\" with its sheen", false}}) {
        SCOPED_TRACE(c.name);
        RepaintScene scene;
        std::vector<CaptionTimelinePair> pairs = makePairs(12);
        if (!c.translated)
            pairs.back().translation.reset();
        scene.stage->setPairs(pairs);
        // Repaints are held back to the pace of frames. Releasing them now brings the change to
        // the screen before the counting starts, instead of during the first tick.
        FramePacedRepaint::releaseAll();
        QApplication::processEvents();
        scene.stage->advanceMotion();
        QApplication::processEvents();
        ASSERT_FALSE(scene.stage->isAnimatingRows());
        const QRect newest = scene.rowInViewport(11);

        PaintCounter paints;
        for (int tick = 1; tick <= 3; ++tick) {
            // 633, 1233 and 1833 ms round to the phases 1, 2 and 3, so each tick turns the caret
            // over and has something to draw.
            scene.stage->showAnimationTick(AnimationClock::epoch().addMSecs(tick * 600 + 33));
            // Each tick waits for its own paint. Three ticks in a row could otherwise end in one
            // paint and hide what each of them redraws.
            ASSERT_TRUE(waitUntil([&] { return paints.of(scene.viewport()) >= tick; }));
        }
        const QRegion painted = paints.regionOf(scene.viewport());
        EXPECT_TRUE(painted.contains(QPoint(newest.center().x(), newest.bottom() - 4))) << "the caret's line";
        EXPECT_FALSE(painted.intersects(QRect(newest.left(), newest.top(), newest.width(), 20)))
            << "the source above it was drawn again; painted " << painted.boundingRect().height() << " of "
            << newest.height() << " rows of pixels";

        // What the ticks left on screen is the row as drawn afresh.
        const auto onScreen = [&] {
            // grabWindow() takes what is on the screen already. Grabbing the widget would paint it
            // anew and show a correct row whatever the ticks had left there.
            QWidget &window = scene.screen.window();
            const QRect area(scene.viewport()->mapTo(&window, newest.topLeft()), newest.size());
            return window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
        };
        const QImage ticked = onScreen();
        // Paints the whole viewport at once, not through the event loop, which gives the picture
        // to compare with.
        scene.viewport()->repaint();
        EXPECT_EQ(ticked, onScreen()) << "a tick left the row unlike itself";
    }
}

TEST(CaptionStageView, ARowAppendedToAFollowingListScrollsOnceAndDrawsAgainTheRowsWhoseFadeChangedAloneAsAFreshPaint)
{
    RepaintScene scene;
    // Tall enough to show rows past the deepest fade.
    scene.screen.window().setFixedSize(640, 900);
    QApplication::processEvents();
    scene.stage->advanceMotion();
    QApplication::processEvents();
    const auto onScreen = [&] {
        QWidget &window = scene.screen.window();
        const QRect area(scene.viewport()->mapTo(&window, QPoint(0, 0)), scene.viewport()->size());
        return window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
    };
    // Past six rows from the newest, a row's fade no longer deepens: the seventh from the
    // new row, wholly in view and below the strip the glide uncovers at the top.
    const qsizetype far = 12 - 7;
    const qsizetype first = scene.stage->visibleRows().first;
    // At least two rows above row 5 have to be in view, or the area taken as unchanged would be
    // too small to mean anything.
    ASSERT_LT(first, far - 1);
    // The rows from the top of the view to the seventh from the new row: the glide starts
    // where they were drawn, so none of them is drawn again.
    const QRect unchanged =
        scene.rowInViewport(first).united(scene.rowInViewport(far)).intersected(scene.viewport()->rect());

    std::vector<int> offsets;
    QObject::connect(scene.bar(), &QScrollBar::valueChanged, scene.stage, [&](int value) { offsets.push_back(value); });
    PaintCounter paints;
    scene.stage->setPairs(makePairs(13));
    // One change of the value, straight to the new end. A stop on the way would be one more scroll
    // of the pixels and one more place for the rows to be drawn at.
    EXPECT_EQ(offsets, std::vector<int>{scene.bottom()}) << "the list went to its new end by way of other offsets";
    FramePacedRepaint::releaseAll();
    ASSERT_TRUE(waitUntil([&] { return paints.of(scene.viewport()) > 0; }));
    QApplication::processEvents();
    ASSERT_TRUE(scene.stage->isAnimatingRows());
    const QRegion painted = paints.regionOf(scene.viewport());
    EXPECT_FALSE(painted.intersects(unchanged.adjusted(0, 0, 0, -2)))
        << "rows whose look did not change were drawn again, down to row " << far;
    EXPECT_TRUE(paints.regionOf(scene.viewport()).intersects(scene.rowInViewport(11)))
        << "the row that was newest loses its caret";

    // The first frame and each one after look as the stage drawn afresh then.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const QImage shown = onScreen();
        scene.viewport()->repaint();
        EXPECT_EQ(shown, onScreen()) << "what the append left on screen is unlike the stage drawn afresh";
        scene.now += 40ms;
        scene.stage->advanceMotion();
        QApplication::processEvents();
    }
}

TEST(CaptionStageView, TwoChangesFarApartRepaintTheirTwoRowsAloneNotTheRowsBetween)
{
    RepaintScene scene;
    const auto [first, end] = scene.stage->visibleRows();
    // Three rows at least lie between the two that change, since the first of them is one below
    // the top of the view and the other is the last.
    ASSERT_GE(end - first, 5) << "rows between the two that change";
    const qsizetype marked = first + 1; // wholly in view
    const qsizetype newest = end - 1;
    // The meaning is set now with no levels, so the call under test brings one level to one row
    // and changes nothing that concerns the others.
    scene.stage->setHighlights({}, LiveOutlineTagMeaning::risk);
    QApplication::sendPostedEvents();
    QApplication::processEvents();

    PaintCounter paints;
    const qint64 paintedBefore = scene.stage->paintedRowCount();
    // An outline level comes to an older row as the newest row's caret blinks.
    scene.stage->setHighlights({{makePair(int(marked)).id, LiveOutlineLevel::high}}, LiveOutlineTagMeaning::risk);
    // The change of the level and the blink come before the same paint. Joined into one rectangle,
    // the two places would take in the rows between them, which the checks below rule out.
    scene.stage->showAnimationTick(AnimationClock::epoch().addMSecs(600));
    ASSERT_TRUE(waitUntil([&] { return paints.of(scene.viewport()) > 0; }));
    QApplication::processEvents();

    const QRegion painted = paints.regionOf(scene.viewport());
    EXPECT_TRUE(painted.contains(scene.rowInViewport(marked).center()));
    const QRect newestRow = scene.rowInViewport(newest);
    EXPECT_TRUE(painted.contains(QPoint(newestRow.center().x(), newestRow.bottom() - 4))) << "the caret's line";
    for (qsizetype row = marked + 1; row < newest; ++row)
        EXPECT_FALSE(painted.intersects(scene.rowInViewport(row).adjusted(0, 2, 0, -2))) << "row " << row;
    // Counts the rows the stage went through, which the painted region cannot show: a row drawn
    // and then clipped away would leave no mark there.
    EXPECT_EQ(scene.stage->paintedRowCount() - paintedBefore, 2) << "the two rows, and none between them";
}

TEST(CaptionStageView, AGlideDrawsOnTheMotionTicksOfTheSharedClockAndEndsWhereTheRowsStand)
{
    // The stage's clock and the shared frame clock on one test time, from a tick of both.
    AnimationTicker::ManualTime ticks(AnimationClock::epoch().addSecs(60));
    const QDateTime ticksFrom = ticks.now();
    RepaintScene scene;
    // Other parts may use the shared clock too, so the test compares with the count before the
    // glide and not with zero.
    const int subscribersBefore = AnimationTicker::motion().subscriberCount();
    scene.stage->setPairs(makePairs(13));
    ASSERT_TRUE(scene.stage->isAnimatingRows());
    EXPECT_EQ(AnimationTicker::motion().subscriberCount(), subscribersBefore + 1);
    QApplication::processEvents(); // the change itself repaints the whole list

    const Clock::time_point start = scene.now;
    std::vector<qint64> frames;
    // Goes on millisecond by millisecond to find the exact moment of each frame. The bound of 400
    // ends the loop if the glide should not.
    for (qint64 ms = 1; ms <= 400 && scene.stage->isAnimatingRows(); ++ms) {
        PaintCounter paints;
        // Both clocks move together: the stage's decides where the rows are, the shared one when a
        // frame is due. Moving one alone would give ticks without motion or motion without ticks.
        scene.now = start + std::chrono::milliseconds(ms);
        ticks.advanceTo(ticksFrom.addMSecs(ms));
        QApplication::processEvents();
        if (paints.of(scene.viewport()) > 0)
            frames.push_back(ms);
    }
    // Eight frames of a 0.25 s glide at 30 a second, the last one on the first tick past its end.
    EXPECT_EQ(frames, (std::vector<qint64>{33, 67, 100, 133, 167, 200, 233, 267}));
    EXPECT_FALSE(scene.stage->isAnimatingRows());
    EXPECT_EQ(AnimationTicker::motion().subscriberCount(), subscribersBefore) << "no ticks once the rows stand";
    EXPECT_EQ(scene.stage->rowMotion(12).offset, 0);
    EXPECT_EQ(scene.bar()->value(), scene.bottom());

    // What the frames left on screen (the window's backing store) is the list as drawn afresh.
    const auto onScreen = [&] {
        QWidget &window = scene.screen.window();
        const QRect area(scene.viewport()->mapTo(&window, QPoint(0, 0)), scene.viewport()->size());
        return window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
    };
    const QImage framed = onScreen();
    scene.viewport()->repaint();
    EXPECT_EQ(framed, onScreen()) << "the last frame left a row off its place";
}

namespace {

// A following live stage whose rows glide just now: `change` began it, and a frame part of
// the way drew the rows off their places.
struct GlidingScene : RepaintScene
{
    explicit GlidingScene(int rowsAfter)
    {
        stage->setPairs(makePairs(rowsAfter));
        // The change itself repaints the whole list, with the clock's next tick, brought
        // forward here.
        FramePacedRepaint::releaseAll();
        QApplication::processEvents();
        // 100 of the 250 ms, so the rows are drawn well away from where they rest and there is
        // still motion left for the test.
        now += 100ms;
        stage->advanceMotion();
        QApplication::processEvents();
    }

    // Where the row is drawn now, across the column or the whole width.
    [[nodiscard]] QRect drawnRow(qsizetype row) const
    {
        const int glide = int(std::lround(stage->rowMotion(row).offset));
        // The resting place moved by the glide, rounded as it is for drawing. A negative glide,
        // when the list became shorter, puts the row above its place.
        return stage->rowContentRect(row).translated(0, glide - stage->scrollOffset());
    }
    [[nodiscard]] QRect drawnRowAcross(qsizetype row) const
    {
        const QRect rect = drawnRow(row);
        return {0, rect.top(), viewport()->width(), rect.height()};
    }
};

} // namespace

TEST(CaptionStageView, DuringAGlideATickOfTheNewestRowRepaintsThatRowWhereItIsDrawn)
{
    struct Case
    {
        const char *name;
        int rowsAfter; // of 12
    };
    // The two cases glide in opposite directions. With 11 rows the newest is one that was there
    // before, while with 13 it is the one still entering.
    for (const Case &c : {Case{"a row arrives", 13}, Case{"the newest row is taken away", 11}}) {
        SCOPED_TRACE(c.name);
        GlidingScene scene(c.rowsAfter);
        ASSERT_TRUE(scene.stage->isAnimatingRows());
        const qsizetype newest = c.rowsAfter - 1;
        const qsizetype steady = newest - 3;
        // A row that has arrived would be in the same place with and without the glide, and the
        // test could not tell which of the two was painted.
        ASSERT_NE(std::lround(scene.stage->rowMotion(steady).offset), 0) << "the rows are off their places";
        ASSERT_TRUE(scene.viewport()->rect().contains(scene.drawnRow(steady))) << "a gliding row in view";

        PaintCounter paints;
        // 600 ms is an odd phase, which hides the caret, so the row has a change to draw.
        scene.stage->showAnimationTick(AnimationClock::epoch().addMSecs(600));
        ASSERT_TRUE(waitUntil([&] { return paints.of(scene.viewport()) > 0; }));
        QApplication::processEvents();
        const QRegion painted = paints.regionOf(scene.viewport());
        EXPECT_TRUE(painted.contains(scene.drawnRow(newest))) << "the newest row, where it is drawn";
        EXPECT_FALSE(painted.intersects(scene.drawnRowAcross(steady).adjusted(0, 10, 0, -10)))
            << "a gliding row was drawn again; painted " << painted.boundingRect().height() << " of "
            << scene.viewport()->height() << " rows of pixels";
    }
}

TEST(CaptionStageView, DuringAGlideAChangedRowRepaintsAloneWhereItIsDrawn)
{
    struct Case
    {
        const char *name;
        qsizetype row;
        QString translation;
    };
    const Case cases[] = {
        {"the newest row's words grow", 12, QString::fromUtf8(translations[12 % sentenceCount]) + QStringLiteral(" Sí.")},
        {"the row before it gets another translation", 11, QStringLiteral("Luego el piruvato pasa a las mitocondrias.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlidingScene scene(13);
        ASSERT_TRUE(scene.stage->isAnimatingRows());
        const qsizetype steady = 9;
        ASSERT_NE(std::lround(scene.stage->rowMotion(steady).offset), 0) << "the rows are off their places";
        ASSERT_TRUE(scene.viewport()->rect().contains(scene.drawnRow(steady))) << "a gliding row in view";
        const int heightBefore = scene.stage->rowContentRect(c.row).height();

        PaintCounter paints;
        std::vector<CaptionTimelinePair> pairs = makePairs(13);
        pairs[size_t(c.row)].translation->text = c.translation;
        scene.stage->setPairs(pairs);
        ASSERT_TRUE(waitUntil([&] { return paints.of(scene.viewport()) > 0; }));
        QApplication::processEvents();
        const QRegion painted = paints.regionOf(scene.viewport());
        // Had the row changed its height, the rows above would have moved and a repaint of them
        // would mean something else.
        ASSERT_EQ(scene.stage->rowContentRect(c.row).height(), heightBefore) << "the row kept its height";
        EXPECT_TRUE(painted.contains(scene.drawnRowAcross(c.row))) << "the row, where it is drawn";
        EXPECT_FALSE(painted.intersects(scene.drawnRowAcross(steady).adjusted(0, 10, 0, -10)))
            << "a row that did not change was drawn again; painted " << painted.boundingRect().height() << " of "
            << scene.viewport()->height() << " rows of pixels";
    }
}

TEST(CaptionStageView, AGlideUnderAWidgetOverTheListsEdgeMovesWhatIsDrawnThereAndShowsWhatIsDrawnAfresh)
{
    // A splitter's handle or a resize grip that reaches over the list's edge: Qt moves no
    // pixels of a part that any widget above overlaps, so each frame of the glide would
    // draw the whole list again.
    struct Case
    {
        const char *name;
        // A width of 0 stands for the bottom edge and the whole width of the stage, otherwise it
        // is the left edge and the whole height. The first case starts 4 above the bottom edge and
        // is 8 high; the second starts 3 left of the stage and is 5 wide, so 2 columns lie over
        // it.
        QRect over; // in the stage, from its edges
    };
    const Case cases[] = {
        {"a grip over the bottom edge", QRect(0, -4, 0, 8)},
        {"a handle over the left edge", QRect(-3, 0, 5, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlidingScene scene(13);
        ASSERT_TRUE(scene.stage->isAnimatingRows());
        auto *grip = new QWidget(scene.stage);
        const QRect stage = scene.stage->rect();
        // A QRect's bottom() is the last row inside it, so one is added to get the edge itself.
        grip->setGeometry(c.over.width() == 0 ? QRect(0, stage.bottom() + 1 + c.over.y(), stage.width(), c.over.height())
                                              : QRect(c.over.x(), 0, c.over.width(), stage.height()));
        grip->show();
        grip->raise();
        QApplication::processEvents();
        const qsizetype steady = 9;
        ASSERT_NE(std::lround(scene.stage->rowMotion(steady).offset), 0) << "the rows are off their places";

        const auto frameMovesTheSteadyRow = [&] {
            PaintCounter paints;
            scene.now += 33ms;
            scene.stage->advanceMotion();
            ASSERT_TRUE(waitUntil([&] { return paints.of(scene.viewport()) > 0; }));
            QApplication::processEvents();
            const QRegion painted = paints.regionOf(scene.viewport());
            // Eight columns at each side are left out, since the strip under the widget has to be
            // painted. The handle covers 2 columns at first and 6 after its move, both inside
            // those eight.
            EXPECT_FALSE(painted.intersects(scene.drawnRowAcross(steady).adjusted(8, 10, -8, -10)))
                << "a gliding row was drawn again; painted " << painted.boundingRect().height() << " of "
                << scene.viewport()->height() << " rows of pixels";
        };
        frameMovesTheSteadyRow();
        // The widget moves further over the list between two frames: the part moved clear
        // of it follows, or Qt would draw all of that part again.
        {
            SCOPED_TRACE("after the widget moved");
            // 20 further up or 4 further in, while the glide goes on. The next frame has to work
            // with the widget's new place and not with the one it knew before.
            grip->move(grip->pos() + (c.over.width() == 0 ? QPoint(0, -20) : QPoint(4, 0)));
            frameMovesTheSteadyRow();
        }

        // What the frames left on screen is what a fresh paint of the settled list shows.
        const auto onScreen = [&] {
            QWidget &window = scene.screen.window();
            const QRect area(scene.viewport()->mapTo(&window, QPoint(0, 0)), scene.viewport()->size());
            return window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
        };
        // Twelve frames of 33 ms are 396 ms, more than what is left of a 250 ms glide. The loop
        // ends early once the rows stand.
        for (int frame = 0; frame < 12 && scene.stage->isAnimatingRows(); ++frame) {
            scene.now += 33ms;
            scene.stage->advanceMotion();
            QApplication::processEvents();
        }
        ASSERT_FALSE(scene.stage->isAnimatingRows());
        const QImage framed = onScreen();
        scene.viewport()->repaint();
        EXPECT_EQ(framed, onScreen()) << "the frames left pixels that a fresh paint does not draw";
        delete grip;
    }
}

namespace {

// The list's viewport drawn afresh at `scale` pixels a point, as the screenshots are.
QImage renderedList(const RepaintScene &scene, int scale)
{
    QImage image(scene.viewport()->size() * scale, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painting uses the same coordinates as on screen and fills `scale` times
    // the pixels each way, so positions in the picture have to be multiplied by the scale.
    image.setDevicePixelRatio(scale);
    scene.viewport()->render(&image);
    return image;
}

void settleRows(RepaintScene &scene)
{
    // Held repaints go first, then up to 30 frames of 33 ms, 990 ms in all, which is longer than
    // any transition the tests above time. The frames are advanced by hand, so no real time is
    // spent waiting.
    FramePacedRepaint::releaseAll();
    QApplication::processEvents();
    for (int frame = 0; frame < 30 && scene.stage->isAnimatingRows(); ++frame) {
        scene.now += 33ms;
        scene.stage->advanceMotion();
        QApplication::processEvents();
    }
    ASSERT_FALSE(scene.stage->isAnimatingRows());
}

} // namespace

TEST(CaptionStageView, ARowTheLiveFadeDimsIsLaidFromItsTextsAtTheFadeAsDrawnDirectly)
{
    // Each row the fade dims, one a find match, drawn directly by the row's own paint at its
    // fade over the backdrop: the same pixels but for a level of rounding.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(std::string(appearance == Appearance::dark ? "dark" : "light") + " at " + std::to_string(scale)
                         + "×");
            RepaintScene scene;
            scene.screen.desktop().setAppearance(appearance);
            QApplication::processEvents();
            const std::vector<CaptionTimelinePair> pairs = makePairs(12);
            constexpr qsizetype match = 9;
            scene.stage->setFindMatches({pairs[match].id}, std::nullopt);
            (void)renderedList(scene, scale);
            // Counted after one rendering at this scale, so the number below comes from a list
            // whose layers could be made already.
            const qint64 layeredBefore = scene.stage->layeredRowCount();
            const QImage shown = renderedList(scene, scale);
            EXPECT_GE(scene.stage->layeredRowCount() - layeredBefore, 3) << "the dimmed rows are laid from layers";

            const qsizetype newest = 11;
            const QRect first = scene.rowInViewport(newest - 6);
            const QRect last = scene.rowInViewport(newest - 1);
            // The corner of the viewport, outside the rows. The direct drawing starts from this
            // colour, so both pictures have the same ground under the faded texts.
            const QColor backdrop = shown.pixelColor(1, 1);
            QImage direct(shown.size(), QImage::Format_ARGB32_Premultiplied);
            direct.setDevicePixelRatio(scale);
            direct.fill(backdrop);
            {
                // A second painter of rows, set up with the stage's metrics and style. With other
                // settings the texts would fall elsewhere and the pictures would differ for that
                // reason.
                CaptionStageRow look;
                look.setMetrics(CaptionStageMetrics::stage());
                look.setStyle(CaptionStyle{});
                QPainter painter(&direct);
                for (qsizetype row = newest - 6; row < newest; ++row) {
                    CaptionStageRow::State state;
                    // The fade comes from this distance: row 10 is one from the newest and has
                    // 0.925, row 5 is six away and has 0.55. The newest row itself is left out, as
                    // it is not dimmed.
                    state.distanceFromLatest = newest - row;
                    state.find = row == match ? CaptionStageRow::FindMark::match : CaptionStageRow::FindMark::none;
                    const QRect rect = scene.stage->rowContentRect(row).translated(0, -scene.stage->scrollOffset());
                    look.paint(painter, QRectF(rect), pairs[size_t(row)], state, ViewEnvironment::of(scene.stage),
                               QDateTime());
                }
            }
            int inked = 0;
            int worst = 0;
            // Rows 5 to 10, less what lies above the view. The upper rows may have a negative top
            // there, and no such line exists in the picture.
            for (int y = std::max(0, first.top()) * scale; y < last.bottom() * scale; ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor got = shown.pixelColor(x, y);
                    const QColor want = direct.pixelColor(x, y);
                    worst = std::max({worst, std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                                      std::abs(got.blue() - want.blue())});
                    // Counts pixels that differ from the backdrop. Two empty pictures would agree
                    // perfectly, so a good match means something only with enough of these.
                    inked += want != backdrop ? 1 : 0;
                }
            }
            EXPECT_GT(inked, 2000) << "the rows have texts and a find mark";
            EXPECT_LE(worst, 2) << "a dimmed row laid from its texts is not the row drawn at its fade";
        }
    }
}

TEST(CaptionStageView, RowsLaidFromTheirTextsShowEachChangeOfTheirLookAsAFreshPaintDoes)
{
    struct Case
    {
        const char *name;
        // Run on two scenes, one that has been drawn before and one that has not, so it must not
        // keep anything from one call to the next.
        std::function<void(RepaintScene &)> change;
        // False for a change that touches the look of every row: then no row need be laid from a
        // layer made earlier, and the count is not checked.
        bool keepsTexts = true; // of the rows that did not change
    };
    const Case cases[] = {
        {"a caption arrives and steps the fade", [](RepaintScene &scene) { scene.stage->setPairs(makePairs(13)); }},
        {"a dimmed row's translation changes",
         [](RepaintScene &scene) {
             std::vector<CaptionTimelinePair> pairs = makePairs(12);
             pairs[9].translation->text = QStringLiteral("Luego el piruvato pasa a las mitocondrias.");
             scene.stage->setPairs(pairs);
         }},
        {"a dimmed row's source grows",
         [](RepaintScene &scene) {
             std::vector<CaptionTimelinePair> pairs = makePairs(12);
             pairs[8].source->text += QStringLiteral(" Then.");
             scene.stage->setPairs(pairs);
         }},
        {"a dimmed row becomes a find match",
         [](RepaintScene &scene) { scene.stage->setFindMatches({makePairs(12)[9].id}, std::nullopt); }},
        {"the appearance turns dark",
         [](RepaintScene &scene) { scene.screen.desktop().setAppearance(Appearance::dark); }, false},
    };
    const QDateTime tick = AnimationClock::epoch().addSecs(60);
    for (const Case &c : cases) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale) + "×");
            // Rendered before the change, so there are layers that could be out of date after it.
            // The fresh scene below is not rendered at this scale until the end.
            RepaintScene kept;
            kept.stage->showAnimationTick(tick);
            (void)renderedList(kept, scale);
            c.change(kept);
            settleRows(kept);
            // The same tick for both scenes, so the caret is in the same phase in both pictures.
            kept.stage->showAnimationTick(tick);
            const qint64 layeredBefore = kept.stage->layeredRowCount();
            const QImage shown = renderedList(kept, scale);
            if (c.keepsTexts) {
                EXPECT_GT(kept.stage->layeredRowCount(), layeredBefore) << "rows are laid from the layers kept";
            }

            RepaintScene fresh;
            c.change(fresh);
            settleRows(fresh);
            fresh.stage->showAnimationTick(tick);
            // Pictures of different parts of the list would differ whatever the layers hold.
            ASSERT_EQ(fresh.stage->scrollOffset(), kept.stage->scrollOffset());
            EXPECT_EQ(shown, renderedList(fresh, scale)) << "a layer kept shows the row as it was";
        }
    }
}

TEST(CaptionStageView, TheRowsLayersAsCaptionsKeepComingHoldOnlyTheRowsTheFadeStillSteps)
{
    // A long lecture: the layers of the rows that left the view or settled at the fade's
    // floor go, so that their memory stays that of the few rows near the newest.
    RepaintScene scene;
    // The most bytes seen in the first 17 lists, 13 to 29 rows, and in the 23 after them. The
    // heights repeat with the eight sentences and each span covers them all, so the two can be
    // compared.
    qint64 mostEarly = 0;
    qint64 mostLate = 0;
    for (int rows = 13; rows <= 52; ++rows) {
        scene.stage->setPairs(makePairs(rows));
        settleRows(scene);
        (void)renderedList(scene, 2);
        const qint64 bytes = scene.stage->rowLayerBytes();
        (rows < 30 ? mostEarly : mostLate) = std::max(rows < 30 ? mostEarly : mostLate, bytes);
    }
    const qsizetype newest = scene.stage->rowCount() - 1;
    // The rows the fade steps, at the screen's scale and the screenshots' twice that.
    const QRect row = scene.rowInViewport(newest - 1);
    // The bytes of one row at one pixel a point: its size with 12 added each way, at 4 bytes a
    // pixel.
    const qint64 oneRow = qint64(row.width() + 12) * (row.height() + 12) * 4;
    EXPECT_GT(mostEarly, 0) << "dimmed rows are kept in layers";
    EXPECT_LE(mostLate, mostEarly) << "the layers grew with the lecture";
    // Five stands for both scales together, since twice the scale takes four times the pixels: 1 +
    // 4. Eight is the number of rows allowed for, a little more than the six distances at which
    // the fade still changes.
    EXPECT_LT(mostLate, 8 * 5 * oneRow) << "more layers are kept than the rows the fade steps";
}

TEST(CaptionStageText, ABandThroughTheKeptCoverageLooksAsDrawnThroughEachGlyph)
{
    // The sheen's band at several places, over a backdrop, drawn through the glyphs' kept
    // coverage and through each glyph with a pen of the band: the same pixels but for the
    // rounding of one level in 255, and the band does show.
    struct Case
    {
        const char *name;
        qreal scale;
        QPointF at;
        double progress;
        qreal opacity;
    };
    const Case cases[] = {
        {"entering from the left", 1, {10, 6}, 0.2, 1},
        {"in the middle", 1, {10, 6}, 0.5, 1},
        {"leaving to the right", 1, {10, 6}, 0.9, 1},
        {"on a sharper screen", 2, {10, 6}, 0.5, 1},
        {"off the pixel grid", 1.5, {10.25, 6.5}, 0.6, 1},
        {"in a row fading in", 2, {10, 6}, 0.4, 0.5},
    };
    const QFont font = captionFont(TextStyle::title3, 1.0);
    const CaptionStageText label(PendingTranslationText::text(), font, 400);
    // The band is as wide as the text. With QFontMetricsF the width keeps its fraction, as the
    // band's place does.
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(PendingTranslationText::text());
    const QColor paper(250, 250, 248);
    const QColor tertiary(60, 60, 67, 76);
    QColor bright(0, 0, 0, int(PendingTranslationText::sheenOpacity * 255));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The band runs from one text width left of the text to one width right of it. At 0.5 it
        // lies exactly over the words, at 0.2 it starts 0.6 widths to their left, at 0.9 it starts
        // 0.8 widths to their right.
        const qreal left = c.at.x() + (2 * c.progress - 1) * textWidth;
        QLinearGradient band(QPointF(left, 0), QPointF(left + textWidth, 0));
        // The same colour without its alpha. Fading to another transparent colour could tint the
        // flanks of the band.
        QColor clear = bright;
        clear.setAlpha(0);
        band.setColorAt(0, clear);
        band.setColorAt(0.5, bright);
        band.setColorAt(1, clear);

        // Draws paper, the plain label and then the given sheen. The three pictures below differ
        // in that last step alone, so any difference between them is the sheen's.
        const auto render = [&](const std::function<void(QPainter &)> &sheen) {
            QImage image((QSizeF(textWidth + 40, label.height() + 12) * c.scale).toSize(),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.scale);
            image.fill(paper);
            QPainter painter(&image);
            painter.setOpacity(c.opacity);
            label.draw(painter, c.at, tertiary);
            sheen(painter);
            return image;
        };
        const QImage plain = render([](QPainter &) {});
        // The reference: the letters are filled with a pen that carries the gradient. The way
        // under test lays the same brush through the coverage kept from the glyphs.
        const QImage throughGlyphs = render([&](QPainter &painter) { label.draw(painter, c.at, QPen(QBrush(band), 0)); });
        const QImage throughCoverage = render(
            [&](QPainter &painter) { label.drawThrough(painter, c.at, QBrush(band), left, left + textWidth); });

        int largest = 0;
        int bandPixels = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb glyphs = throughGlyphs.pixel(x, y);
                const QRgb kept = throughCoverage.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(glyphs) - qRed(kept)), std::abs(qGreen(glyphs) - qGreen(kept)),
                                    std::abs(qBlue(glyphs) - qBlue(kept))});
                // Pixels changed against the label without a sheen. Without this count, two ways
                // that both drew nothing would agree.
                bandPixels += kept != plain.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_LE(largest, 1) << "a pixel differs by " << largest;
        EXPECT_GT(bandPixels, 20) << "the band shows through the glyphs";
    }
}

TEST(CaptionStageView, AnEnteringRowFadesInAsAWholeAndShowsEachChangeOfItsTextsAtOnce)
{
    struct Case
    {
        const char *name;
        bool translated;
        bool wordsChange; // between two frames of the entrance
    };
    const Case cases[] = {
        {"with its caret", true, false},
        {"with its caret, its words changing", true, true},
        {"with \"Translating…\" and its sheen", false, false},
        {"with \"Translating…\", its words changing", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The caret's blink and the sheen stand still, so that the settled list draws them
        // as the frames did.
        AnimationTicker::ManualTime ticks(AnimationClock::epoch().addSecs(60));
        RepaintScene scene;
        constexpr qsizetype entering = 12;
        std::vector<CaptionTimelinePair> pairs = makePairs(13);
        if (!c.translated)
            pairs[entering].translation.reset();
        scene.stage->setPairs(pairs);
        FramePacedRepaint::releaseAll();
        QApplication::processEvents();
        ASSERT_TRUE(scene.stage->isAnimatingRows());
        const Clock::time_point start = scene.now;
        // Times count from the start of the entrance, not from the last frame, so the calls have
        // to come in rising order.
        const auto frameAt = [&](Clock::duration at) {
            scene.now = start + at;
            scene.stage->advanceMotion();
            QApplication::processEvents();
        };
        // Read before the first frame at 33 ms. Of the three frames the test asks for two laid
        // from the layer, or one when the words change and the layer has to be made again.
        const qint64 layeredBefore = scene.stage->layeredRowCount();
        frameAt(33ms);
        frameAt(67ms);
        if (c.wordsChange) {
            if (c.translated)
                pairs[entering].translation->text = QStringLiteral("Allí, el ciclo de Krebs libera dióxido de carbono.");
            else
                pairs[entering].source->text = QStringLiteral("There, the Krebs cycle releases carbon dioxide.");
            // The layer drawn so far shows the old words. The frame at 100 ms has to show the new
            // ones, at the same point of the fade as if nothing had changed.
            scene.stage->setPairs(pairs);
            FramePacedRepaint::releaseAll();
            QApplication::processEvents();
        }
        frameAt(100ms);
        const qint64 layered = scene.stage->layeredRowCount() - layeredBefore;
        const CaptionStageRow::Motion motion = scene.stage->rowMotion(entering);
        // Near 0 the row could hardly be seen and near 1 it could hardly be told from the settled
        // one, so the comparison needs a value between.
        ASSERT_GT(motion.opacity, 0.2);
        ASSERT_LT(motion.opacity, 0.9);
        const int moved = int(std::lround(motion.offset));

        // What the frame left on screen (the window's backing store), and the list drawn at
        // twice the pixels, as the screenshots are.
        const auto onScreen = [&] {
            QWidget &window = scene.screen.window();
            const QRect area(scene.viewport()->mapTo(&window, QPoint(0, 0)), scene.viewport()->size());
            return window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
        };
        const auto doubled = [&] {
            QImage image(scene.viewport()->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            scene.viewport()->render(&image);
            return image;
        };
        const QImage framed = onScreen();
        const QImage framedDoubled = doubled();
        // Well past the entrance, so the row is at full opacity and in its place. The pictures
        // taken from now on are what the earlier ones are measured against.
        frameAt(1s);
        ASSERT_FALSE(scene.stage->isAnimatingRows());
        scene.viewport()->repaint();

        // Each pixel of the entering row is the backdrop's colour moved the fade's share of
        // the way to the settled row's, the whole row alike.
        const QRect rest = scene.rowInViewport(entering);
        const auto compare = [&](const QImage &shown, const QImage &fresh, int scale) {
            const QColor backdrop = fresh.pixelColor(1, rest.top() * scale);
            int inked = 0;
            int worst = 0;
            for (int y = rest.top() * scale; y < rest.bottom() * scale; ++y) {
                // The settled row is read at y and the entering one where it was drawn, `moved`
                // points further down. The motion is in points, so it is multiplied by the scale.
                // What fell outside the picture is skipped.
                const int shownY = y + moved * scale;
                if (shownY < 0 || shownY >= shown.height())
                    continue;
                for (int x = 0; x < rest.width() * scale; ++x) {
                    const QColor row = fresh.pixelColor(x, y);
                    const QColor got = shown.pixelColor(x, shownY);
                    const auto off = [&](int from, int to, int value) {
                        // The distance from the blend that is expected: with a backdrop of 250, a
                        // settled pixel of 50 and an opacity of 0.6 the value should be 250 - 0.6
                        // × 200 = 130. Rounding up counts a part of a level as a whole one.
                        return int(std::ceil(std::abs(value - (from + motion.opacity * (to - from)))));
                    };
                    worst = std::max({worst, off(backdrop.red(), row.red(), got.red()),
                                      off(backdrop.green(), row.green(), got.green()),
                                      off(backdrop.blue(), row.blue(), got.blue())});
                    inked += row != backdrop ? 1 : 0;
                }
            }
            EXPECT_GT(inked, 200) << "the row has texts to fade in";
            // A few levels of rounding: the sheen's band is blended through the glyphs on its own.
            EXPECT_LE(worst, 10) << "the entering row at " << scale << "× is not the settled row at the fade's opacity";
        };
        compare(framed, onScreen(), 1);
        // The doubled picture is drawn afresh and the other is what the frames left on screen, so
        // both ways of painting the entering row are held to the same rule.
        compare(framedDoubled, doubled(), 2);
        // Drawn once, and laid from its layer on the frames after while nothing changed.
        EXPECT_GE(layered, c.wordsChange ? 1 : 2) << "the frames drew the entering row's texts again";
    }
}
