#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The two date forms that cross our boundaries.
//
// The back end, the recording metadata files and the sync push speak ISO 8601
// internet date-time text without fractional seconds ("2025-03-01T09:30:00Z" or
// with a numeric offset). A date with fractions, or any looser form, is refused:
// QDateTime's own ISO parser accepts far more than the server ever writes.
//
// The note store keeps its payload dates as seconds since 2001-01-01T00:00:00Z.
enum class DateCoding {
    iso8601,
    referenceSeconds,
};

namespace WireDate {

// Seconds between the Unix epoch and 2001-01-01T00:00:00Z.
inline constexpr qint64 referenceDateUnixOffset = 978307200;

// Parses YYYY-MM-DDTHH:MM:SS followed by "Z" or "+HH:MM"/"-HH:MM"; nothing else.
[[nodiscard]] std::optional<QDateTime> parseISO8601(QStringView text);

// Writes the UTC form with a trailing "Z"; sub-second precision is dropped.
[[nodiscard]] QString formatISO8601(const QDateTime &date);

[[nodiscard]] double toReferenceSeconds(const QDateTime &date);
[[nodiscard]] QDateTime fromReferenceSeconds(double seconds);

} // namespace WireDate
