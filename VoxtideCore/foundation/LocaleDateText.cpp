#include "foundation/LocaleDateText.h"

#include <QByteArray>
#include <QHash>
#include <QTimeZone>

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/udatpg.h>

#include <array>

namespace {

struct CloseDateFormat
{
    void operator()(UDateFormat *format) const { udat_close(format); }
};
using IcuDateFormat = std::unique_ptr<UDateFormat, CloseDateFormat>;

struct ClosePatternGenerator
{
    void operator()(UDateTimePatternGenerator *generator) const { udatpg_close(generator); }
};

// The zone the formatters write in. Qt already turned the moment into the local wall-clock
// time, so ICU formats that wall-clock time as UTC: the text follows Qt's idea of the local
// zone even where ICU would read the system's zone differently.
const std::u16string_view wallClockZone = u"UTC";

IcuDateFormat openStyle(const QByteArray &localeId, UDateFormatStyle timeStyle, UDateFormatStyle dateStyle)
{
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *format = udat_open(timeStyle, dateStyle, localeId.constData(), wallClockZone.data(),
                                    int32_t(wallClockZone.size()), nullptr, 0, &status);
    if (U_FAILURE(status)) {
        udat_close(format);
        return nullptr;
    }
    return IcuDateFormat(format);
}

IcuDateFormat openSkeleton(const QByteArray &localeId, UDateTimePatternGenerator *generator,
                        std::u16string_view skeleton)
{
    if (!generator)
        return nullptr;
    std::array<UChar, 128> pattern{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udatpg_getBestPattern(generator, skeleton.data(), int32_t(skeleton.size()),
                                                 pattern.data(), int32_t(pattern.size()), &status);
    if (U_FAILURE(status) || length <= 0 || length >= int32_t(pattern.size()))
        return nullptr;
    status = U_ZERO_ERROR;
    UDateFormat *format = udat_open(UDAT_PATTERN, UDAT_PATTERN, localeId.constData(), wallClockZone.data(),
                                    int32_t(wallClockZone.size()), pattern.data(), length, &status);
    if (U_FAILURE(status)) {
        udat_close(format);
        return nullptr;
    }
    return IcuDateFormat(format);
}

// ICU's name of the locale, script included ("sr-Latn" is not "sr"); Qt's "C" locale
// writes dates as American English does.
QByteArray icuLocaleId(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US_POSIX");
    const QByteArray tag = locale.bcp47Name().toLatin1();
    std::array<char, ULOC_FULLNAME_CAPACITY> id{};
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_forLanguageTag(tag.constData(), id.data(), int32_t(id.size()), &parsed, &status);
    if (U_FAILURE(status) || length <= 0 || length >= int32_t(id.size()))
        return locale.name().toLatin1();
    return QByteArray(id.data(), length);
}

// `at` as the wall clock of `zone` shows it; the local zone without one.
QString icuFormatted(const IcuDateFormat &format, const QDateTime &at, const QTimeZone *zone = nullptr)
{
    if (!format || !at.isValid())
        return QString();
    const QDateTime local = zone ? at.toTimeZone(*zone) : at.toLocalTime();
    const QDateTime wallClock(local.date(), local.time(), Qt::UTC);
    std::array<UChar, 256> text{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(format.get(), UDate(wallClock.toMSecsSinceEpoch()), text.data(),
                                       int32_t(text.size()), nullptr, &status);
    if (U_FAILURE(status) || length < 0 || length >= int32_t(text.size()))
        return QString();
    return QString::fromUtf16(text.data(), length);
}

} // namespace

struct LocaleDateText::Formats
{
    IcuDateFormat dateAndTime;
    IcuDateFormat date;
    IcuDateFormat time;
    IcuDateFormat monthDayAndTime;
    IcuDateFormat monthDayAndYear;
    IcuDateFormat completeDate;
    IcuDateFormat numericDate;
};

LocaleDateText::LocaleDateText(const QLocale &locale)
    : m_formats(std::make_unique<Formats>())
{
    const QByteArray localeId = icuLocaleId(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, ClosePatternGenerator> generator(
        udatpg_open(localeId.constData(), &status));
    if (U_FAILURE(status))
        generator.reset();
    // The abbreviated date style is ICU's medium one; the shortened time its short one.
    m_formats->dateAndTime = openStyle(localeId, UDAT_SHORT, UDAT_MEDIUM);
    m_formats->date = openStyle(localeId, UDAT_NONE, UDAT_MEDIUM);
    m_formats->time = openSkeleton(localeId, generator.get(), u"jm");
    m_formats->monthDayAndTime = openSkeleton(localeId, generator.get(), u"MMMdjm");
    m_formats->monthDayAndYear = openSkeleton(localeId, generator.get(), u"yMMMd");
    m_formats->completeDate = openStyle(localeId, UDAT_NONE, UDAT_FULL);
    // The numeric date always with the full year, whatever the short style abbreviates.
    m_formats->numericDate = openSkeleton(localeId, generator.get(), u"yMd");
}

LocaleDateText::~LocaleDateText() = default;

const LocaleDateText &LocaleDateText::forLocale(const QLocale &locale)
{
    // Per thread: an ICU formatter must not be used by two threads at once.
    thread_local QHash<QString, std::shared_ptr<const LocaleDateText>> byLocale;
    const QString key = locale.bcp47Name();
    auto found = byLocale.constFind(key);
    if (found == byLocale.constEnd())
        found = byLocale.insert(key, std::shared_ptr<const LocaleDateText>(new LocaleDateText(locale)));
    return **found;
}

QString LocaleDateText::dateAndTime(const QDateTime &at) const { return icuFormatted(m_formats->dateAndTime, at); }
QString LocaleDateText::date(const QDateTime &at) const { return icuFormatted(m_formats->date, at); }
QString LocaleDateText::time(const QDateTime &at) const { return icuFormatted(m_formats->time, at); }
QString LocaleDateText::monthDayAndTime(const QDateTime &at) const
{
    return icuFormatted(m_formats->monthDayAndTime, at);
}
QString LocaleDateText::monthDayAndYear(const QDateTime &at) const
{
    return icuFormatted(m_formats->monthDayAndYear, at);
}

QString LocaleDateText::dateAndTime(const QDateTime &at, const QTimeZone &zone) const
{
    return icuFormatted(m_formats->dateAndTime, at, &zone);
}
QString LocaleDateText::completeDate(const QDateTime &at, const QTimeZone &zone) const
{
    return icuFormatted(m_formats->completeDate, at, &zone);
}
QString LocaleDateText::numericDate(const QDateTime &at, const QTimeZone &zone) const
{
    return icuFormatted(m_formats->numericDate, at, &zone);
}
