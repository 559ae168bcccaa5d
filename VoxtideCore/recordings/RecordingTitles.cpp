#include "recordings/RecordingTitles.h"

namespace {

// The abbreviated date: the month's short name, the day and the year.
const QString abbreviatedDateFormat = QStringLiteral("MMM d, yyyy");
const QString abbreviatedDayFormat = QStringLiteral("MMM d");

QString recordingTimeText(const QDateTime &at, const QLocale &locale)
{
    return locale.toString(at.time(), locale.timeFormat(QLocale::ShortFormat));
}

} // namespace

std::optional<QString> recordingTitle(const Recording &recording)
{
    if (!recording.title)
        return std::nullopt;
    QString trimmed = recording.title->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString recordingDefaultTitle(const Recording &recording, const QDateTime &now, const QLocale &locale)
{
    const QDateTime created = recording.createdAt.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QDate day = created.date();
    if (!day.isValid())
        return QString();
    if (day == today)
        return QStringLiteral("Today ") + recordingTimeText(created, locale);
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday ") + recordingTimeText(created, locale);
    if (day.year() == today.year())
        return locale.toString(day, abbreviatedDayFormat) + QStringLiteral(", ") + recordingTimeText(created, locale);
    return locale.toString(day, abbreviatedDateFormat);
}

QString recordingDisplayTitle(const Recording &recording, const QDateTime &now, const QLocale &locale)
{
    if (std::optional<QString> title = recordingTitle(recording))
        return *title;
    return recordingDefaultTitle(recording, now, locale);
}

QString recordingTitleOrDate(const Recording &recording, const QLocale &locale)
{
    if (std::optional<QString> title = recordingTitle(recording))
        return *title;
    const QDateTime created = recording.createdAt.toLocalTime();
    if (!created.isValid())
        return QString();
    return locale.toString(created.date(), abbreviatedDateFormat) + QStringLiteral(", ")
           + recordingTimeText(created, locale);
}
