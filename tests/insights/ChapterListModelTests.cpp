// The rows of a recording's chapter list: which chapter is marked as playback moves, which
// rows a step of playback announces as changed, and when entering a chapter is said.

#include "insights/ChapterListModel.h"

#include "support/TestStrings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

// The last field is derived from the id, so "c1" gets "c1-seg" and chapters with different ids
// never share it.
RecordingChapter chapterAt(const char *id, const char *title, qint64 startMs)
{
    return RecordingChapter{s(id), s(title), startMs, s(id) + s("-seg")};
}

// Chapters at 0, 1:00 and 2:00 of recording "r1".
std::vector<RecordingChapter> threeChapters()
{
    return {chapterAt("c1", "Welcome", 0), chapterAt("c2", "Entropy", 60'000), chapterAt("c3", "Heat engines", 120'000)};
}

// The rows a change announced, each dataChanged as the set of rows it covered.
class ChangedRows
{
public:
    // The model must outlive this object's use of it. The connection is tied to m_context, so it
    // ends with this recorder and the lambda cannot write into rows that are gone.
    explicit ChangedRows(ChapterListModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             // A signal covering rows 0 to 2 adds 0, 1 and 2 but counts as one
                             // signal. That difference lets a test tell a range announcement from
                             // separate rows.
                             for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                                 m_rows.insert(row);
                             ++m_signals;
                         });
    }

    // Returns the rows gathered since the last call and starts afresh, clearing the signal count
    // too. Read signalCount() before calling this, or it will be 0.
    [[nodiscard]] std::set<int> take()
    {
        m_signals = 0;
        return std::exchange(m_rows, {});
    }
    [[nodiscard]] int signalCount() const { return m_signals; }

private:
    QObject m_context;
    std::set<int> m_rows;
    int m_signals = 0;
};

