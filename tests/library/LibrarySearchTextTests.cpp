// The folding that search texts and queries are compared in.

#include "library/LibrarySearchText.h"

#include "support/TestStrings.h"

#include <gtest/gtest.h>

namespace {

TEST(LibrarySearchTextTest, NormalizingSpacesTrimsAndLowerCasesByTheLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct
    {
        const char *text;
        QLocale locale;
        const char *normalized;
        const char *lowercased;
    } cases[]{
        // A time as some locales write it, with a narrow no-break space before the day period.
        {"2:07\u202FPM", english, "2:07 pm", "2:07\u202Fpm"},
        {"\u00A0Mar\u00A05 \n", english, "mar 5", "\u00A0mar\u00A05 \n"},
        {"Cafe\u0301", english, "caf\u00E9", "caf\u00E9"},
        {"\u00C9COLE", english, "\u00E9cole", "\u00E9cole"},
        {"ISTANBUL", QLocale(QLocale::Turkish, QLocale::Turkey), "\u0131stanbul", "\u0131stanbul"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalizedSearchText(s(c.text), c.locale), s(c.normalized));
        EXPECT_EQ(lowercasedSearchText(s(c.text), c.locale), s(c.lowercased));
    }
    EXPECT_TRUE(searchTextContains(normalizedSearchText(s("Caf\u00E9 au lait"), english),
                                   normalizedSearchText(s("cafe\u0301 AU"), english)));
    EXPECT_FALSE(searchTextContains(normalizedSearchText(s("Caf\u00E9"), english), s("cafe")));
}

TEST(LibrarySearchTextTest, ContainmentIsOfWholeCodeUnits)
{
    const QString text = s("a\u4100B\u4242\u4242x");
    const struct
    {
        QString query;
        bool found;
    } cases[]{
        {s("a"), true},
        {s("\u4100B"), true},
        {s("\u4242x"), true},
        {QString(), true},
        {s("x\u4242"), false},
        // The halves of two neighbouring units: bytes the text holds, a unit it does not.
        {QString(QChar(0x4241)), false},
        {QString(QChar(0x4200)), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(searchTextContains(text, c.query), c.found) << c.query.toStdString();
    EXPECT_FALSE(searchTextContains(QString(), s("a")));
    EXPECT_TRUE(searchTextContains(QString(), QString()));
    // Found where it stands on whole units, after a first place that does not.
    EXPECT_TRUE(searchTextContains(QString(QChar(0x4100)) + QChar(0x0041) + QChar(0x4141), QString(QChar(0x4141))));
}

} // namespace

namespace {

// A text's runs never rule out a piece of it, across line breaks and in any script, and
// they do rule out a query whose runs it lacks.
TEST(LibrarySearchTextTest, RunsNeverRuleOutAPieceOfTheText)
{
    const QString text = s("lecture recap\nenzymes lower the c\u00E9lula's activation energy \u5206\u5B50\u751F\u7269\u5B66");
    const SearchTextRuns runs(text);
    for (qsizetype from = 0; from < text.size(); ++from)
        for (qsizetype length = 1; from + length <= text.size(); ++length)
            ASSERT_TRUE(runs.mayContain(SearchTextRuns(text.sliced(from, length)))) << from << " " << length;
    EXPECT_FALSE(runs.mayContain(SearchTextRuns(s("zebrafish"))));
    EXPECT_TRUE(runs.mayContain(SearchTextRuns(s("zq"))));
}

} // namespace
