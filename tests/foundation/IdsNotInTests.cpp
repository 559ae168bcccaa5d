// The ids that left a list: worked out by walking the old and new lists in step, with only
// the ids that do not line up set aside; the answer must be that of a plain set difference
// whatever the order, the moves and the repeats.

#include "foundation/IdsNotIn.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

// The reference answer, kept plain on purpose: each id is looked up in the whole of the other
// list, so position and order play no part. The result is a set, so an id repeated in the first
// list is named once.
QSet<QString> setDifference(const QStringList &items, const QStringList &others)
{
    QSet<QString> missing;
    for (const QString &id : items) {
        if (!others.contains(id))
            missing.insert(id);
    }
    return missing;
}

// Makes one single-letter id of each character: "aab" gives a, a, b, and "" gives an empty list.
QStringList idList(const char *letters)
{
    QStringList ids;
    for (const char *c = letters; *c; ++c)
        ids.append(QString(QLatin1Char(*c)));
    return ids;
}

TEST(IdsNotIn, NamesWhatLeftWhateverMovedCameOrRepeats)
{
    struct Case
    {
        const char *name;
        const char *before;
        const char *after;
        const char *left;
    };
    // Repeats are not counted against each other. From "aab" to "ab" one a is lost, but a is still
    // there, so nothing left; from "abab" to "b" both a's are gone and a is named once.
    const Case cases[] = {
        {"the same, in order", "abcdef", "abcdef", ""},
        {"changed ones brought to the top", "abcdef", "ecabdf", ""},
        {"reversed", "abcdef", "fedcba", ""},
        {"one gone from the middle", "abcdef", "abdef", "c"},
        {"gone from both ends", "abcdef", "bcde", "af"},
        {"gone while others moved", "abcdef", "fbad", "ce"},
        {"new ones only", "abc", "xabcy", ""},
        {"all gone", "abc", "", "abc"},
        {"from nothing", "", "abc", ""},
        {"one twice, once kept", "aab", "ab", ""},
        {"one twice, gone", "abab", "b", "a"},
        {"kept at the end of a longer list", "ab", "xyzba", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = idList(c.before);
        const QStringList after = idList(c.after);
        const QStringList left = idList(c.left);
        EXPECT_EQ(idsNotIn(before, after, std::identity()), QSet<QString>(left.begin(), left.end()));
    }
}

TEST(IdsNotIn, AgreesWithASetDifferenceOnShuffledListsWithRepeats)
{
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 random(20261219);
    // Lengths of 0 to 9 over six letters bring empty lists as well, and a list of seven or more
    // must hold a repeat.
    std::uniform_int_distribution<int> length(0, 9);
    std::uniform_int_distribution<int> letter(0, 5);
    for (int round = 0; round < 2000; ++round) {
        QStringList before;
        QStringList after;
        for (int i = length(random); i > 0; --i)
            before.append(QString(QLatin1Char(char('a' + letter(random)))));
        for (int i = length(random); i > 0; --i)
            after.append(QString(QLatin1Char(char('a' + letter(random)))));
        // Stops at the first disagreement and prints both lists; with one-letter ids they stay
        // readable without a separator.
        ASSERT_EQ(idsNotIn(before, after, std::identity()), setDifference(before, after))
            << before.join(QString()).toStdString() << " -> " << after.join(QString()).toStdString();
    }
}

} // namespace
