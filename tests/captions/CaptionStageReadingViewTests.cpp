// What a screen reader hears of the caption stage: the new captions it speaks (once they
// have settled, at most one per gap, only on the main window's live stage, never history),
// the rows it reports as they come into the list, and the row the keyboard is on.

#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageModel.h"
#include "captions/CaptionStageView.h"
#include "CaptionTestSupport.h"
#include "kit/AccessibilityAnnouncement.h"
#include "support/AccessibilityEventLog.h"
#include "support/EventLoopWaits.h"
#include "support/ScreenshotStage.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using ReadingClock = CaptionStageView::Clock;

// Entry i here and entry i of readingTranslations are one caption in two languages, so the two
// arrays have to stay in step: a line added, removed or moved in one needs the same in the other.
const char *const readingSources[] = {
    "Today we look at how cells turn food into energy.",
    "The first step happens in the cytoplasm and is called glycolysis.",
    "It splits one glucose molecule into two molecules of pyruvate.",
    "Then the pyruvate moves into the mitochondria.",
    "There, the citric acid cycle releases carbon dioxide.",
};
const char *const readingTranslations[] = {
    "Hoy vemos cómo las células convierten los alimentos en energía.",
    "El primer paso ocurre en el citoplasma y se llama glucólisis.",
    "Divide una molécula de glucosa en dos moléculas de piruvato.",
    "Luego el piruvato entra en las mitocondrias.",
    "Allí, el ciclo del ácido cítrico libera dióxido de carbono.",
};
// Counted from the sources alone, yet readingPair() and spokenLine() use it as the modulus for
// both arrays, so a shorter translation array would be read past its end.
constexpr int readingLineCount = int(std::size(readingSources));

// Builds a caption from its number alone: index 6 gives the id "r6", the start 24000 ms and the
// texts of entry 1 (6 % 5). Texts repeat after five captions while ids and starts do not, so equal
// words can still belong to two captions. With `translated` false the translation stays unset.
CaptionTimelinePair readingPair(int index, bool translated = true)
{
    CaptionTimelinePair pair;
    pair.id = QStringLiteral("r%1").arg(index);
    pair.startMs = qint64(index) * 4000;
    // constData() points into this array, so it is a named local that outlives both calls below.
    // The joined translation id is a temporary, which lasts until the call it is passed to has
    // returned.
    const QByteArray id = pair.id.toUtf8();
    pair.source = CaptionTest::source(id.constData(), pair.startMs);
    pair.source->text = QString::fromUtf8(readingSources[index % readingLineCount]);
    if (translated) {
        pair.translation = CaptionTest::translation((id + ":translation").constData(), pair.startMs);
        pair.translation->text = QString::fromUtf8(readingTranslations[index % readingLineCount]);
    }
    return pair;
}

// Captions 0 to count - 1, alike on every call. Caption `count` is therefore the next to arrive,
// and a longer list made later reads as the same list grown at its end.
std::vector<CaptionTimelinePair> readingPairs(int count)
{
    std::vector<CaptionTimelinePair> pairs;
    for (int i = 0; i < count; ++i)
        pairs.push_back(readingPair(i));
    return pairs;
}

// A shown stage, English to Spanish, on a test clock.
struct ReadingScene
{
    ScreenshotStage screen{QSize(640, 420)};
    CaptionStageView *stage = new CaptionStageView;
    // Time stands still unless a test moves it, so however long the event loop takes, the gap
    // between announcements does not run out by itself.
    ReadingClock::time_point now = ReadingClock::time_point{} + 1000h;

    explicit ReadingScene(CaptionStageView::Mode mode)
    {
        // The clock reads `now` through `this`, so a scene has to stay where it was built: in a
        // copy the stage would still read the time of the original.
        stage->setClock([this] { return now; });
        stage->setLanguages(LanguageCode::english, LanguageCode::spanish);
        stage->setMode(mode);
        screen.setContent(stage, Qt::Alignment());
    }

    void show()
    {
        screen.window().show();
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
};

// A live stage's rows, grown and changed as captions arrive, and what its window speaks.
struct SpokenStage
{
    // Members are built in the order of their declaration, scene, pairs and then log, and all
    // before this body runs. The log therefore exists before the first rows are set and the window
    // is shown.
    explicit SpokenStage(int rows, CaptionStageView::Mode mode = CaptionStageView::Mode::live(false))
        : scene(mode)
        , pairs(readingPairs(rows))
    {
        scene.stage->setPairs(pairs);
        scene.show();
    }

