#pragma once

#include <QLocale>
#include <QString>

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
