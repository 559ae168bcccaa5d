#pragma once

#include "foundation/WireDate.h"
#include "model/LanguageCode.h"
#include "model/LiveOutlinePoint.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <concepts>
#include <optional>
#include <ranges>
#include <vector>

struct RealtimeEvent;

// A caption row as the highlight map reads it: the pair's id (its source segment's id)
// and, when it has one, its translation segment with that segment's id.
template <typename Pair>
concept CaptionHighlightPair = requires(const Pair &pair) {
    { pair.id } -> std::convertible_to<QString>;
    { pair.translation.has_value() } -> std::convertible_to<bool>;
    { pair.translation->id } -> std::convertible_to<QString>;
};

// Caption pair id to the outline level its row is marked with.
using CaptionHighlights = QHash<QString, LiveOutlineLevel>;

// A run of outline points shown as one numbered paragraph. Derived from an outline
// whenever a view needs it; never stored.
struct LiveOutlineParagraph
{
    std::optional<QString> heading;
    qint64 startMs = 0;
    std::optional<qint64> endMs; // start of the next paragraph; absent for the last
    std::vector<LiveOutlinePoint> points;
    std::vector<LiveOutlinePoint> flagged;   // the points that carry a tag, in order
    std::vector<LiveOutlinePoint> unflagged; // the rest, in order

    // The id of its first point.
    [[nodiscard]] QString id() const;

    // "mm:ss", or "mm:ss – mm:ss" when the paragraph has an end.
    [[nodiscard]] QString timeRangeLabel() const;

    // The unflagged point that an "outline-point:<index>" link stands for.
    [[nodiscard]] std::optional<LiveOutlinePoint> pointForLink(const QUrl &link) const;

    // "%02d:%02d" of whole minutes (not wrapped into hours) and seconds; a negative
    // offset counts as 0.
    [[nodiscard]] static QString timeText(qint64 milliseconds);

    friend bool operator==(const LiveOutlineParagraph &, const LiveOutlineParagraph &) = default;
};

// The AI outline of a live session or a saved recording.
//
// Every value keeps these promises, however it was made: each point has an id and
// a text that is not blank, no two points share an id, points are in ascending
// start time (ties in arrival order), and every term is not blank. That is why the
// fields are read through accessors and only the constructor sets them.
class LiveOutline final
{
public:
    LiveOutline(std::optional<QString> recordingId, LanguageCode targetLanguage, std::optional<qint64> batchSequence,
                LiveOutlineSessionKind sessionKind, LiveOutlineTagMeaning tagMeaning,
                std::vector<LiveOutlinePoint> points, std::vector<LiveOutlineTerm> terms, QDateTime updatedAt);

    // Fails (DecodingError) only when the value is not an object or its target
    // language is missing or unknown; every other member falls back to its default,
    // and a missing update time becomes the time of decoding.
    [[nodiscard]] static LiveOutline fromJson(const QJsonValue &value, DateCoding coding = DateCoding::iso8601);

    // The outline a "recording.outline.updated" event carries, stamped with the time
    // it arrived; nothing for any other event or one that names no language.
    [[nodiscard]] static std::optional<LiveOutline> fromRealtimeEvent(const RealtimeEvent &event,
                                                                      const QDateTime &receivedAt);

    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    [[nodiscard]] const std::optional<QString> &recordingId() const { return m_recordingId; }
    [[nodiscard]] LanguageCode targetLanguage() const { return m_targetLanguage; }
    [[nodiscard]] std::optional<qint64> batchSequence() const { return m_batchSequence; }
    [[nodiscard]] LiveOutlineSessionKind sessionKind() const { return m_sessionKind; }
    [[nodiscard]] LiveOutlineTagMeaning tagMeaning() const { return m_tagMeaning; }
    [[nodiscard]] const std::vector<LiveOutlinePoint> &points() const { return m_points; }
    [[nodiscard]] const std::vector<LiveOutlineTerm> &terms() const { return m_terms; }
    [[nodiscard]] const QDateTime &updatedAt() const { return m_updatedAt; }

    // The points grouped into paragraphs: a heading always opens one, and a
    // paragraph without a heading inside holds at most six points.
    [[nodiscard]] std::vector<LiveOutlineParagraph> paragraphs() const;

    // The point playback at `positionMs` is within: the last one starting at or before it.
    // None before the first point, and none when no point has a start after 0 (an outline
    // without timing has no place in the audio).
    [[nodiscard]] const LiveOutlinePoint *pointPlayingAt(qint64 positionMs) const;

    // Whether this outline's tag meaning flags the point.
    [[nodiscard]] bool isFlagged(const LiveOutlinePoint &point) const;

    // Transcript segment id to the most severe level of the points that mark the
    // captions they summarise. Keyed by captionSegmentKey.
    [[nodiscard]] QHash<QString, LiveOutlineLevel> highlightedSegmentLevels() const;

    // Segment ids match as canonically equivalent text: two spellings of one accented
    // id name the same segment.
    [[nodiscard]] static QString captionSegmentKey(const QString &segmentId);

    // The caption rows the outline marks: each pair whose own segment or translation
    // segment a marking point names, with the more severe of the two levels. Pairs
    // sharing an id end up with the later one's level, when it has one.
    template <std::ranges::input_range Pairs>
        requires CaptionHighlightPair<std::ranges::range_value_t<Pairs>>
    [[nodiscard]] static CaptionHighlights captionHighlights(const std::optional<LiveOutline> &outline,
                                                             const Pairs &pairs)
    {
        if (!outline)
            return {};
        const QHash<QString, LiveOutlineLevel> segmentLevels = outline->highlightedSegmentLevels();
        CaptionHighlights highlights;
        if (segmentLevels.isEmpty())
            return highlights;
        for (const auto &pair : pairs) {
            std::optional<LiveOutlineLevel> level;
            if (const auto own = segmentLevels.constFind(captionSegmentKey(pair.id)); own != segmentLevels.cend())
                level = *own;
            if (pair.translation) {
                if (const auto translated = segmentLevels.constFind(captionSegmentKey(pair.translation->id));
                    translated != segmentLevels.cend())
                    level = level ? moreSevere(*level, *translated) : *translated;
            }
            if (level)
                highlights.insert(pair.id, *level);
        }
        return highlights;
    }

    friend bool operator==(const LiveOutline &, const LiveOutline &) = default;

private:
    std::optional<QString> m_recordingId;
    LanguageCode m_targetLanguage;
    std::optional<qint64> m_batchSequence;
    LiveOutlineSessionKind m_sessionKind;
    LiveOutlineTagMeaning m_tagMeaning;
    std::vector<LiveOutlinePoint> m_points;
    std::vector<LiveOutlineTerm> m_terms;
    QDateTime m_updatedAt;
};
