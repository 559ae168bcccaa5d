/*
 * Pins down two rules with small tables of inputs and expected results. One splits the height of a
 * page between the quick note panel and the stage, both when drawn and when a resize is stored.
 * The other picks, from a list of notes, the one that counts as a recording's quick note. The
 * helpers build notes that hold just an id, a creation time and an anchor, so each test sets the
 * one field it is about.
 */
#include "notes/QuickNote.h"


#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// NaN makes every ordered comparison false, so a plain range check does not catch it; the tables
// give it rows of its own.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The times are small second counts in UTC, and only their order matters. A note from here belongs
// to no recording until a test sets recordingId or anchor.
Note noteAt(const char *id, qint64 createdSecs)
{
    Note note;
    note.id = QString::fromLatin1(id);
    note.createdAt = QDateTime::fromSecsSinceEpoch(createdSecs, Qt::UTC);
    return note;
}

NoteAnchor anchorIn(const char *recordingID)
{
    NoteAnchor anchor;
    anchor.recordingId = QString::fromLatin1(recordingID);
    return anchor;
}

} // namespace

TEST(QuickNoteHeights, OneRuleForEveryDock)
{
    struct Case
    {
        const char *name;
        bool collapsed;
        double stored;
        double available;
        QuickNoteHeights expected;
    };
    // An open panel takes its stored height if that is above zero, otherwise a third of the page,
    // rounded. It then leaves 240 for the stage, but never goes below 140. For 300 the third is
    // 100 and the room is 60, so the panel gets 140 and the stage 160. Collapsed, the panel is 36
    // whatever was stored, and the stage stops at 0.
    const Case cases[] = {
        {"a third of 600", false, 0, 600, {200, 400}},
        {"a third of 300 leaves less than 240, the minimum wins", false, 0, 300, {140, 160}},
        {"no room", false, 0, 0, {140, 0}},
        {"a negative page", false, 0, -50, {140, 0}},
        {"a page that is not a number", false, 0, notANumber, {140, 0}},
        {"collapsed", true, 500, 600, {36, 564}},
        {"collapsed in a negative page", true, 0, -10, {36, 0}},
        {"collapsed in a page smaller than the header", true, 0, 20, {36, 0}},
        {"stored 500 keeps 240 for the page", false, 500, 600, {360, 240}},
        {"stored 200 fits", false, 200, 1000, {200, 800}},
        {"a third of 601 rounds down", false, 0, 601, {200, 401}},
        {"a third of 598.5 rounds half away from zero", false, 0, 598.5, {200, 398.5}},
        {"stored 139.6 rounds to the minimum", false, 139.6, 1000, {140, 860}},
        {"stored 150.5 rounds up", false, 150.5, 1000, {151, 849}},
        {"a negative stored height is not sized", false, -3, 900, {300, 600}},
        {"a stored height that is not a number is not sized", false, notANumber, 900, {300, 600}},
        {"an infinite stored height keeps 240 for the page", false, infinity, 900, {660, 240}},
    };
    for (const Case &c : cases) {
        const QuickNoteHeights heights = quickNoteHeights(c.collapsed, c.stored, c.available);
        // Exact comparison of doubles works here: panels are whole numbers, and a stage such as
        // 598.5 - 200 = 398.5 has no rounding error.
        EXPECT_EQ(heights.panel, c.expected.panel) << c.name;
        EXPECT_EQ(heights.stage, c.expected.stage) << c.name;
    }
}

