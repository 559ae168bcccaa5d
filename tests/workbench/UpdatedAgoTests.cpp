/*
 * Checks the wording of an age text by adding elapsed times on both sides of each unit change to
 * one fixed UTC moment.
 */
#include "workbench/UpdatedAgo.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdatedAgoText, WholeSecondsMinutesAndHoursTruncated)
{
    const QDateTime since = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
    // 59900 ms is 59.9 s and must read 59, where rounding would give 60.
    const struct
    {
        qint64 elapsedMs;
        const char *text;
    } cases[] = {
        {-10000, "Updated just now"}, // a time in the future
        {0, "Updated just now"},
        {4900, "Updated just now"},
        {5000, "Updated 5 s ago"},
        {59900, "Updated 59 s ago"},
        {60000, "Updated 1 min ago"},
        {3599000, "Updated 59 min ago"},
        {3600000, "Updated 1 h ago"},
        {100 * 3600000LL, "Updated 100 h ago"}, // no grouping
    };
    for (const auto &c : cases)
        EXPECT_EQ(updatedAgoText(since, since.addMSecs(c.elapsedMs)), QString::fromLatin1(c.text)) << c.elapsedMs;
}

} // namespace
