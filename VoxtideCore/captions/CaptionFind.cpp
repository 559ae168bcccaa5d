#include "captions/CaptionFind.h"

void CaptionFind::update(const QString &newQuery, std::span<const CaptionTimelinePair> pairs)
{
    (void)pairs;
    query = newQuery;
    matchIDs.clear();
    currentIndex.reset();
}

void CaptionFind::selectNextMatch()
{
}

void CaptionFind::selectPreviousMatch()
{
}

QString CaptionFind::positionLabel() const
{
    return {};
}

std::optional<QString> CaptionFind::currentMatchID() const
{
    if (!currentIndex || *currentIndex < 0 || *currentIndex >= qsizetype(matchIDs.size()))
        return std::nullopt;
    return matchIDs[std::size_t(*currentIndex)];
}
