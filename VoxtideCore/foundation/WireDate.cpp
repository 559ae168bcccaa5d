/*
 * Converts between QDateTime and two wire forms: a strict ISO 8601 text in whole seconds, and a
 * count of seconds from a reference date. Parsing reads fixed positions and gives nullopt on a
 * mismatch. Dates read from either form come back in UTC, whatever offset the text carried.
 */
#include "foundation/WireDate.h"

#include <cmath>

namespace WireDate {

namespace {

// Reads exactly `width` ASCII digits at `pos`; no sign, no blanks.
std::optional<int> digits(QStringView text, qsizetype pos, int width)
{
    if (pos + width > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const QChar c = text[pos + i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool charAt(QStringView text, qsizetype pos, char16_t expected)
{
    return pos < text.size() && text[pos] == expected;
}

} // namespace

std::optional<QDateTime> parseISO8601(QStringView text)
{
    // 2025-03-01T09:30:00Z is 20 characters; with an offset it is 25.
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    // The length check above keeps these positions inside the text; the separators between the
    // fields are checked only afterwards.
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || !charAt(text, 4, u'-')
        || !charAt(text, 7, u'-') || !charAt(text, 10, u'T') || !charAt(text, 13, u':')
        || !charAt(text, 16, u':'))
        return std::nullopt;

    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    // A leap second such as 23:59:60 is rejected, since QTime stops at 59.
    if (!date.isValid() || !time.isValid() || *year == 0)
        return std::nullopt;

    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (!charAt(text, 19, u'Z'))
            return std::nullopt;
    } else {
        const QChar sign = text[19];
        const auto offsetHours = digits(text, 20, 2);
        const auto offsetMinutes = digits(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || !offsetHours || !offsetMinutes || !charAt(text, 22, u':')
            || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        // An offset of +05:30 gives 19800, and subtracting it below turns 09:30 into 04:00 UTC.
        offsetSeconds = (*offsetHours * 3600 + *offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
    }
    // Applied by hand: QTimeZone only takes offsets up to ±14:00 and reads anything
    // beyond as no offset at all, while the form allows up to ±23:59.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString formatISO8601(const QDateTime &date)
{
    // The pattern has no fraction, so milliseconds are cut off, not rounded: 09:30:00.900 is
    // written as 09:30:00Z.
    const QDateTime utc = date.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

double toReferenceSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(referenceDateUnixOffset);
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Rounded to the nearest millisecond, because most decimal fractions have no exact double and
    // the cast alone could land one millisecond short.
    const double msecs = std::round((seconds + double(referenceDateUnixOffset)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC);
}

} // namespace WireDate
