/*
 * Derives chapters from the sections of a recording's insights, finds the chapter at a moment, and
 * decides whether following a moment seeks, plays or scrolls. The search by time relies on the
 * ascending order that chapters() produces. followTargetID settles the playback cases itself and
 * hands the rest to targetPairID with flags that leave only scrolling open.
 */
#include "captions/RecordingChapters.h"

#include "foundation/MomentText.h"

#include <algorithm>
#include <iterator>

namespace {

// Rows or chapters that all start at 0 carry no timing: none of them is ever the one at
// a moment.
template <typename Timed>
bool anyStartsAfterZero(std::span<const Timed> timed)
{
    // An empty list gives false as well, so callers that return on false never index into one.
    return std::ranges::any_of(timed, [](const Timed &item) { return item.startMs > 0; });
}

} // namespace

std::vector<RecordingChapter> RecordingChapters::chapters(const RecordingInsightResult &result)
{
    struct Placed
    {
        qsizetype section = 0;
        RecordingChapter chapter;
    };
    std::vector<Placed> placed;
    placed.reserve(static_cast<size_t>(result.sections.size()));
    for (qsizetype i = 0; i < result.sections.size(); ++i) {
        const RecordingInsightSection &section = result.sections.at(i);
        const std::optional<RecordingInsightReference> earliest = earliestReference(section.references);
        if (!earliest)
            continue;
        placed.push_back({i, RecordingChapter{section.id, section.heading, earliest->startMs, earliest->segmentId}});
    }
    // This sort does not keep equal elements in order, so the section index breaks ties. Starts of
    // 5000, 0 and 5000 in sections 0, 1 and 2 come out as sections 1, 0, 2.
    std::ranges::sort(placed, [](const Placed &a, const Placed &b) {
        return a.chapter.startMs != b.chapter.startMs ? a.chapter.startMs < b.chapter.startMs : a.section < b.section;
    });
    std::vector<RecordingChapter> ordered;
    ordered.reserve(placed.size());
    for (Placed &p : placed)
        ordered.push_back(std::move(p.chapter));
    return ordered;
}

std::optional<qsizetype> RecordingChapters::currentIndex(std::span<const RecordingChapter> chapters, qint64 atMs)
{
    if (!anyStartsAfterZero(chapters))
        return std::nullopt;
    // Finds the first chapter that starts after atMs; the one before it is current. With starts 0,
    // 5000, 5000 and atMs 5000 this is the end, giving index 2, the last of the equal starts.
    const auto after = std::ranges::upper_bound(chapters, atMs, std::less<>(), &RecordingChapter::startMs);
    if (after == chapters.begin())
        return std::nullopt;
    return static_cast<qsizetype>(std::distance(chapters.begin(), after) - 1);
}

QString chapterJumpLabel(qint64 ms, bool canPlay)
{
    return (canPlay ? QStringLiteral("Play from ") : QStringLiteral("Jump to ")) + momentText(ms);
}

std::optional<RecordingLinkAction> targetPairID(qint64 positionMs, const QSet<QString> &segmentIDs, bool isLive,
                                                bool isLoaded, bool canPlay,
                                                std::span<const CaptionTimelinePair> pairs)
{
    if (!isLive && isLoaded)
        return RecordingLinkAction::seek(positionMs);
    if (!isLive && canPlay)
        return RecordingLinkAction::play(positionMs);

    // Runs before the timing check, so a row found by its id is scrolled to even when all rows
    // start at 0. Row order decides between several matches.
    if (!segmentIDs.isEmpty()) {
        for (const CaptionTimelinePair &pair : pairs) {
            if (segmentIDs.contains(pair.id) || (pair.translation && segmentIDs.contains(pair.translation->id)))
                return RecordingLinkAction::scroll(pair.id);
        }
    }
    if (!anyStartsAfterZero(pairs))
        return std::nullopt;
    // The check above also ruled out an empty list, so falling back to row 0 is within bounds.
    const qsizetype row = CaptionTimelinePair::index(positionMs, pairs).value_or(0);
    return RecordingLinkAction::scroll(pairs[static_cast<size_t>(row)].id);
}

std::optional<RecordingLinkAction> followTargetID(qint64 positionMs, const std::optional<QString> &segmentID,
                                                  std::span<const CaptionTimelinePair> pairs, bool isLoaded,
                                                  bool isPlaying, bool canPlay)
{
    if (isLoaded) {
        // targetPairID would seek for a paused recording too, which is why the loaded case is
        // settled here.
        return canPlay && !isPlaying ? RecordingLinkAction::play(positionMs) : RecordingLinkAction::seek(positionMs);
    }
    if (canPlay)
        return RecordingLinkAction::play(positionMs);
    QSet<QString> segmentIDs;
    if (segmentID)
        segmentIDs.insert(*segmentID);
    // Neither loaded nor playable: only the captions can move, as they do for a live moment.
    return targetPairID(positionMs, segmentIDs, /*isLive=*/true, /*isLoaded=*/false, /*canPlay=*/false, pairs);
}
