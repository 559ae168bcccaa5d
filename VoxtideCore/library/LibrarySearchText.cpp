/*
 * Folds texts for searching and tests them for containment, either exactly by their bytes or
 * roughly by hashed three-unit runs that can rule a text out beforehand.
 */
#include "library/LibrarySearchText.h"

#include <cstring>

QString lowercasedSearchText(const QString &text, const QLocale &locale)
{
    // Composing comes last, because lower-casing can itself yield a letter followed by a separate
    // combining mark.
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
        // Goes on one byte after the misaligned match. On a little-endian machine the query U+4100
        // (bytes 00 41) is found at byte 1 of "AA" (41 00 41 00); the search resumes at 2 and
        // finds nothing.
        from = at + 1;
    }
    return queryBytes == 0;
}

SearchTextRuns::SearchTextRuns(QStringView folded)
{
    constexpr quint32 bitCount = quint32(sizeof(m_bits) * 8);
    // "note" has the runs "not" and "ote"; a text under three units sets no bits.
    for (qsizetype i = 0; i + 3 <= folded.size(); ++i) {
        quint64 h = 0x9E3779B97F4A7C15ull;
        for (QChar c : folded.sliced(i, 3))
            h = (h ^ c.unicode()) * 0xBF58476D1CE4E5B9ull;
        // Gives 0 to 1023: bit 130 is bit 2 of word 2. Different runs may share a bit, so a set
        // bit proves nothing.
        const quint32 bit = quint32(h >> 40) % bitCount;
        m_bits[bit / 64] |= quint64(1) << (bit % 64);
    }
}
