/*
 * Chooses the text a recording is shown under. A title that is more than white space wins;
 * otherwise the creation time supplies one, worded by its distance from the present day or, for a
 * rename, as a full date and time.
 */
#include "recordings/RecordingTitles.h"

#include "foundation/LocaleDateText.h"
#include "model/TrimmedText.h"

std::optional<QString> recordingTitle(const Recording &recording)
{
    return nonBlankTrimmed(recording.title);
}

QString recordingDefaultTitle(const Recording &recording, const QDateTime &now, const QLocale &locale)
{
    const QDateTime created = recording.createdAt.toLocalTime();
    // Both moments are turned to local time first, so "today" follows the user's calendar day, not
    // UTC's.
    const QDate today = now.toLocalTime().date();
    const QDate day = created.date();
    if (!day.isValid())
        return QString();
    const LocaleDateText &dates = LocaleDateText::forLocale(locale);
    if (day == today)
        return QStringLiteral("Today ") + dates.time(created);
    // Tested before the year, so on January 1 a recording of December 31 still reads "Yesterday".
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday ") + dates.time(created);
    if (day.year() == today.year())
        return dates.monthDayAndTime(created);
    return dates.monthDayAndYear(created);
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
    return LocaleDateText::forLocale(locale).dateAndTime(recording.createdAt);
}
