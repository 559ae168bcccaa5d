#pragma once

#include "model/LanguageCode.h"
#include "model/TranscriptSegment.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

// One caption row: a line of the source transcript and, when one was found, its
// translation into the language the reader reads. A row always holds at least one of
// the two; a translation that no source claims stands as a row of its own.
struct CaptionTimelinePair
{
    QString id;         // the source's id; for a row without source, the translation's
    qint64 startMs = 0; // likewise
    std::optional<TranscriptSegment> source;
    std::optional<TranscriptSegment> translation;

    friend bool operator==(const CaptionTimelinePair &, const CaptionTimelinePair &) = default;

    // The largest start-time distance at which a translation is paired with a source by time.
    static constexpr qint64 pairingWindowMs = 2000;

    // The rows of a whole transcript: its sources with their translations into `output`.
    // Translations into other languages are ignored; without an output, all of them.
    [[nodiscard]] static std::vector<CaptionTimelinePair> pairs(std::span<const TranscriptSegment> transcript,
                                                                std::optional<LanguageCode> output);

    // Pairs sources with translations, in this order of trust: the same id or the id before
    // the ":translation:" marker; ids of the form "…:source:n" and "…:translation:n"; start
    // times at most `windowMs` apart, unless two translations are equally near; position,
    // when the timing says nothing. Every translation is placed at most once (a second one
    // with the same id never), and one left over becomes a row of its own. The rows come
    // sorted (ordersBefore).
    [[nodiscard]] static std::vector<CaptionTimelinePair> pair(std::span<const TranscriptSegment> sources,
                                                               std::span<const TranscriptSegment> translations,
                                                               qint64 windowMs);

    // "lec-3:source:12" and "lec-3:translation:12"; ids split at ':' with empty parts dropped.
    [[nodiscard]] static bool idsCorrespond(QStringView sourceID, QStringView translationID);
    // Start times that say nothing: all 0, or two or more segments all at one time.
    [[nodiscard]] static bool hasDegenerateTiming(std::span<const TranscriptSegment> segments);
    // An id that names its source: it ends in ":translation:" and a last part without ':'.
    // Such a translation is never paired by time or position.
    [[nodiscard]] static bool isLinkedTranslationID(QStringView id);

    // Row order: start ascending, then id ascending.
    [[nodiscard]] static bool ordersBefore(const CaptionTimelinePair &a, const CaptionTimelinePair &b);

    // Lookups on rows in row order. The last row starting at or before `atMs`; none before
    // the first row.
    [[nodiscard]] static std::optional<qsizetype> index(qint64 atMs, std::span<const CaptionTimelinePair> rows);
    // The same row's id for playback, except that rows which all start at 0 carry no
    // timing, so that none of them is playing.
    [[nodiscard]] static std::optional<QString> currentPairID(qint64 atMs, std::span<const CaptionTimelinePair> rows);
};
