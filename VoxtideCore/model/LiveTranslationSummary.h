#pragma once

#include "foundation/WireDate.h"
#include "model/LanguageCode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

struct RealtimeEvent;

// The rolling AI summary of a live session for one target language.
struct LiveTranslationSummary
{
    LanguageCode targetLanguage = LanguageCode::english;
    QString text;
    bool isFinal = false;
    QDateTime updatedAt;

    // "targetLanguage" and "text" are required; a missing "isFinal" is false and a
    // missing "updatedAt" is the time of decoding. Throws DecodingError.
    [[nodiscard]] static LiveTranslationSummary fromJson(const QJsonValue &value,
                                                         DateCoding coding = DateCoding::iso8601);
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    // The summary a summary event carries ("recording.summary.updated",
    // "assistant.summary.delta", "assistant.summary.final"), trimmed and stamped with
    // the time it arrived. Nothing for other events, or when the event names no
    // language or its text is blank.
    [[nodiscard]] static std::optional<LiveTranslationSummary> fromRealtimeEvent(const RealtimeEvent &event,
                                                                                 const QDateTime &receivedAt);

    friend bool operator==(const LiveTranslationSummary &, const LiveTranslationSummary &) = default;
};
