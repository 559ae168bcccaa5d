#include "library/LibrarySearchText.h"

#include <cstring>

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

bool searchTextContains(const QString &folded, const QString &foldedQuery)
{
    const auto *text = reinterpret_cast<const char *>(folded.constData());
    const auto *query = reinterpret_cast<const char *>(foldedQuery.constData());
    const std::size_t textBytes = std::size_t(folded.size()) * sizeof(QChar);
    const std::size_t queryBytes = std::size_t(foldedQuery.size()) * sizeof(QChar);
    // A match of the bytes counts only where it starts on a code unit: one that starts in
    // the middle of a unit pairs the halves of two others.
    for (std::size_t from = 0; from + queryBytes <= textBytes;) {
        const void *found = memmem(text + from, textBytes - from, query, queryBytes);
        if (!found)
            return false;
        const auto at = std::size_t(static_cast<const char *>(found) - text);
        if (at % sizeof(QChar) == 0)
            return true;
        from = at + 1;
    }
    return queryBytes == 0;
}
