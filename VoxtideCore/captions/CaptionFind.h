#pragma once

#include "captions/CaptionTimelinePair.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <span>
#include <vector>

// The search over the captions of a page: what the user typed, the rows that contain it
// and which of them is the current match. A value the main window keeps for both of its
// caption pages, so a search stays open between the live page and a recording.
//
// Whenever there are matches after a search, currentIndex is set and lies inside
// matchIDs; without matches it is none.
//
// Two values are equal when their three fields are. Besides them, a value keeps the rows'
// texts as the search folds them, so that a keystroke in a three-hour lecture folds only
// the rows that are new or changed since the last search; copies share that store. It
// never changes a result, and goes when the search is cleared over no rows (as closing
// find does). Main thread only.
struct CaptionFind
{
    QString query;                  // as typed, untrimmed
    std::vector<QString> matchIDs;  // ids of the matching rows, in row order
    std::optional<qsizetype> currentIndex;

    friend bool operator==(const CaptionFind &a, const CaptionFind &b)
    {
        return a.query == b.query && a.matchIDs == b.matchIDs && a.currentIndex == b.currentIndex;
    }

    // Stores `newQuery` and searches `pairs` for it, trimmed: a row matches when its source
    // or its translation contains it, ignoring case and accents, as plain text (no
    // pattern) in no particular locale. The current match stays current while it still
    // matches; otherwise the first match becomes current. One pass over the rows; runs on
    // every keystroke and every change of a page's rows.
    void update(const QString &newQuery, std::span<const CaptionTimelinePair> pairs);
    // Steps through the matches, wrapping at either end; nothing without a current match.
    void selectNextMatch();
    void selectPreviousMatch();

    // "2 of 7"; empty without a current match.
    [[nodiscard]] QString positionLabel() const;
    // The id at currentIndex.
    [[nodiscard]] std::optional<QString> currentMatchID() const;

    // The one folding rule of the search, applied to the query and to the texts alike:
    // letters in their case-folded form, accents and other combining marks dropped
    // ("Café" and "CAFE" both give "cafe"). Hangul syllables stay whole, so that a
    // syllable does not match inside another that merely starts with the same letters.
    [[nodiscard]] static QString folded(QStringView text);

private:
    class FoldedRows;
    std::shared_ptr<FoldedRows> m_foldedRows;
};
