#include "recordings/PlaybackRateText.h"

#include <cmath>

QString formatPlaybackRate(float rate, const QLocale &locale)
{
    const double value = double(rate);
    // std::round rounds halves away from zero; only a finite rate may become an integer.
    if (std::isfinite(value) && std::round(value) == value && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    if (!std::isfinite(value))
        return locale.toString(value);
    // At most two fraction digits, the trailing zeros of those dropped ("1.50" reads 1.5).
    QString text = locale.toString(value, 'f', 2);
    const QString decimal = locale.decimalPoint();
    const qsizetype separator = text.lastIndexOf(decimal);
    if (separator >= 0) {
        qsizetype end = text.size();
        while (end > separator + decimal.size() && text.at(end - 1) == locale.zeroDigit().at(0))
            --end;
        if (end == separator + decimal.size())
            end = separator;
        text.truncate(end);
    }
    return text;
}

QString playbackRateLabel(float rate, const QLocale &locale)
{
    return formatPlaybackRate(rate, locale) + QChar(0x00D7);
}

QString playbackRateAccessibleValue(float rate, const QLocale &locale)
{
    if (rate == 1.0f)
        return QStringLiteral("Normal speed");
    return formatPlaybackRate(rate, locale) + QStringLiteral(" times speed");
}
