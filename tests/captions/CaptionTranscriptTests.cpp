// The transcript's revisions: every change is seen, and from which position on.
#include "CaptionTestSupport.h"

#include "captions/CaptionTranscript.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace CaptionTest;

// The starts are 1000 ms apart, so the index of a segment is its start divided by 1000: "c" at
// 2000 has index 2. The positions expected in the tests below rely on this.
CaptionTranscript fiveSegments()
{
    return CaptionTranscript({source("a", 0), source("b", 1000), source("c", 2000), source("d", 3000),
                              source("e", 4000)});
}

// unchangedPrefixSince tells how many leading segments are still the same as at the given
// revision. Whoever keeps something derived from the segments can keep that many entries and redo
// the rest.
TEST(CaptionTranscript, EachChangeTellsFromWhereItChanged)
{
    struct Case
    {
        const char *name;
        std::function<void(CaptionTranscript &)> change;
        qsizetype unchanged;
    };
    const Case cases[] = {
        {"append", [](CaptionTranscript &t) { t.append(source("f", 5000)); }, 5},
        {"insert", [](CaptionTranscript &t) { t.insert(2, source("x", 1500)); }, 2},
        {"replace", [](CaptionTranscript &t) { t.replace(3, source("x", 3000)); }, 3},
        {"truncate", [](CaptionTranscript &t) { t.truncate(1); }, 1},
        {"assign a longer list",
         [](CaptionTranscript &t) {
             // The first four segments are equal to the old ones and the fifth differs, so the
             // answer is 4. It comes from comparing contents, as assign is handed a whole new
             // list.
             std::vector<TranscriptSegment> longer(t.segments().begin(), t.segments().end());
             longer[4].text = QStringLiteral("changed");
             longer.push_back(source("f", 5000));
             t.assign(longer);
         },
         4},
        {"clear", [](CaptionTranscript &t) { t.clear(); }, 0},
        {"two changes: the lower position counts",
         [](CaptionTranscript &t) {
             // The positions touched are 3, 1 and 5, and the lowest one decides. A later change
             // further down must not raise the answer again.
             t.replace(3, source("x", 3000));
             t.replace(1, source("y", 1000));
             t.append(source("f", 5000));
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaptionTranscript transcript = fiveSegments();
        const quint64 before = transcript.revision();
        c.change(transcript);
        EXPECT_NE(transcript.revision(), before);
        EXPECT_EQ(transcript.unchangedPrefixSince(before), c.unchanged);
        // Since the current revision nothing has changed, so the prefix is the whole transcript.
        EXPECT_EQ(transcript.unchangedPrefixSince(transcript.revision()), transcript.size());
    }
}

// An equal segment, an equal list, a truncation beyond the end (9 of 5) and clearing what is
// already empty all leave the revision alone. A reader that compares revisions therefore does no
// work for them.
TEST(CaptionTranscript, WhatChangesNothingKeepsTheRevision)
{
    CaptionTranscript transcript = fiveSegments();
    const quint64 before = transcript.revision();
    transcript.replace(2, transcript.segments()[2]);
    transcript.assign(std::vector<TranscriptSegment>(transcript.segments().begin(), transcript.segments().end()));
    transcript.truncate(9);
    EXPECT_EQ(transcript.revision(), before);
    EXPECT_EQ(CaptionTranscript().revision(), 0u);
    CaptionTranscript emptied = fiveSegments();
    emptied.clear();
    const quint64 cleared = emptied.revision();
    emptied.clear();
    EXPECT_EQ(emptied.revision(), cleared);
}

TEST(CaptionTranscript, RevisionsBelongToOneHistory)
{
    // A copy shares the revision until one of the two changes. The numbers after that must differ
    // between them: if each object merely counted its own changes, both would arrive at the same
    // number, and the copy would answer 5 for a revision it never had instead of nullopt.
    CaptionTranscript original = fiveSegments();
    const quint64 shared = original.revision();
    CaptionTranscript copy = original;
    EXPECT_EQ(copy.revision(), shared);

    original.append(source("f", 5000));
    copy.replace(0, source("z", 0));
    // Each knows the shared past, neither the other's change.
    EXPECT_EQ(original.unchangedPrefixSince(shared), 5);
    EXPECT_EQ(copy.unchangedPrefixSince(shared), 0);
    EXPECT_EQ(copy.unchangedPrefixSince(original.revision()), std::nullopt);
    EXPECT_EQ(original.unchangedPrefixSince(copy.revision()), std::nullopt);

    // A moved-from transcript is the empty one, not a holder of the old revision.
    const quint64 moving = original.revision();
    // The revision travels with the segments, so what was derived from the old object still fits
    // the new one.
    CaptionTranscript moved = std::move(original);
    EXPECT_EQ(moved.revision(), moving);
    EXPECT_EQ(original.size(), 0); // NOLINT(bugprone-use-after-move): promised by the type
    EXPECT_EQ(original.revision(), 0u);
}

// The comparison ignores the revision: "undone" went through two more changes than the original
// and is still equal to it.
TEST(CaptionTranscript, TranscriptsAreEqualWhenTheirSegmentsAreWhateverTheirHistory)
{
    const CaptionTranscript original = fiveSegments();
    CaptionTranscript rebuilt;
    for (const TranscriptSegment &segment : original.segments())
        rebuilt.append(segment);
    CaptionTranscript changed = original;
    changed.replace(4, source("e2", 4000));
    CaptionTranscript undone = changed;
    undone.replace(4, original.segments()[4]);
    const CaptionTranscript empty;
    struct Case
    {
        const char *name;
        const CaptionTranscript &other;
        bool equal;
    };
    // The rows hold references, so the transcripts above must outlive this table.
    const Case cases[] = {
        {"itself", original, true},
        {"the same segments built another way", rebuilt, true},
        {"a change undone", undone, true},
        {"one segment changed", changed, false},
        {"the empty transcript", empty, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(original == c.other, c.equal);
        EXPECT_EQ(c.other == original, c.equal);
    }
}

// Only a limited past is remembered. After 1000 appends the old revision gives nullopt, which
// means that nothing is known and everything has to be redone; a wrong number would leave stale
// entries in place. A recent revision still gets an exact answer: 5 + 1000 segments stood before
// the last append, so 1005.
TEST(CaptionTranscript, ALongHistoryIsForgottenNotMisread)
{
    CaptionTranscript transcript = fiveSegments();
    const quint64 old = transcript.revision();
    for (int i = 0; i < 1000; ++i)
        transcript.append(source("more", 10000 + i));
    EXPECT_EQ(transcript.unchangedPrefixSince(old), std::nullopt);
    const quint64 recent = transcript.revision();
    transcript.append(source("last", 99999));
    EXPECT_EQ(transcript.unchangedPrefixSince(recent), 1005);
}

TEST(CaptionTranscript, FollowsTheLiveSegmentList)
{
    TranscriptSegmentList live;
    CaptionTranscript transcript;
    // Stores the segment in the live list, passes the reported change on to the transcript, checks
    // that both now hold the same segments, and returns the unchanged prefix.
    const auto upsert = [&](const TranscriptSegment &segment) {
        const std::optional<TranscriptSegmentList::Upserted> upserted = live.upsert(segment);
        // ADD_FAILURE with a return is used because the ASSERT macros need a function that returns
        // void.
        if (!upserted) {
            ADD_FAILURE() << "not stored";
            return std::optional<qsizetype>();
        }
        const quint64 before = transcript.revision();
        transcript.apply(upserted->change, live.segments());
        EXPECT_EQ(std::vector(transcript.segments().begin(), transcript.segments().end()), live.segments());
        return transcript.unchangedPrefixSince(before);
    };
    upsert(source("a", 1000));
    upsert(source("b", 2000));
    upsert(source("c", 3000));
    // Inserted before c; then b moves after c: both report the lowest position touched.
    EXPECT_EQ(upsert(source("bb", 2500)), 2);
    // The list was a, bb, b's old place aside, c: b leaves index 1 and lands after c, so
    // everything from index 1 on may differ.
    EXPECT_EQ(upsert(source("b", 3500)), 1);
    // It starts together with c and goes behind it, at index 3, ahead of b at 3500.
    EXPECT_EQ(upsert(translation("c:translation:es", 3000)), 3);

    // A change the transcript missed: it takes the whole list.
    live.upsert(source("d", 500));
    live.upsert(source("e", 9000));
    transcript.apply(TranscriptSegmentsChange{TranscriptSegmentsChange::Kind::inserted, 6, 6}, live.segments());
    EXPECT_EQ(std::vector(transcript.segments().begin(), transcript.segments().end()), live.segments());
    // The default change describes no particular edit; the transcript still has to end up like the
    // empty list.
    live.clear();
    transcript.apply(TranscriptSegmentsChange{}, live.segments());
    EXPECT_EQ(transcript.size(), 0);
}

} // namespace
