// Finding in captions: which rows match a query, which match stays current while the
// query and the rows change, and the position label.
#include "captions/CaptionFind.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

std::optional<TranscriptSegment> segment(const char *text)
{
    if (!text)
        return std::nullopt;
    TranscriptSegment segment;
    segment.text = s(text);
    return segment;
}

// A row with a source and a translation; nullptr for a missing one.
CaptionTimelinePair row(const char *id, const char *source, const char *translation = nullptr)
{
    CaptionTimelinePair pair;
    pair.id = s(id);
    pair.source = segment(source);
    pair.translation = segment(translation);
    return pair;
}

std::vector<QString> ids(std::initializer_list<const char *> list)
{
    std::vector<QString> out;
    for (const char *id : list)
        out.push_back(s(id));
    return out;
}

// Rows whose words can stand in for each other as soon as case and accents are ignored.
const std::vector<CaptionTimelinePair> cafeRows{
    row("plain", "Cafe opens at nine", "El café abre a las nueve"),
    row("accented-translation", "Coffee with milk", "café au lait"),
    row("accented-source", "CAFÉ NOIR", nullptr),
    row("translation-only", nullptr, "Un café, por favor"),
    row("neither", "Tea at five", "Té a las cinco"),
    row("decomposed", "Cafe\u0301 crème", nullptr),
    row("chinese", "Two coffees", "两杯咖啡"),
    row("korean", "Korea", "한국"),
    row("pattern", "a.c and a*c", "abc"),
    row("turkish", "İSTANBUL", "istanbul"),
};

