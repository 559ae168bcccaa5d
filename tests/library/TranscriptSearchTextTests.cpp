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
    EXPECT_TRUE(TranscriptSearchText({QStringLiteral("分子生物学")}).contains(QStringLiteral("生物")));
}
