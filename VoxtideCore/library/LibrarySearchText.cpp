#include "library/LibrarySearchText.h"

QString lowercasedSearchText(const QString &text, const QLocale &locale)
{
    return locale.toLower(text).normalized(QString::NormalizationForm_C);
}

QString normalizedSearchText(const QString &text, const QLocale &locale)
{
    QString spaced = text;
    spaced.replace(QChar(0x202F), QLatin1Char(' '));
    spaced.replace(QChar(0x00A0), QLatin1Char(' '));
    return lowercasedSearchText(spaced.trimmed(), locale);
}
