// Chapters of a recording from its insights, the chapter playing at a moment, the texts of
// the time chips, and what a jump to a moment does.

#include "captions/RecordingChapters.h"
#include "captions/RecordingLinkAction.h"

#include "CaptionTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <variant>

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of RecordingLinkAction, outside the anonymous one below. The last
// branch takes whatever is neither Scroll nor Seek to be Play; with a further alternative in the
// variant, std::get would throw there, so add a branch along with it.
void PrintTo(const RecordingLinkAction &link, std::ostream *out)
{
    if (const auto *scroll = std::get_if<RecordingLinkAction::Scroll>(&link.action))
        *out << "scroll to " << scroll->pairID.toStdString();
    else if (const auto *seek = std::get_if<RecordingLinkAction::Seek>(&link.action))
        *out << "seek to " << seek->ms;
    else
        *out << "play from " << std::get<RecordingLinkAction::Play>(link.action).ms;
}

// Used for the elements when two chapter lists differ. A chapter prints as {first "About first"
// @3000 seg-f1}.
void PrintTo(const RecordingChapter &chapter, std::ostream *out)
{
    *out << '{' << chapter.id.toStdString() << " \"" << chapter.title.toStdString() << "\" @" << chapter.startMs
         << ' ' << chapter.segmentId.toStdString() << '}';
}

namespace {

using CaptionTest::source;
using CaptionTest::translation;

// Builds a section whose references keep the order given, which matters where two of them are
// equally early. The heading is "About " and the id, and chapterOf expects that same text as the
// chapter's title, so change both together.
RecordingInsightSection insightSection(const char *id, std::vector<std::pair<const char *, qint64>> references)
{
    RecordingInsightSection section;
    section.id = QString::fromUtf8(id);
    section.heading = QStringLiteral("About ") + section.id;
    section.body = QStringLiteral("not used for chapters");
    for (const auto &[segment, startMs] : references)
        section.references.append(RecordingInsightReference{QString::fromUtf8(segment), startMs});
    return section;
}

// The chapter expected from insightSection(id, ...), given the start and segment of the reference
// that should win.
RecordingChapter chapterOf(const char *id, qint64 startMs, const char *segment)
{
    return RecordingChapter{QString::fromUtf8(id), QStringLiteral("About ") + QString::fromUtf8(id), startMs,
                            QString::fromUtf8(segment)};
}

// Chapters that differ only in their start, kept in the order given without sorting, so pass the
// starts ascending. Equal starts also get equal ids; that does no harm here, since currentIndex
// answers with a position.
std::vector<RecordingChapter> chaptersStartingAt(std::initializer_list<qint64> starts)
{
    std::vector<RecordingChapter> chapters;
    for (const qint64 start : starts)
        chapters.push_back(RecordingChapter{QString::number(start), QString(), start, QString()});
    return chapters;
}

// Rows at 1 s (s1 with t1), 5 s (s2 with t2) and 9 s (s3 alone), and a translation that
// no source claims at 12 s.
std::vector<CaptionTimelinePair> jumpRows()
{
    // Sources and translations have different ids, so a test can tell that a translation's id
    // leads to its row's id: t2 must give s2. The last row has no source and goes by its
    // translation's id.
    return {
        CaptionTimelinePair{QStringLiteral("s1"), 1000, source("s1", 1000), translation("t1", 1000)},
        CaptionTimelinePair{QStringLiteral("s2"), 5000, source("s2", 5000), translation("t2", 5000)},
        CaptionTimelinePair{QStringLiteral("s3"), 9000, source("s3", 9000), std::nullopt},
        CaptionTimelinePair{QStringLiteral("t9"), 12000, std::nullopt, translation("t9", 12000)},
    };
}

// Rows whose starts are all 0, which counts as having no timing: a moment can't pick one of them,
// but a segment id still can. The id v2 belongs to the translation in row u2.
std::vector<CaptionTimelinePair> untimedRows()
{
    return {
        CaptionTimelinePair{QStringLiteral("u1"), 0, source("u1", 0), std::nullopt},
        CaptionTimelinePair{QStringLiteral("u2"), 0, source("u2", 0), translation("v2", 0)},
    };
}

} // namespace