    // The caption `pair` arrives: a new row, or an update of the newest one.
    void arrive(const CaptionTimelinePair &pair)
    {
        // Only the newest id is compared. The same id replaces that caption in place, any other is
        // appended, so an update of an older caption passed here would end up as a second row with
        // its id.
        if (!pairs.empty() && pairs.back().id == pair.id)
            pairs.back() = pair;
        else
            pairs.push_back(pair);
        scene.stage->setPairs(pairs);
    }
    void later(std::chrono::milliseconds by) { scene.now += by; }

    [[nodiscard]] QStringList spoken()
    {
        // What the window has announced since the log began, not what is new since the last call.
        // Asking twice gives the same list, and a test that expects one line fails as soon as a
        // second is spoken.
        return log.announced(&scene.screen.window());
    }

    ReadingScene scene;
    std::vector<CaptionTimelinePair> pairs;
    AccessibilityEventLog log;
};

// What is spoken of caption `index` of the fixtures: its lines without the time stamp.
QString spokenLine(int index)
{
    // The two-argument form of arg() fills both places in one pass, so a percent sign and digit
    // inside a caption's own text would not be taken for a place to fill.
    return QStringLiteral("English: %1, Español: %2")
        .arg(QString::fromUtf8(readingSources[index % readingLineCount]),
             QString::fromUtf8(readingTranslations[index % readingLineCount]));
}

// Three rows are there from the start, so caption 3 is new. Its first step appends a row and the
// other steps update it under the same id, which makes all five steps the life of one caption.
TEST(CaptionStageView, SpeaksANewCaptionOnceWhenItHasSettledNeverWhileItIsTyped)
{
    SpokenStage speaking(3);
    speaking.scene.stage->setAnnouncesCaptions(true);
    const struct
    {
        const char *what;
        bool sourceFinal;
        bool translated;
        bool translationFinal;
        // Whether the line is in the log after this step. The log accumulates, so the last two
        // steps expect the same single line: said at the fourth, not said again at the fifth.
        bool spoken;
    } steps[] = {
        {"the line being typed", false, false, false, false},
        {"the line settled, its translation on its way", true, false, false, false},
        {"the translation being typed", true, true, false, false},
        {"the translation settled", true, true, true, true},
        {"the same caption again", true, true, true, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        CaptionTimelinePair pair = readingPair(3, step.translated);
        pair.source->isFinal = step.sourceFinal;
        // The first two steps have no translation to mark, and dereferencing the unset one would
        // be undefined.
        if (pair.translation)
            pair.translation->isFinal = step.translationFinal;
        speaking.arrive(pair);
        EXPECT_EQ(speaking.spoken(), step.spoken ? QStringList{spokenLine(3)} : QStringList{});
    }

    // A corrected translation of a caption already spoken is not spoken again.
    speaking.later(10s);
    // The id is still "r3" and only the words differ, so what counts as already spoken goes by the
    // caption and not by its text.
    CaptionTimelinePair corrected = readingPair(3);
    corrected.translation->text = QStringLiteral("Luego el piruvato pasa a las mitocondrias.");
    speaking.arrive(corrected);
    EXPECT_EQ(speaking.spoken(), QStringList{spokenLine(3)});
}

TEST(CaptionStageView, CaptionsSettlingWithinTheGapAreFoldedIntoTheNewestSpokenWhenItEnds)
{
    SpokenStage speaking(3);
    speaking.scene.stage->setAnnouncesCaptions(true);
    // Taken before the first caption is spoken, because the gap runs from that announcement.
    // Captions 4 and 5 arrive 1 s and 2 s later, and the pending time is still start plus one gap:
    // later arrivals do not push it back.
    const ReadingClock::time_point start = speaking.scene.now;
    speaking.arrive(readingPair(3));
    ASSERT_EQ(speaking.spoken(), QStringList{spokenLine(3)});

    speaking.later(1s);
    speaking.arrive(readingPair(4));
    speaking.later(1s);
    speaking.arrive(readingPair(5));
    EXPECT_EQ(speaking.spoken(), QStringList{spokenLine(3)}) << "within the gap nothing more is said";
    EXPECT_EQ(speaking.scene.stage->pendingAnnouncementAt(), start + CaptionStageView::announcementGap);

    // The gap ends: the newest caption is said, the one before it never.
    speaking.scene.now = start + CaptionStageView::announcementGap;
    // No caption arrives here to set things off. Moving the clock speaks nothing by itself, so the
    // event loop has to turn until the stage acts on its own pending announcement.
    EXPECT_TRUE(waitUntil([&] { return speaking.spoken().size() == 2; }));
    EXPECT_EQ(speaking.spoken(), (QStringList{spokenLine(3), spokenLine(5)}));
    EXPECT_FALSE(speaking.scene.stage->pendingAnnouncementAt());

    // After a quiet gap a new caption is said at once.
    speaking.later(CaptionStageView::announcementGap + 1s);
    speaking.arrive(readingPair(6));
    EXPECT_EQ(speaking.spoken(), (QStringList{spokenLine(3), spokenLine(5), spokenLine(6)}));
}

TEST(CaptionStageView, HistoryIsHeardSilentlyAndOnlyTheMainWindowsLiveStageSpeaks)
{
    CaptionRowModel hostRows; // outlives the stages that view it
    const struct
    {
        const char *what;
        // Gets a shown, empty stage and brings it to the state under test. Where announcements are
        // switched on, that comes before the last change, so the silence that follows is not owed
        // to the switch being off.
        std::function<void(SpokenStage &)> bringHistory;
        bool speaksTheNextCaption;
    } cases[] = {
        {"a transcript brought into the empty list",
         [](SpokenStage &speaking) {
             speaking.scene.stage->setAnnouncesCaptions(true);
             speaking.pairs = readingPairs(5);
             speaking.scene.stage->setPairs(speaking.pairs);
         },
         true},
        {"a switch to other rows",
         [&hostRows](SpokenStage &speaking) {
             speaking.scene.stage->setAnnouncesCaptions(true);
             speaking.pairs = readingPairs(5);
             hostRows.setRows(speaking.pairs);
             speaking.scene.stage->setRowModel(&hostRows);
         },
         true},
        {"a recording played back turns live",
         [](SpokenStage &speaking) {
             speaking.scene.stage->setMode(CaptionStageView::Mode::playback(std::nullopt));
             speaking.scene.stage->setAnnouncesCaptions(true);
             // This caption arrives during playback with announcements on and stays unspoken.
             // Turning live afterwards must not say it late either.
             speaking.arrive(readingPair(int(speaking.pairs.size())));
             speaking.scene.stage->setMode(CaptionStageView::Mode::live(false));
         },
         true},
        {"a recording played back",
         [](SpokenStage &speaking) {
             speaking.scene.stage->setMode(CaptionStageView::Mode::playback(std::nullopt));
             speaking.scene.stage->setAnnouncesCaptions(true);
         },
         false},
        {"the floating window's stage", [](SpokenStage &) {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SpokenStage speaking(0);
        c.bringHistory(speaking);
        EXPECT_EQ(speaking.spoken(), QStringList{});

        // The next caption's number is the count of rows the stage now shows: 5 after a transcript
        // or a switch to the host's rows, 1 after the recording that turned live, 0 in the last
        // two cases.
        const int next = int(speaking.scene.stage->model().rowCount());
        // A stage that views a host's model does not show what setPairs() gives it, so the next
        // caption has to come through that model to be seen at all.
        if (&speaking.scene.stage->model().rows() == &hostRows) {
            speaking.pairs.push_back(readingPair(next));
            hostRows.setRows(speaking.pairs);
        } else {
            speaking.arrive(readingPair(next));
        }
        EXPECT_EQ(speaking.spoken(), c.speaksTheNextCaption ? QStringList{spokenLine(next)} : QStringList{});
        speaking.scene.stage->setRowModel(nullptr);
    }
}

TEST(CaptionStageView, RowsComingIntoViewAreNewItemsOfTheListAndOtherRowsReorderIt)
{
    SpokenStage speaking(3);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(speaking.scene.stage);
    ASSERT_NE(list, nullptr);
    speaking.arrive(readingPair(3, false));
    const QList<AccessibilityEventLog::Entry> created = speaking.log.of(QAccessible::ObjectCreated);
    ASSERT_EQ(created.size(), 1);
    const auto [first, end] = speaking.scene.stage->visibleRows();
    ASSERT_EQ(end, 4) << "the new row is in view";
    EXPECT_EQ(created[0].object, speaking.scene.stage);
    // Children are counted from the first row in view, not from the first row of the list: with
    // rows 1 to 3 in view, row 3 is child 2.
    EXPECT_EQ(created[0].child, int(3 - first));
    EXPECT_EQ(created[0].role, QAccessible::ListItem);
    EXPECT_EQ(created[0].name, speaking.scene.stage->model().index(3).data(Qt::AccessibleTextRole).toString());

    // Its translation arrives: the same item, nothing new.
    speaking.arrive(readingPair(3));
    EXPECT_EQ(speaking.log.of(QAccessible::ObjectCreated).size(), 1);

    // Other rows altogether: the list's children change as a whole.
    CaptionRowModel hostRows;
    hostRows.setRows(readingPairs(2));
    speaking.scene.stage->setRowModel(&hostRows);
    EXPECT_EQ(speaking.log.of(QAccessible::ObjectReorder, speaking.scene.stage).size(), 1);
    // hostRows was declared after the stage and so is destroyed before it. Taking the model away
    // first means the stage does not view it at that moment.
    speaking.scene.stage->setRowModel(nullptr);
}

// A list with a button before it in the tab order, in an active window.
struct FocusedStage
{
    ScreenshotStage screen{QSize(640, 420)};
    QPushButton *before = new QPushButton(QStringLiteral("Before"));
    CaptionStageView *stage = new CaptionStageView;
    ReadingClock::time_point now = ReadingClock::time_point{} + 1000h;

    FocusedStage()
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(before);
        layout->addWidget(stage, 1);
        stage->setClock([this] { return now; });
        stage->setLanguages(LanguageCode::english, LanguageCode::spanish);
        // Paused: the newest row draws no caret, so that what is drawn holds still.
        stage->setMode(CaptionStageView::Mode::live(true));
        // Thirty rows make row 29 the newest and leave enough of the list out of view for Home,
        // End and the page keys to have somewhere to go.
        stage->setPairs(readingPairs(30));
        screen.setContent(content, Qt::Alignment());
        screen.window().show();
        screen.window().activateWindow();
    }

    [[nodiscard]] QWidget *viewport() const
    {
        return stage->findChild<QAbstractScrollArea *>(QStringLiteral("caption-stage-list"))->viewport();
    }
    [[nodiscard]] QString rowName(qsizetype row) const
    {
        return stage->model().index(int(row)).data(Qt::AccessibleTextRole).toString();
    }
};

TEST(CaptionStageView, TabLandsOnTheNamedListAndItsCurrentRowShowsARingOnlyWhileItHasTheFocus)
{
    FocusedStage keys;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&keys.screen.window()));
    keys.before->setFocus(Qt::OtherFocusReason);
    // The picture taken next is the reference for two later comparisons of the whole viewport. A
    // list still on its way to the end would make them differ for reasons other than the ring.
    ASSERT_TRUE(waitUntil([&] { return keys.stage->isFollowingLatest() && keys.stage->visibleRows().second == 30; }));
    const QImage unfocused = keys.viewport()->grab().toImage();

    // Started after the button got the focus, so the first entry for the stage comes from the Tab
    // key.
    AccessibilityEventLog log;
    QTest::keyClick(keys.before, Qt::Key_Tab);
    ASSERT_TRUE(keys.stage->hasFocus());
    ASSERT_TRUE(keys.stage->findChild<QWidget *>(QStringLiteral("caption-stage-list"))->hasFocus());
    // The list itself, by its name, then the row the reader is at: the newest in view.
    const QList<AccessibilityEventLog::Entry> listFocus = log.of(QAccessible::Focus, keys.stage);
    ASSERT_FALSE(listFocus.empty());
    EXPECT_EQ(listFocus[0].child, -1);
    EXPECT_EQ(listFocus[0].name, QStringLiteral("Listening content from English to Español"));
    // The list's own focus event is there at once, the one for its row follows through the event
    // loop, hence the wait for the second.
    ASSERT_TRUE(waitUntil([&] { return log.of(QAccessible::Focus, keys.stage).size() == 2; }));
    const auto [first, end] = keys.stage->visibleRows();
    EXPECT_EQ(keys.stage->currentRow(), 29);
    EXPECT_EQ(log.of(QAccessible::Focus, keys.stage)[1].child, int(29 - first));
    EXPECT_EQ(log.of(QAccessible::Focus, keys.stage)[1].name, keys.rowName(29));
    EXPECT_TRUE(keys.stage->showsCurrentRow());
    EXPECT_NE(keys.viewport()->grab().toImage(), unfocused) << "the current row shows its ring";

    // Without the focus the list looks as before.
    QTest::keyClick(keys.stage, Qt::Key_Backtab);
    ASSERT_TRUE(keys.before->hasFocus());
    EXPECT_FALSE(keys.stage->showsCurrentRow());
    EXPECT_EQ(keys.viewport()->grab().toImage(), unfocused);

    // A click gives the list the focus without a ring, until a key moves the row.
    QTest::mouseClick(keys.viewport(), Qt::LeftButton, {}, keys.viewport()->rect().center());
    ASSERT_TRUE(keys.stage->hasFocus());
    EXPECT_FALSE(keys.stage->showsCurrentRow());
    QTest::keyClick(keys.stage, Qt::Key_Up);
    EXPECT_TRUE(keys.stage->showsCurrentRow());
}

TEST(CaptionStageView, KeysMoveTheCurrentRowIntoViewAndReportItAsTheListsFocusedItem)
{
    FocusedStage keys;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&keys.screen.window()));
    std::vector<qint64> played;
    keys.stage->setTimestampTapHandler([&played](qint64 startMs) { played.push_back(startMs); });
    // The reason matters: the list shows its ring for a focus that came by key, and not for one
    // that came by a click.
    keys.stage->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keys.stage->hasFocus());
    // Delivered here, or it would land in the log of the first move, which expects exactly one
    // focus event.
    QCoreApplication::sendPostedEvents(); // the focus of the row it arrived at
    ASSERT_EQ(keys.stage->currentRow(), 29);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(keys.stage);
    ASSERT_NE(list, nullptr);

    const struct
    {
        const char *what;
        Qt::Key key;
        // The row expected afterwards, or -1 for the page keys, whose landing place depends on the
        // height of the rows. For these the test asks only that the row changed.
        qsizetype row;
        // Down to row 29 does not follow again although it is the newest row. Of these keys End
        // alone does.
        bool following;
    } moves[] = {
        {"up a row leaves the live edge", Qt::Key_Up, 28, false},
        {"down again", Qt::Key_Down, 29, false},
        {"down at the end stays", Qt::Key_Down, 29, false},
        {"to the first row", Qt::Key_Home, 0, false},
        {"up at the top stays", Qt::Key_Up, 0, false},
        {"a page down", Qt::Key_PageDown, -1, false},
        {"to the newest row, following again", Qt::Key_End, 29, true},
        {"a page up", Qt::Key_PageUp, -1, false},
    };
    for (const auto &move : moves) {
        SCOPED_TRACE(move.what);
        AccessibilityEventLog log;
        const qsizetype from = *keys.stage->currentRow();
        QTest::keyClick(keys.stage, move.key);
        (void)waitUntil([&] { return !keys.stage->isScrollAnimating(); });
        const qsizetype row = *keys.stage->currentRow();
        if (move.row >= 0) {
            EXPECT_EQ(row, move.row);
        } else {
            EXPECT_NE(row, from) << "a page moves by more than the row";
        }
        EXPECT_EQ(keys.stage->isFollowingLatest(), move.following);

        // In view, and the bridge hears of it as the list's focused item.
        const auto [first, end] = keys.stage->visibleRows();
        ASSERT_TRUE(row >= first && row < end) << first << ".." << end;
        const QList<AccessibilityEventLog::Entry> focus = log.of(QAccessible::Focus, keys.stage);
        // One event for each key, also for the two that leave the row where it was, so the reader
        // of the screen hears the row again at either end.
        ASSERT_EQ(focus.size(), 1);
        EXPECT_EQ(focus[0].child, int(row - first));
        EXPECT_EQ(focus[0].name, keys.rowName(row));
        QAccessibleInterface *item = list->focusChild();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(list->indexOfChild(item), int(row - first));
        EXPECT_TRUE(item->state().focused);
        EXPECT_TRUE(item->state().selected);
        // The neighbour above is a child of the list only while it is in view. With the current
        // row first, as after Home, its index would be -1.
        if (row > first) {
            EXPECT_FALSE(list->child(int(row - first - 1))->state().focused);
        }
    }

    // Return plays from the current row, as its time stamp does.
    QTest::keyClick(keys.stage, Qt::Key_Return);
    // The list holds one entry, so moving through the rows played nothing and Return played once,
    // with the row's start: row number times 4000 ms.
    EXPECT_EQ(played, std::vector<qint64>{readingPair(int(*keys.stage->currentRow())).startMs});
}

} // namespace
