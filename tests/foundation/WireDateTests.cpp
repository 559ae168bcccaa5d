/*
 * Table-driven checks of reading and writing dates and JSON values. One half parses ISO 8601 text
 * into exact instants or refuses it, and turns instants back into UTC text or into seconds counted
 * from 2001. The other half reads strings and integers out of JSON objects and pins down which
 * inputs throw DecodingError and which come back as nullopt. The cases sit at the edges: extreme
 * offsets, impossible calendar days, numbers beyond what a double holds, and text left over after
 * a complete value.
 */
#include "foundation/JsonCoding.h"
#include "foundation/WireDate.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct DateCase
{
    const char *text;
    std::optional<qint64> unixSeconds; // nullopt: must be refused
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DateCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const DateCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class StrictISO8601 : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(StrictISO8601, ParsesOnlyTheInternetDateTimeForm)
{
    const DateCase &c = GetParam();
    const auto parsed = WireDate::parseISO8601(QString::fromLatin1(c.text));
    // Stopping here on a mismatch is what makes the dereference of the expected value below valid:
    // past this line, a parsed date implies an expected one.
    ASSERT_EQ(parsed.has_value(), c.unixSeconds.has_value()) << c.text;
    if (parsed) {
        EXPECT_EQ(parsed->toSecsSinceEpoch(), *c.unixSeconds) << c.text;
    }
}

// The accepted forms mostly name one instant, 09:30 UTC on 1 March 2025, through different
// offsets. For example, 04:00 at -05:30 is 04:00 plus 5:30, and 00:30 on 2 March at +15:00 is 15
// hours earlier, both 09:30 UTC. Refused inputs each break one point of the form, such as a
// fraction, a missing zone, a lower-case t and z, or 29 February in a common year.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictISO8601,
    ::testing::Values(DateCase{"2025-03-01T09:30:00Z", 1740821400}, DateCase{"2025-03-01T10:30:00+01:00", 1740821400},
                      DateCase{"2025-03-01T04:00:00-05:30", 1740821400}, DateCase{"2024-02-29T00:00:00Z", 1709164800},
                      // Offsets past the ±14:00 of real zones are still exact offsets.
                      DateCase{"2025-03-01T23:30:00+14:00", 1740821400}, DateCase{"2025-03-02T00:30:00+15:00", 1740821400},
                      DateCase{"2025-02-28T09:31:00-23:59", 1740821400}, DateCase{"2025-03-02T09:29:00+23:59", 1740821400},
                      DateCase{"2025-03-01T09:30:00+24:00", std::nullopt}, DateCase{"2025-03-01T09:30:00-00:60", std::nullopt},
                      DateCase{"2025-03-01T09:30:00.123Z", std::nullopt}, DateCase{"2025-03-01T09:30:00.5+01:00", std::nullopt},
                      DateCase{"2025-03-01 09:30:00Z", std::nullopt}, DateCase{"2025-03-01T09:30:00", std::nullopt},
                      DateCase{"2025-03-01T09:30Z", std::nullopt}, DateCase{"2025-03-01", std::nullopt},
                      DateCase{"2025-02-29T00:00:00Z", std::nullopt}, DateCase{"2025-13-01T00:00:00Z", std::nullopt},
                      DateCase{"2025-03-01T24:00:00Z", std::nullopt}, DateCase{"2025-03-01t09:30:00z", std::nullopt},
                      DateCase{"2025-03-01T09:30:00+0100", std::nullopt}, DateCase{" 2025-03-01T09:30:00Z", std::nullopt},
                      DateCase{"", std::nullopt}));

TEST(WireDate, WritesUtcWithoutFractions)
{
    // The 789 ms must be cut off, not rounded: rounding would give 09:30:01.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1740821400789, Qt::UTC);
    EXPECT_EQ(WireDate::formatISO8601(date), QStringLiteral("2025-03-01T09:30:00Z"));
    const QDateTime offset = WireDate::parseISO8601(u"2025-03-01T10:30:00+01:00").value();
    EXPECT_EQ(WireDate::formatISO8601(offset), QStringLiteral("2025-03-01T09:30:00Z"));
}

