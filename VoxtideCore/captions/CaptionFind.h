#pragma once

#include "captions/CaptionTimelinePair.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

// The search over the captions of a page: what the user typed, the rows that contain it
// and which of them is the current match. A value the main window keeps for both of its
// caption pages, so a search stays open between the live page and a recording.
//
// Whenever there are matches after a search, currentIndex is set and lies inside
// matchIDs; without matches it is none.
struct CaptionFind
{
    QString query;                  // as typed, untrimmed
    std::vector<QString> matchIDs;  // ids of the matching rows, in row order
    std::optional<qsizetype> currentIndex;

    friend bool operator==(const CaptionFind &, const CaptionFind &) = default;

    // Stores `newQuery` and searches `pairs` for it, trimmed: a row matches when its source
    // or its translation contains it, ignoring case and accents. The current match stays
    // current while it still matches; otherwise the first match becomes current.
    void update(const QString &newQuery, std::span<const CaptionTimelinePair> pairs);
    // Steps through the matches, wrapping at either end; nothing without a current match.
    void selectNextMatch();
    void selectPreviousMatch();

    // "2 of 7"; empty without a current match.
    [[nodiscard]] QString positionLabel() const;
    // The id at currentIndex.
    [[nodiscard]] std::optional<QString> currentMatchID() const;
};
