#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <QLocale>
#include <QString>

#include <memory>

// Dates as the user's locale writes them, in the local time zone: the abbreviated date
// ("Mar 5, 2025"; "05.03.2025" in German), the shortened time ("2:07 PM") and the few
// skeletons the library's titles use. Qt's locale knows only short and long date formats,
// so the formats come from ICU, in the locale's own order and calendar.
//
// The formatters are built once per locale and thread and reused: a list of thousands of
// rows formats every date with the same few objects. Use from any thread; each thread
// keeps its own formatters. An invalid date gives the empty text.
class LocaleDateText final
{
public:
    // The formatters of the locale for this thread, built on the first call.
    [[nodiscard]] static const LocaleDateText &forLocale(const QLocale &locale = QLocale());

    ~LocaleDateText();
    LocaleDateText(const LocaleDateText &) = delete;
    LocaleDateText &operator=(const LocaleDateText &) = delete;

    [[nodiscard]] QString dateAndTime(const QDateTime &at) const;     // abbreviated date, shortened time
    [[nodiscard]] QString date(const QDateTime &at) const;            // abbreviated date alone
    [[nodiscard]] QString time(const QDateTime &at) const;            // hour and minute
    [[nodiscard]] QString monthDayAndTime(const QDateTime &at) const; // "Mar 5, 2:07 PM"
    [[nodiscard]] QString monthDayAndYear(const QDateTime &at) const; // "Mar 5, 2025"

    // The forms a date is searched by, in `zone` rather than the local one: the abbreviated
    // date with the shortened time, the complete date ("Wednesday, March 5, 2025") and the
    // numeric date with the full year ("3/5/2025").
    [[nodiscard]] QString dateAndTime(const QDateTime &at, const QTimeZone &zone) const;
    [[nodiscard]] QString completeDate(const QDateTime &at, const QTimeZone &zone) const;
    [[nodiscard]] QString numericDate(const QDateTime &at, const QTimeZone &zone) const;

private:
    struct Formats;
    explicit LocaleDateText(const QLocale &locale);
    std::unique_ptr<Formats> m_formats;
};