TEST(WireDate, ReferenceSecondsCountFrom2001)
{
    const QDateTime reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(WireDate::toReferenceSeconds(reference), 0.0);
    EXPECT_EQ(WireDate::fromReferenceSeconds(0.0), reference);
    const QDateTime later = QDateTime::fromMSecsSinceEpoch(1740821400250, Qt::UTC);
    // 978307200 is the number of seconds from the start of 1970 to the start of 2001, both UTC.
    // The quarter second is exact in binary, so the round trip below can demand an equal date.
    EXPECT_DOUBLE_EQ(WireDate::toReferenceSeconds(later), 1740821400.25 - 978307200.0);
    EXPECT_EQ(WireDate::fromReferenceSeconds(WireDate::toReferenceSeconds(later)), later);
}

TEST(JsonCoding, OptionalKeysAcceptNullButNotAWrongType)
{
    const QJsonObject object{{QStringLiteral("a"), QJsonValue::Null}, {QStringLiteral("b"), 5},
                             {QStringLiteral("c"), 5.5}, {QStringLiteral("d"), QStringLiteral("x")}};
    EXPECT_EQ(Json::optionalString(object, QLatin1StringView("a")), std::nullopt);
    EXPECT_EQ(Json::optionalString(object, QLatin1StringView("missing")), std::nullopt);
    EXPECT_THROW((void)Json::optionalString(object, QLatin1StringView("b")), DecodingError);
    EXPECT_EQ(Json::integer(object, QLatin1StringView("b")), 5);
    EXPECT_THROW((void)Json::integer(object, QLatin1StringView("c")), DecodingError);
    // The lenient reader answers nullopt for the same number on which optionalString throws above.
    EXPECT_EQ(Json::lenientString(object, QLatin1StringView("b")), std::nullopt);
    EXPECT_EQ(Json::lenientString(object, QLatin1StringView("d")), QStringLiteral("x"));
}

TEST(JsonCoding, WholeNumbersReadExactlyAcrossSixtyFourBits)
{
    struct Case
    {
        const char *json;
        std::optional<qint64> expected; // nullopt: not a whole number that fits
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a reader going through double
    // would return a neighbour. 9223372036854775808 is one past the largest qint64 and must be
    // refused, not clamped. Notation does not matter as long as the value is whole: 5.0 and 1e3
    // are integers.
    const Case cases[] = {
        {"9007199254740993", 9007199254740993},
        {"-9007199254740993", -9007199254740993},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"1e19", std::nullopt},
        {"5.0", 5},
        {"1e3", 1000},
        {"-0", 0},
        {"5.5", std::nullopt},
        {"\"5\"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject object = Json::parse(QByteArray(R"({"n":)") + c.json + "}").toObject();
        const QLatin1StringView key("n");
        EXPECT_EQ(Json::lenientInteger(object, key), c.expected);
        if (c.expected) {
            EXPECT_EQ(Json::integer(object, key), *c.expected);
            EXPECT_EQ(Json::optionalInteger(object, key), c.expected);
            EXPECT_EQ(Json::toInteger(object.value(key), "n"), *c.expected);
            // The iterator yields a reference into the object, whereas value() above yields a
            // QJsonValue, so toInteger is exercised with both argument kinds.
            EXPECT_EQ(Json::toInteger(object.constBegin().value(), "n"), *c.expected);
        } else {
            EXPECT_THROW((void)Json::integer(object, key), DecodingError);
            EXPECT_THROW((void)Json::toInteger(object.constBegin().value(), "n"), DecodingError);
        }
    }
}

TEST(JsonCoding, ParsesScalarsButNotTrailingGarbage)
{
    EXPECT_EQ(Json::parse("\"x\"").toString(), QStringLiteral("x"));
    EXPECT_EQ(Json::parse(" 5 ").toInt(), 5);
    // This and the next input begin with a complete value, so a parser that stopped after the 1
    // would wrongly accept them.
    EXPECT_THROW((void)Json::parse("1,2"), DecodingError);
    EXPECT_THROW((void)Json::parse("1]"), DecodingError);
    EXPECT_THROW((void)Json::parse(""), DecodingError);
    EXPECT_FALSE(Json::parseObject("[1]").has_value());
    EXPECT_TRUE(Json::parseObject("{}").has_value());
}

} // namespace