TEST(QuickNoteHeights, AResizeStoresAHeightTheRuleKeeps)
{
    struct Case
    {
        const char *name;
        double requested;
        double available;
        double expected;
    };
    // The same limits apply to a requested height: 600 in a page of 700 becomes 700 - 240 = 460.
    // In a page of 200 that limit is -40, so the minimum of 140 wins. A NaN request ends at the
    // upper limit, 1000 - 240 = 760.
    const Case cases[] = {
        {"dragged up 30 from 200 with 240 left above", 230, 470, 230},
        {"below the minimum", 139.6, 1000, 140},
        {"an increment of 40 on 200", 240, 480, 240},
        {"a decrement of 40 on 150", 110, 1000, 140},
        {"taller than the page allows", 600, 700, 460},
        {"half a point rounds away from zero", 200.5, 1000, 201},
        {"in a dock too small for both limits", 300, 200, 140},
        {"a request that is not a number", notANumber, 1000, 760},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resizedQuickNoteHeight(c.requested, c.available), c.expected) << c.name;
}

TEST(QuickNote, TheOldestLiveNoteOfTheRecordingIsItsQuickNote)
{
    // The dead and unrelated notes are older than the live linked ones, so a missing filter would
    // show up as a wrong winner.
    Note byRecording = noteAt("b-by-recording", 200);
    byRecording.recordingId = QStringLiteral("rec-1");
    Note byAnchor = noteAt("a-by-anchor", 300);
    byAnchor.anchor = anchorIn("rec-1");
    Note otherIdAnchorHere = noteAt("c-other-id", 250);
    otherIdAnchorHere.recordingId = QStringLiteral("rec-2");
    otherIdAnchorHere.anchor = anchorIn("rec-1");
    Note trashed = noteAt("d-trashed", 100);
    trashed.recordingId = QStringLiteral("rec-1");
    trashed.trashedAt = QDateTime::fromSecsSinceEpoch(400, Qt::UTC);
    Note deleted = noteAt("e-deleted", 50);
    deleted.anchor = anchorIn("rec-1");
    deleted.deletedAt = QDateTime::fromSecsSinceEpoch(400, Qt::UTC);
    Note elsewhere = noteAt("f-elsewhere", 10);
    elsewhere.recordingId = QStringLiteral("rec-2");
    Note unlinked = noteAt("g-unlinked", 5);

    struct Case
    {
        const char *name;
        std::vector<Note> notes;
        std::optional<QString> expected;
    };
    // In the fourth row the notes of time 10 and 100 are passed over, one for its recording and
    // one for being trashed, so 200 beats 300. In the fifth, 250 beats 300 although that note's
    // recordingId is rec-2.
    const Case cases[] = {
        {"no notes", {}, std::nullopt},
        {"only notes of other recordings or none", {elsewhere, unlinked}, std::nullopt},
        {"trashed and deleted notes do not count", {trashed, deleted}, std::nullopt},
        {"the oldest, past the trashed one", {byAnchor, trashed, byRecording, elsewhere}, QStringLiteral("b-by-recording")},
        {"an anchor naming the recording decides over another recording id",
         {byAnchor, otherIdAnchorHere},
         QStringLiteral("c-other-id")},
        {"a later linked note does not take over", {byRecording, byAnchor}, QStringLiteral("b-by-recording")},
    };
    for (const Case &c : cases) {
        const std::optional<Note> quick = quickNote(QStringLiteral("rec-1"), c.notes);
        // Comparing optional ids lets one check cover both a wrong note and a note where none is
        // expected.
        EXPECT_EQ(quick ? std::optional(quick->id) : std::nullopt, c.expected) << c.name;
    }
}

TEST(QuickNote, AmongNotesOfOneMomentTheSmallerIdWins)
{
    Note second = noteAt("B", 100);
    second.recordingId = QStringLiteral("rec-1");
    Note first = noteAt("A", 100);
    first.anchor = anchorIn("rec-1");
    // Both orders are tried, so a result that merely takes the first or last of two equal times
    // fails in one of them.
    for (const std::vector<Note> &order : {std::vector{second, first}, std::vector{first, second}}) {
        const std::optional<Note> quick = quickNote(QStringLiteral("rec-1"), order);
        ASSERT_TRUE(quick);
        EXPECT_EQ(quick->id, QStringLiteral("A"));
    }
}
