#pragma once

#include "model/LanguageCode.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

class JsonWriter;

// One caption segment: a stretch of source transcript, or of its translation into
// one target language, placed in milliseconds from the start of the recording.
struct TranscriptSegment
{
    QString id; // the same for every update of one segment
    LanguageCode language = LanguageCode::english;
    QString text;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool isFinal = false;
    std::optional<LanguageCode> targetLanguage; // set on translation segments only

    // Strict: every member but targetLanguage is required, and an unknown language
    // fails the segment. Throws DecodingError.
    [[nodiscard]] static TranscriptSegment fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonObject toJson() const;
    // The same members, in declaration order, straight to text.
    void write(JsonWriter &writer) const;

    // Folds an update of this segment into it. A final segment never goes back to
    // partial, and an update without text never wipes the text already held.
    [[nodiscard]] TranscriptSegment merging(const TranscriptSegment &update) const;

    friend bool operator==(const TranscriptSegment &, const TranscriptSegment &) = default;
};