TEST(CaptionFind, MatchesRowsWhoseSourceOrTranslationContainsTheQueryWhateverCaseOrAccents)
{
    struct Case
    {
        const char *query;
        std::vector<QString> matches;
    };
    const Case cases[] = {
        // Case and accents of either side; a row matching on both sides is listed once.
        {"cafe", ids({"plain", "accented-translation", "accented-source", "translation-only", "decomposed"})},
        {"CAFÉ", ids({"plain", "accented-translation", "accented-source", "translation-only", "decomposed"})},
        {"café au lait", ids({"accented-translation"})},
        {"CREME", ids({"decomposed"})},
        // Trimmed of spaces and line breaks at both ends, but not inside.
        {"  \tnueve\n", ids({"plain"})},
        {"cafe  opens", {}},
        // Chinese and Korean as they are; a Korean syllable does not match inside another.
        {"咖啡", ids({"chinese"})},
        {"한", ids({"korean"})},
        {"하", {}},
        // Plain text, not a pattern.
        {"a.c", ids({"pattern"})},
        {"a*c", ids({"pattern"})},
        {"a?c", {}},
        {"istanbul", ids({"turkish"})},
        {"nothing like it", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        CaptionFind find;
        find.update(s(c.query), cafeRows);
        EXPECT_EQ(find.query, s(c.query));
        EXPECT_EQ(find.matchIDs, c.matches);
        EXPECT_EQ(find.currentIndex, c.matches.empty() ? std::nullopt : std::optional<qsizetype>(0));
        EXPECT_EQ(find.positionLabel(), c.matches.empty() ? QString() : QStringLiteral("1 of %1").arg(c.matches.size()));
    }
}

TEST(CaptionFind, AnEmptyOrBlankQueryFindsNothingButKeepsWhatWasTyped)
{
    for (const char *query : {"", "   ", " \n\t "}) {
        SCOPED_TRACE(query);
        CaptionFind find;
        find.update(s("cafe"), cafeRows);
        ASSERT_FALSE(find.matchIDs.empty());
        find.update(s(query), cafeRows);
        EXPECT_EQ(find.query, s(query));
        EXPECT_TRUE(find.matchIDs.empty());
        EXPECT_EQ(find.currentIndex, std::nullopt);
        EXPECT_EQ(find.positionLabel(), QString());

        // Stepping without matches changes nothing.
        const CaptionFind before = find;
        find.selectNextMatch();
        find.selectPreviousMatch();
        EXPECT_EQ(find, before);
    }

    // Closing clears the search over no rows: the initial value again.
    CaptionFind find;
    find.update(s("cafe"), cafeRows);
    find.selectNextMatch();
    find.update(QString(), {});
    EXPECT_EQ(find, CaptionFind());
}

TEST(CaptionFind, SteppingWrapsAroundAtBothEnds)
{
    const std::vector<CaptionTimelinePair> rows{row("a", "one match"), row("b", "no"), row("c", "two match"),
                                                row("d", "three match")};
    CaptionFind find;
    find.update(s("match"), rows);
    ASSERT_EQ(find.matchIDs, ids({"a", "c", "d"}));

    struct Step
    {
        bool next;
        const char *label;
        const char *current;
    };
    const Step steps[] = {
        {true, "2 of 3", "c"},  {true, "3 of 3", "d"},  {true, "1 of 3", "a"},
        {false, "3 of 3", "d"}, {false, "2 of 3", "c"}, {false, "1 of 3", "a"},
    };
    for (const Step &step : steps) {
        step.next ? find.selectNextMatch() : find.selectPreviousMatch();
        EXPECT_EQ(find.positionLabel(), s(step.label));
        EXPECT_EQ(find.currentMatchID(), s(step.current));
    }
}

TEST(CaptionFind, TheCurrentMatchStaysCurrentWhileItStillMatches)
{
    std::vector<CaptionTimelinePair> rows{
        row("1", "cat"), row("2", "cap"), row("3", "card"), row("4", "cards"), row("5", "car"),
    };
    CaptionFind find;
    find.update(s("ca"), rows);
    find.selectNextMatch();
    find.selectNextMatch();
    find.selectNextMatch();
    ASSERT_EQ(find.positionLabel(), s("4 of 5"));

    // One more letter keeps "cards" matching but drops "cat" and "cap" before it.
    find.update(s("car"), rows);
    EXPECT_EQ(find.matchIDs, ids({"3", "4", "5"}));
    EXPECT_EQ(find.positionLabel(), s("2 of 3"));
    find.update(s("card"), rows);
    EXPECT_EQ(find.positionLabel(), s("2 of 2"));
    find.update(s("car"), rows);
    EXPECT_EQ(find.positionLabel(), s("2 of 3"));

    // A live caption arriving that matches adds a match at the end; the current stays.
    rows.push_back(row("6", "scary"));
    find.update(find.query, rows);
    EXPECT_EQ(find.matchIDs, ids({"3", "4", "5", "6"}));
    EXPECT_EQ(find.currentMatchID(), s("4"));

    // Its text corrected so that it no longer matches: back to the first match.
    rows[3] = row("4", "chords");
    find.update(find.query, rows);
    EXPECT_EQ(find.matchIDs, ids({"3", "5", "6"}));
    EXPECT_EQ(find.positionLabel(), s("1 of 3"));

    // Corrected back, it matches again in its place, and the current one stays put.
    rows[3] = row("4", "cards");
    find.update(find.query, rows);
    EXPECT_EQ(find.matchIDs, ids({"3", "4", "5", "6"}));
    EXPECT_EQ(find.currentMatchID(), s("3"));
}

TEST(CaptionFind, RowsOfAnotherPageWithTheSameIDsAreSearchedByTheirOwnTexts)
{
    // Both pages number their rows alike; what one page's search saw must not answer for
    // the other, also when one value was copied from the other.
    const std::vector<CaptionTimelinePair> live{row("seg-1", "derivatives today"), row("seg-2", "integrals")};
    const std::vector<CaptionTimelinePair> recording{row("seg-1", "history of Rome", "historia de Roma"),
                                                     row("seg-2", "the derivative of Latin")};
    CaptionFind find;
    find.update(s("deriv"), live);
    EXPECT_EQ(find.matchIDs, ids({"seg-1"}));

    CaptionFind copy = find;
    copy.update(s("deriv"), recording);
    EXPECT_EQ(copy.matchIDs, ids({"seg-2"}));
    find.update(s("deriv"), live);
    EXPECT_EQ(find.matchIDs, ids({"seg-1"}));

    // A segment that goes away takes its text out of the search.
    std::vector<CaptionTimelinePair> changed = recording;
    changed[0].translation.reset();
    copy.update(s("historia"), recording);
    EXPECT_EQ(copy.matchIDs, ids({"seg-1"}));
    copy.update(s("historia"), changed);
    EXPECT_TRUE(copy.matchIDs.empty());
}

TEST(CaptionFind, FoldingDropsCaseAndAccentsAndNothingElse)
{
    struct Case
    {
        const char *text;
        const char *folded;
    };
    const Case cases[] = {
        {"Café", "cafe"},
        {"CAFÉ", "cafe"},
        {"Cafe\u0301", "cafe"},
        {"Ñandú naïve ÅNGSTRÖM", "nandu naive angstrom"},
        {"ΣΟΦΊΑ σοφίας", "σοφια σοφιασ"},
        {"İ", "i"},
        {"咖啡 한국 が", "咖啡 한국 か"},
        {"ﬁ Ａ", "ﬁ ａ"}, // ligatures and full-width letters are other characters
        {"\U0001F600 \U00010400", "\U0001F600 \U00010428"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CaptionFind::folded(s(c.text)), s(c.folded));
    }
}

} // namespace