// Each case uses a fresh model, so the expected index depends on the loaded recording and position
// alone. A chapter begins exactly at its start time: 59'999 is still in the first, 60'000 is in
// the second, and the last one has no end.
TEST(ChapterListModel, TheMarkFollowsThePositionOfTheLoadedRecordingOnly)
{
    const std::optional<QString> r1 = s("r1");
    const std::optional<QString> r2 = s("r2");
    const struct
    {
        const char *name;
        std::optional<QString> loaded;
        qint64 positionMs;
        std::optional<qsizetype> current;
    } cases[] = {
        {"nothing loaded", std::nullopt, 61'000, std::nullopt},
        {"the first chapter's start at 0", r1, 0, 0},
        {"inside the first chapter", r1, 59'999, 0},
        {"the second chapter's first moment", r1, 60'000, 1},
        {"past the last chapter's start", r1, 3'600'000, 2},
        {"another recording at the same moment", r2, 60'000, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChapterListModel model;
        // The tester watches the model's signals and structure and aborts on a breach of the item
        // model contract, so a wrong announcement fails even where no expectation looks for it.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setChapters(threeChapters(), s("r1"));
        model.setPlayback(c.loaded, c.positionMs);
        EXPECT_EQ(model.currentIndex(), c.current);
        // An empty optional equals no row, so with no current chapter this demands that every row
        // reads as unmarked.
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.index(row).data(ChapterListModel::isCurrentRole).toBool(), c.current == row) << row;
    }
}

// The steps share one model and each expects only the difference from the step before, so their
// order matters. The seek from 60'010 to 130'000 moves the mark from row 1 to row 2 and announces
// those two.
TEST(ChapterListModel, AStepOfPlaybackAnnouncesOnlyTheRowsWhoseMarkMoved)
{
    ChapterListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setChapters(threeChapters(), s("r1"));
    ChangedRows changed(model);

    const struct
    {
        const char *name;
        std::optional<QString> loaded;
        qint64 positionMs;
        // Going back from the third chapter to the first expects rows 0 and 2 without row 1, which
        // a single range signal could not express. Loading another recording announces row 0
        // because it loses the mark; playing on there changes nothing further.
        std::set<int> rows;
    } steps[] = {
        {"loaded in the first chapter", s("r1"), 1'000, {0}},
        {"a tick within it", s("r1"), 1'033, {}},
        {"the same position again", s("r1"), 1'033, {}},
        {"into the second", s("r1"), 60'010, {0, 1}},
        {"a seek to the third", s("r1"), 130'000, {1, 2}},
        {"back to the first", s("r1"), 2'000, {0, 2}},
        {"another recording loaded", s("r2"), 2'000, {0}},
        {"it plays on", s("r2"), 70'000, {}},
        {"unloaded", std::nullopt, 0, {}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        model.setPlayback(step.loaded, step.positionMs);
        // Taken before take(), which resets the count.
        const int signalCount = changed.signalCount();
        EXPECT_EQ(changed.take(), step.rows);
        // One signal per row: a view repaints each row alone, not the range between.
        EXPECT_EQ(signalCount, int(step.rows.size()));
    }
}

// The signal marks a move into a chapter, not the state of being in one. The first position after
// chapters are set only establishes where playback is.
TEST(ChapterListModel, EnteringAChapterIsSaidOnceAndNeverOnTheFirstReading)
{
    ChapterListModel model;
    // The first chapter starts at 5'000 so that a position before all chapters exists. Leaving to
    // there is silent, and coming back to the same chapter is announced again.
    model.setChapters({chapterAt("a", "Opening", 5'000), chapterAt("b", "Proofs", 9'000)}, s("r1"));
    QSignalSpy entered(&model, &ChapterListModel::currentChapterEntered);

    const struct
    {
        const char *name;
        qint64 positionMs;
        // The rows the signal carried during this step; the spy is cleared before each one.
        std::vector<int> said;
    } steps[] = {
        {"first reading, already inside a chapter", 6'000, {}},
        {"a tick in the same chapter", 6'033, {}},
        {"into the next", 9'000, {1}},
        {"a tick there", 9'500, {}},
        {"back before the first chapter", 1'000, {}},
        {"into the first again", 5'000, {0}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        entered.clear();
        model.setPlayback(s("r1"), step.positionMs);
        std::vector<int> said;
        for (const QList<QVariant> &arguments : std::as_const(entered))
            said.push_back(arguments.first().toInt());
        EXPECT_EQ(said, step.said);
    }

    // The chapters of another recording start afresh: their first reading says nothing.
    entered.clear();
    model.setChapters({chapterAt("x", "Other", 1'000), chapterAt("y", "Later", 2'000)}, s("r2"));
    // 2'500 lies in the second of the new chapters and is the first reading for them, so it stays
    // silent. The step to 1'500 then enters the first one, which shows that moving backwards
    // counts as entering too.
    model.setPlayback(s("r2"), 2'500);
    EXPECT_EQ(entered.count(), 0);
    model.setPlayback(s("r2"), 1'500);
    EXPECT_EQ(entered.count(), 1);
}

// When all chapters start at 0, none becomes current at any position, not even the last. A single
// chapter at 0 with later ones after it does become current, as the earlier cases with
// threeChapters() show.
TEST(ChapterListModel, ChaptersAtZeroAreNeverCurrentAndSayNothing)
{
    ChapterListModel model;
    model.setChapters({chapterAt("a", "One", 0), chapterAt("b", "Two", 0), chapterAt("c", "Three", 0)}, s("r1"));
    QSignalSpy entered(&model, &ChapterListModel::currentChapterEntered);
    for (const qint64 positionMs : {0, 1'000, 600'000}) {
        model.setPlayback(s("r1"), positionMs);
        EXPECT_EQ(model.currentIndex(), std::nullopt) << positionMs;
    }
    EXPECT_EQ(entered.count(), 0);
}

TEST(ChapterListModel, NewChaptersAndPlayabilityAnnounceTheRowsTheyChange)
{
    ChapterListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setChapters(threeChapters(), s("r1"));
    // Puts the mark on row 1 before recording begins, and gives the model a position it must still
    // know when the chapters are replaced at the end.
    model.setPlayback(s("r1"), 65'000);
    ChangedRows changed(model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // The same chapters again change nothing.
    model.setChapters(threeChapters(), s("r1"));
    EXPECT_EQ(changed.take(), std::set<int>());

    // A renamed chapter changes its row only.
    std::vector<RecordingChapter> renamed = threeChapters();
    // Only the title differs while the id stays, so the model has to update the row in place. The
    // reset count of 0 below matters because a reset would make a view drop its selection and
    // scroll state.
    renamed[2].title = s("Engines");
    model.setChapters(renamed, s("r1"));
    EXPECT_EQ(changed.take(), std::set<int>{2});
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.index(2).data(Qt::DisplayRole).toString(), s("Engines"));

    // Playability words every row's jump.
    model.setCanPlay(true);
    EXPECT_EQ(changed.take(), (std::set<int>{0, 1, 2}));
    // Setting the value it already has must announce nothing.
    model.setCanPlay(true);
    EXPECT_EQ(changed.take(), std::set<int>());

    // Other chapters replace the rows, and the mark follows the known position at once.
    model.setChapters({chapterAt("n1", "Start", 10'000), chapterAt("n2", "End", 50'000)}, s("r1"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    // The position is still 65'000, past the 50'000 start of the second new chapter, so row 1 is
    // current without another setPlayback call.
    EXPECT_EQ(model.currentIndex(), 1);
}

// Minutes are not folded into hours: 6'000'000 ms is 100 minutes and reads 100:00. A negative
// start reads as 00:00. Markup in a title is passed on literally, and the verb changes with
// playability while the time does not.
TEST(ChapterListModel, RowsCarryTheTimeTitleAndWhatAScreenReaderSays)
{
    ChapterListModel model;
    model.setChapters({chapterAt("a", "Entropy <b>rises</b>", 83'000), chapterAt("b", "Late", 6'000'000),
                       chapterAt("c", "Odd", -1)},
                      s("r1"));
    const struct
    {
        int row;
        bool canPlay;
        const char *time;
        const char *help;
        const char *name;
    } rows[] = {
        {0, true, "01:23", "Play from 01:23", "Play from 01:23 \u2014 Entropy <b>rises</b>"},
        {0, false, "01:23", "Jump to 01:23", "Jump to 01:23 \u2014 Entropy <b>rises</b>"},
        {1, false, "100:00", "Jump to 100:00", "Jump to 100:00 \u2014 Late"},
        {2, true, "00:00", "Play from 00:00", "Play from 00:00 \u2014 Odd"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        model.setCanPlay(r.canPlay);
        const QModelIndex index = model.index(r.row);
        EXPECT_EQ(index.data(ChapterListModel::startTextRole).toString(), s(r.time));
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), s(r.help));
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), s(r.name));
        EXPECT_EQ(index.data(ChapterListModel::canPlayRole).toBool(), r.canPlay);
    }
}

} // namespace
