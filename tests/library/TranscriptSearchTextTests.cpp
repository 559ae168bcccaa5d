// A transcript is found when one of its segments holds the query, never across two.

#include "library/TranscriptSearchText.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// What each segment's word of runs passes over must never hold the query: every piece of
// every segment is found, and a phrase whose runs all occur, though never in one segment,
// is not; the answers are those of reading each segment.
TEST(TranscriptSearchTextTest, FindsWhatReadingEachSegmentFinds)
{
    const QStringList segments = {
        QStringLiteral("then pyruvate enters the mitochondria"),
        QStringLiteral("the citric acid cycle loads the carriers with electrons"),
        QStringLiteral("write that down, together with the yield of each step"),
        QStringLiteral("la glucólisis ocurre en el citoplasma"),
        QStringLiteral("分子生物学的第一周"),
        QStringLiteral("ab"),
        QString(),
    };
    const TranscriptSearchText transcript(segments);
    const auto readEach = [&](const QString &query) {
        return std::any_of(segments.begin(), segments.end(), [&](const QString &s) { return s.contains(query); });
    };
    QStringList queries = {QStringLiteral("carriers with the yield"), QStringLiteral("the yield of each stepx"),
                           QStringLiteral("mitochondria the citric"), QStringLiteral("生物学的第二"),
                           QStringLiteral("glucolisis"), QStringLiteral("abc"), QStringLiteral("with the carriers")};
    for (const QString &segment : segments)
        for (qsizetype from = 0; from < segment.size(); ++from)
            for (qsizetype length = 1; from + length <= segment.size(); ++length)
                queries << segment.sliced(from, length);
    for (const QString &query : queries)
        EXPECT_EQ(transcript.contains(query), readEach(query)) << query.toStdString();

    // A lecture's hundreds of segments: each numbered, a phrase of one far down only.
    QStringList lecture;
    for (int i = 0; i < 300; ++i)
        lecture << segments[i % segments.size()] + QStringLiteral(" (%1)").arg(i);
    lecture[250] += QStringLiteral(" 细胞膜 with the yield");
    const TranscriptSearchText long_(lecture);
    const auto readEachOfLecture = [&](const QString &query) {
        return std::any_of(lecture.begin(), lecture.end(), [&](const QString &s) { return s.contains(query); });
    };
    QStringList lectureQueries = queries;
    lectureQueries << QStringLiteral("(250) 细胞膜 with the yield") << QStringLiteral("(251) 细胞膜")
                   << QStringLiteral("step (128)") << QStringLiteral("step (129)") << QStringLiteral("(63)")
                   << QStringLiteral("(64)") << QStringLiteral("(299)") << QStringLiteral("(300)");
    for (const QString &query : lectureQueries)
        EXPECT_EQ(long_.contains(query), readEachOfLecture(query)) << query.toStdString();
}
