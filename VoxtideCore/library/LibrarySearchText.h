#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>

// The folding of search texts, shared by the recording and note searches. A folded text is
// lower-cased by the rules of the given locale and canonically composed, so that a plain
// substring test respects canonical equivalence; neither case nor diacritics are folded
// further. Folded texts are meant to be computed once per item and kept by the caller.

// No-break spaces (narrow and ordinary) become spaces, white space and line breaks are
// trimmed at both ends, then the text is folded: what a search field's text and an item's
// short texts (dates, titles, names) are compared in.
[[nodiscard]] QString normalizedSearchText(const QString &text, const QLocale &locale);

// Only lower-cased and composed: no space replacement, no trimming.
[[nodiscard]] QString lowercasedSearchText(const QString &text, const QLocale &locale);

// Whether `folded` contains `foldedQuery`; both come from the functions above. A plain
// code unit by code unit containment, found with the C library's byte search, several
// times quicker over the megabytes of a large library's notes than Qt's own.
[[nodiscard]] bool searchTextContains(const QString &folded, const QString &foldedQuery);

// The runs of three characters a folded text holds, as a bit per hashed run: a text that
// lacks a bit of a query's runs certainly does not contain the query, so a long text is
// passed over without being read. 128 bytes: a note's few hundred runs set about a third.
class SearchTextRuns final
{
public:
    SearchTextRuns() = default;
    explicit SearchTextRuns(QStringView folded);

    // Whether a text with these runs may contain a query with `queryRuns`; always for a
    // query shorter than a run, which has none.
    [[nodiscard]] bool mayContain(const SearchTextRuns &queryRuns) const
    {
        for (std::size_t i = 0; i < m_bits.size(); ++i)
            if ((m_bits[i] & queryRuns.m_bits[i]) != queryRuns.m_bits[i])
                return false;
        return true;
    }

    friend bool operator==(const SearchTextRuns &, const SearchTextRuns &) = default;

private:
    std::array<quint64, 16> m_bits{};
};