TEST(RecordingChapters, ChaptersStartAtEachSectionsEarliestReferenceInTimeOrder)
{
    RecordingInsightResult result;
    // Listed out of time order on purpose. Six sections give five chapters, as the one without
    // references has no start. In "ties" and "first" the earliest reference is not the first one
    // listed, so taking the first would give 30'000 and 4'000 instead of 12'000 and 3'000.
    result.sections = {
        insightSection("late", {{"seg-l", 90'000}}),
        insightSection("empty", {}),
        insightSection("ties", {{"seg-30", 30'000}, {"seg-12a", 12'000}, {"seg-12b", 12'000}}),
        insightSection("same-a", {{"seg-sa", 60'000}}),
        insightSection("same-b", {{"seg-sb", 60'000}}),
        insightSection("first", {{"seg-f2", 4'000}, {"seg-f1", 3'000}}),
    };
    const std::vector<RecordingChapter> expected = {
        chapterOf("first", 3'000, "seg-f1"),
        chapterOf("ties", 12'000, "seg-12a"), // the first of the equally early references
        chapterOf("same-a", 60'000, "seg-sa"), // equal starts keep the sections' order
        chapterOf("same-b", 60'000, "seg-sb"),
        chapterOf("late", 90'000, "seg-l"),
    };
    EXPECT_EQ(RecordingChapters::chapters(result), expected);
    EXPECT_TRUE(RecordingChapters::chapters(RecordingInsightResult{}).empty());
}

// A start is inclusive: with chapters at 0, 60'000 and 120'000, the moment 59'999 is still in
// chapter 0 and 60'000 is in chapter 1. The last chapter has no end, so 7'200'000 gives 2. Starts
// that are all 0 mean no timing and give no chapter, yet one later start is enough to make the
// zeros count: 0, 0, 3'000 at 1'000 gives 1.
TEST(RecordingChapters, TheCurrentChapterIsTheLastStartedOneAndNoneWithoutTiming)
{
    const struct
    {
        std::vector<RecordingChapter> chapters;
        qint64 atMs;
        // A plain 0 in the table is a real index, the first chapter; only std::nullopt means that
        // no chapter is current.
        std::optional<qsizetype> index;
    } cases[] = {
        {chaptersStartingAt({}), 5'000, std::nullopt},
        {chaptersStartingAt({0, 0, 0}), 0, std::nullopt},
        {chaptersStartingAt({0, 0, 0}), 100'000, std::nullopt},
        {chaptersStartingAt({0, 60'000, 120'000}), 0, 0},
        {chaptersStartingAt({0, 60'000, 120'000}), 59'999, 0},
        {chaptersStartingAt({0, 60'000, 120'000}), 60'000, 1},
        {chaptersStartingAt({0, 60'000, 120'000}), 119'999, 1},
        {chaptersStartingAt({0, 60'000, 120'000}), 7'200'000, 2},
        {chaptersStartingAt({5'000, 9'000}), 1'000, std::nullopt},
        {chaptersStartingAt({5'000, 9'000}), -1, std::nullopt},
        {chaptersStartingAt({5'000, 9'000}), 5'000, 0},
        {chaptersStartingAt({5'000, 5'000, 9'000}), 6'000, 1}, // the last of equal starts
        {chaptersStartingAt({0, 0, 3'000}), 1'000, 1},
    };
    for (const auto &c : cases) {
        // Collected only for the failure message, which then shows the bare starts instead of
        // whole chapters.
        std::vector<qint64> starts;
        for (const RecordingChapter &chapter : c.chapters)
            starts.push_back(chapter.startMs);
        EXPECT_EQ(RecordingChapters::currentIndex(c.chapters, c.atMs), c.index)
            << testing::PrintToString(starts) << " at " << c.atMs;
    }
}

// The label takes whole seconds and doesn't turn minutes into hours: 6'059'999 ms is 6059 s, which
// is 100 minutes and 59 seconds, with the 999 ms dropped. A negative moment reads as 00:00.
TEST(RecordingChapters, TimeChipsSayPlayFromOrJumpTo)
{
    const struct
    {
        qint64 ms;
        bool canPlay;
        const char *label;
    } cases[] = {
        {83'000, true, "Play from 01:23"},   {83'000, false, "Jump to 01:23"},
        {-1, true, "Play from 00:00"},       {3'600'000, false, "Jump to 60:00"},
        {6'059'999, true, "Play from 100:59"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chapterJumpLabel(c.ms, c.canPlay), QString::fromUtf8(c.label)) << c.ms << ' ' << c.canPlay;
}

TEST(RecordingLinkActions, AJumpToAMomentSeeksPlaysOrScrollsAsTheRecordingStands)
{
    using A = RecordingLinkAction;
    // The table keeps pointers to these vectors, so they must outlive it.
    const std::vector<CaptionTimelinePair> timed = jumpRows();
    const std::vector<CaptionTimelinePair> untimed = untimedRows();
    // A loaded recording seeks, one that is only playable plays, and the rest scroll; being live
    // overrides the first two. Scrolling tries the ids before the time. By time, 6'000 lies
    // between s2 at 5'000 and s3 at 9'000 and gives s2, while moments outside the rows give the
    // first or last row.
    const struct
    {
        const char *what;
        qint64 ms;
        // A set has no order, so with several ids the order of the rows decides: t9 and s1
        // together give s1.
        QSet<QString> segmentIDs;
        bool isLive;
        bool isLoaded;
        bool canPlay;
        // Null stands for an empty list of rows.
        const std::vector<CaptionTimelinePair> *rows;
        std::optional<A> action;
    } cases[] = {
        {"loaded and playable", 6'000, {}, false, true, true, &timed, A::seek(6'000)},
        {"loaded but not playable still seeks", 6'000, {}, false, true, false, &timed, A::seek(6'000)},
        {"playable, not loaded", 6'000, {}, false, false, true, &timed, A::play(6'000)},
        {"live and loaded only scrolls", 6'000, {}, true, true, true, &timed, A::scroll(QStringLiteral("s2"))},
        {"neither loaded nor playable", 6'000, {}, false, false, false, &timed, A::scroll(QStringLiteral("s2"))},
        {"a source id wins over the time", 0, {QStringLiteral("s3")}, true, false, false, &timed,
         A::scroll(QStringLiteral("s3"))},
        {"a translation id finds its row", 12'000, {QStringLiteral("t2")}, true, false, false, &timed,
         A::scroll(QStringLiteral("s2"))},
        {"a lone translation is a row", 0, {QStringLiteral("t9")}, true, false, false, &timed,
         A::scroll(QStringLiteral("t9"))},
        {"the first matching row", 0, {QStringLiteral("t9"), QStringLiteral("s1")}, true, false, false, &timed,
         A::scroll(QStringLiteral("s1"))},
        {"an unknown id falls back to the time", 9'000, {QStringLiteral("zz")}, true, false, false, &timed,
         A::scroll(QStringLiteral("s3"))},
        {"before the first row", 500, {}, true, false, false, &timed, A::scroll(QStringLiteral("s1"))},
        {"after the last row", 99'000, {}, true, false, false, &timed, A::scroll(QStringLiteral("t9"))},
        {"untimed rows and no id give nothing", 5'000, {}, true, false, false, &untimed, std::nullopt},
        {"untimed rows still take an id", 5'000, {QStringLiteral("v2")}, true, false, false, &untimed,
         A::scroll(QStringLiteral("u2"))},
        {"no rows at all", 5'000, {QStringLiteral("s1")}, true, false, false, nullptr, std::nullopt},
    };
    for (const auto &c : cases) {
        // Both branches spell out the span type because a conditional needs one common type, and a
        // null pointer must not be dereferenced.
        const std::span<const CaptionTimelinePair> rows =
            c.rows ? std::span<const CaptionTimelinePair>(*c.rows) : std::span<const CaptionTimelinePair>();
        // The result is an optional action, not just an id, so the comparison covers the kind of
        // jump as well as its target.
        EXPECT_EQ(targetPairID(c.ms, c.segmentIDs, c.isLive, c.isLoaded, c.canPlay, rows), c.action) << c.what;
    }
}

// Differs from the jump above when the recording is loaded but paused: following a chapter starts
// playback there, where a jump to a moment would only seek. If it is already playing, a seek is
// enough, since playback carries on from the new place.
TEST(RecordingLinkActions, AJumpToAChapterPlaysFromItUnlessPlaybackRunsOrCannot)
{
    using A = RecordingLinkAction;
    const std::vector<CaptionTimelinePair> timed = jumpRows();
    const std::vector<CaptionTimelinePair> untimed = untimedRows();
    const struct
    {
        const char *what;
        qint64 ms;
        // Here {} and std::nullopt both mean that the chapter names no segment. An id that matches
        // no row, like "gone", leaves only the time, and on untimed rows that gives no action.
        std::optional<QString> segmentID;
        bool isLoaded;
        bool isPlaying;
        bool canPlay;
        const std::vector<CaptionTimelinePair> *rows;
        std::optional<A> action;
    } cases[] = {
        {"loaded and playing moves on playing", 7'000, {}, true, true, true, &timed, A::seek(7'000)},
        {"loaded and paused plays from there", 7'000, {}, true, false, true, &timed, A::play(7'000)},
        {"loaded but not playable only moves", 7'000, {}, true, false, false, &timed, A::seek(7'000)},
        {"playable, not loaded", 7'000, QStringLiteral("s1"), false, false, true, &timed, A::play(7'000)},
        {"neither scrolls to the chapter's segment", 7'000, QStringLiteral("s1"), false, false, false, &timed,
         A::scroll(QStringLiteral("s1"))},
        {"neither, by a translation's segment", 7'000, QStringLiteral("t2"), false, false, false, &timed,
         A::scroll(QStringLiteral("s2"))},
        {"neither, without a segment, by time", 7'000, std::nullopt, false, false, false, &timed,
         A::scroll(QStringLiteral("s2"))},
        {"neither, on untimed rows", 7'000, QStringLiteral("gone"), false, false, false, &untimed, std::nullopt},
    };
    // The rows are dereferenced without a null check, so unlike in the table above, each case must
    // name a vector. The three flags go in as loaded, playing, playable; swapping them would still
    // compile.
    for (const auto &c : cases)
        EXPECT_EQ(followTargetID(c.ms, c.segmentID, *c.rows, c.isLoaded, c.isPlaying, c.canPlay), c.action)
            << c.what;
}
