// A transcript is found when one of its segments holds the query, never across two.

#include "library/TranscriptSearchText.h"

#include <gtest/gtest.h>

TEST(TranscriptSearchTextTest, FindsAQueryWithinOneSegmentOnly)
{
    const QString separator(QChar(0xFFFF));
    const TranscriptSearchText transcript(
        {QStringLiteral("the mitochondria is"), QStringLiteral("the powerhouse"), QStringLiteral("x") + separator + QStringLiteral("y")});
    struct Case
    {
        QString query;
        bool found;
    };
    const Case cases[] = {
        {QStringLiteral("mitochondria"), true},
        {QStringLiteral("powerhouse"), true},
        {QStringLiteral("e"), true},
        {QStringLiteral("po"), true},
        {QStringLiteral("q"), false},
        {QStringLiteral("zq"), false},
        {QStringLiteral("ribosome"), false},
        // Across the end of one segment into the next.
        {QStringLiteral("is the"), false},
        {QStringLiteral("isthe"), false},
        // A query holding the joining character is still matched segment by segment.
        {QStringLiteral("x") + separator + QStringLiteral("y"), true},
        {QStringLiteral("is") + separator + QStringLiteral("the"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(transcript.contains(c.query), c.found) << c.query.toStdString();
    EXPECT_FALSE(TranscriptSearchText().contains(QStringLiteral("a")));

    // Accented and CJK letters are matched as whole letters, never by part of one.
    const TranscriptSearchText spanishAndChinese({QStringLiteral("la célula"), QStringLiteral("分子生物学")});
    for (const Case &c : {Case{QStringLiteral("célula"), true}, Case{QStringLiteral("celula"), false},
                          Case{QStringLiteral("é"), true}, Case{QStringLiteral("生物"), true},
                          Case{QStringLiteral("物学x"), false}, Case{QStringLiteral("la 分"), false}})
        EXPECT_EQ(spanishAndChinese.contains(c.query), c.found) << c.query.toStdString();
}
