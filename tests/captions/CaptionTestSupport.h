/*
 * Builds the sample segments and the compact row form that caption tests compare. A test makes
 * segments from an id and a start time, passes them through the code under test, and turns the
 * resulting rows into plain ids, so a failure prints a short line instead of whole segments.
 */
#pragma once

#include "captions/CaptionTimelinePair.h"

#include <QString>

#include <optional>
#include <ostream>
#include <vector>

namespace CaptionTest {

// The two reading languages the tests translate into.
inline constexpr auto es = LanguageCode::spanish;
inline constexpr auto fr = LanguageCode::french;

inline TranscriptSegment source(const char *id, qint64 startMs)
{
    TranscriptSegment segment;
    segment.id = QString::fromUtf8(id);
    segment.language = LanguageCode::english;
    segment.text = QStringLiteral("said at %1").arg(startMs);
    segment.startMs = startMs;
    segment.endMs = startMs + 900;
    segment.isFinal = true;
    return segment;
}

// Starts from the source segment with the same id and start, then overwrites language and text.
// The wording stays Spanish whatever the target is.
inline TranscriptSegment translation(const char *id, qint64 startMs, LanguageCode target = LanguageCode::spanish)
{
    TranscriptSegment segment = source(id, startMs);
    segment.language = target;
    segment.targetLanguage = target;
    segment.text = QStringLiteral("dicho a %1").arg(startMs);
    return segment;
}

// A row as the tests spell it: its id, start, and the ids of its two segments ("" for none).
struct RowIDs
{
    QString id;
    qint64 startMs = 0;
    QString source;
    QString translation;

    friend bool operator==(const RowIDs &, const RowIDs &) = default;
    friend std::ostream &operator<<(std::ostream &out, const RowIDs &row)
    {
        return out << '{' << row.id.toStdString() << " @" << row.startMs << ": " << row.source.toStdString() << " / "
                   << row.translation.toStdString() << '}';
    }
};

// A missing segment becomes a null QString, which compares equal to the "" a test writes.
inline std::vector<RowIDs> rowIDs(const std::vector<CaptionTimelinePair> &rows)
{
    std::vector<RowIDs> ids;
    for (const CaptionTimelinePair &row : rows)
        ids.push_back(RowIDs{row.id, row.startMs, row.source ? row.source->id : QString(),
                             row.translation ? row.translation->id : QString()});
    return ids;
}

} // namespace CaptionTest
