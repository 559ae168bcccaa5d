// A recording's transcript joined with the service's copy of it: which version of a
// segment wins, which segments are left out, and the order of the result.

#include "model/TranscriptSegmentMerge.h"

#include "support/TestStrings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The default extent of 1000 to 2000 ms lets the cases about text or finality leave times out, so
// that nothing but the text and the flag can decide them.
TranscriptSegment segment(const char *id, const char *text, bool isFinal, qint64 startMs = 1000, qint64 endMs = 2000)
{
    return TranscriptSegment{s(id), LanguageCode::english, s(text), startMs, endMs, isFinal, std::nullopt};
}

struct MergeCase
{
    // Free text with spaces and commas, which googletest does not accept in a test name; the suite
    // therefore numbers its cases instead.
    const char *name;
    std::vector<TranscriptSegment> existing;
    // Folded in after `existing`, which matters for ties: between two partials of equal length,
    // "abc" held and "xyz" incoming, the incoming one wins.
    std::vector<TranscriptSegment> incoming;
    // Compared element by element, so a case fixes the order of the result as well as its
    // contents.
    std::vector<TranscriptSegment> expected;
};

class TranscriptSegmentMerge : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(TranscriptSegmentMerge, KeepsTheBestVersionOfEachSegmentInTimelineOrder)
{
    const MergeCase &c = GetParam();
    // The merge also sorts and filters `existing` when `incoming` is empty, so a caller cannot
    // count on getting its own list back unchanged.
    const QList<TranscriptSegment> merged = mergeTranscriptSegments(c.existing, c.incoming);
    EXPECT_EQ(std::vector<TranscriptSegment>(merged.begin(), merged.end()), c.expected);
}

// A zero time means unknown. A held 1000 to 3000 met by a textless final at 1500 to 0 gives 1500
// to 3000: the known start wins, and the end is the larger of 3000 and 0. A final with text and an
// end of 2500 cuts the extent back to 2500. Blank text drops a segment only if no text is held for
// its id, so "kept" stays and turns final. Within one list "Cel", "Cells", "Ce" leaves "Cells",
// since the shorter last one loses.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptSegmentMerge,
    ::testing::Values(
        MergeCase{"a final segment is never replaced by a partial one, however long",
                  {segment("a", "Cells", true)},
                  {segment("a", "Cells divide into two", false)},
                  {segment("a", "Cells", true)}},
        MergeCase{"a longer partial replaces a partial",
                  {segment("a", "abc", false)},
                  {segment("a", "abcd", false)},
                  {segment("a", "abcd", false)}},
        MergeCase{"an equally long partial replaces a partial",
                  {segment("a", "abc", false)},
                  {segment("a", "xyz", false)},
                  {segment("a", "xyz", false)}},
        MergeCase{"a shorter partial does not",
                  {segment("a", "abc", false)},
                  {segment("a", "ab", false)},
                  {segment("a", "abc", false)}},
        MergeCase{"a final without text keeps the text, its own start and the later end",
                  {segment("a", "Cells divide", false, 1000, 3000)},
                  {segment("a", "", true, 1500, 0)},
                  {segment("a", "Cells divide", true, 1500, 3000)}},
        MergeCase{"a final with text and an end replaces the extent",
                  {segment("a", "Cells", false, 1000, 3000)},
                  {segment("a", "Cells divide", true, 1200, 2500)},
                  {segment("a", "Cells divide", true, 1200, 2500)}},
        MergeCase{"a final with text and no end keeps the later end",
                  {segment("a", "Cells", false, 1000, 3000)},
                  {segment("a", "Cells divide", true, 0, 0)},
                  {segment("a", "Cells divide", true, 1000, 3000)}},
        MergeCase{"blank and id-less segments are left out; a blank update of a kept one is not",
                  {segment("blank", "  \n", false), segment("", "no id", true), segment("kept", "text", false)},
                  {segment("new-blank", " ", true), segment("", "no id either", true), segment("kept", " ", true)},
                  {segment("kept", "text", true)}},
        MergeCase{"the result runs by start, then by id; nothing new still reorders",
                  {segment("b", "second", true, 5000, 6000), segment("c", "tie", true, 1000, 2000),
                   segment("a", "first", true, 1000, 2000)},
                  {},
                  {segment("a", "first", true, 1000, 2000), segment("c", "tie", true, 1000, 2000),
                   segment("b", "second", true, 5000, 6000)}},
        MergeCase{"duplicates within one list combine like duplicates across lists",
                  {},
                  {segment("a", "Cel", false), segment("a", "Cells", false), segment("a", "Ce", false)},
                  {segment("a", "Cells", false)}}),
    [](const ::testing::TestParamInfo<MergeCase> &info) { return "Case" + std::to_string(info.index); });

} // namespace
