#include "model/TranscriptSegment.h"

#include "model/JsonCoding.h"

#include <algorithm>

TranscriptSegment TranscriptSegment::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "transcript segment");
    return TranscriptSegment{
        Json::string(object, QLatin1StringView("id")),
        Json::enumeration<LanguageCode>(object, QLatin1StringView("language")),
        Json::string(object, QLatin1StringView("text")),
        Json::integer(object, QLatin1StringView("startMs")),
        Json::integer(object, QLatin1StringView("endMs")),
        Json::boolean(object, QLatin1StringView("isFinal")),
        Json::optionalEnumeration<LanguageCode>(object, QLatin1StringView("targetLanguage")),
    };
}

QJsonObject TranscriptSegment::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("language"), rawValue(language)},
        {QStringLiteral("text"), text},
        {QStringLiteral("startMs"), startMs},
        {QStringLiteral("endMs"), endMs},
        {QStringLiteral("isFinal"), isFinal},
    };
    if (targetLanguage)
        object.insert(QLatin1StringView("targetLanguage"), rawValue(*targetLanguage));
    return object;
}

TranscriptSegment TranscriptSegment::merging(const TranscriptSegment &update) const
{
    if (isFinal && !update.isFinal)
        return *this;

    TranscriptSegment merged = *this;
    merged.language = update.language;
    merged.targetLanguage = update.targetLanguage;
    // A start of 0 is what the service sends when it does not know the start yet.
    const qint64 knownStart = update.startMs != 0 ? update.startMs : startMs;
    const qint64 laterEnd = std::max(endMs, update.endMs);

    if (!update.isFinal) {
        merged.text = update.text;
        merged.startMs = knownStart;
        merged.endMs = laterEnd;
        merged.isFinal = false;
        return merged;
    }

    merged.isFinal = true;
    const bool updateHasText = !update.text.trimmed().isEmpty();
    if (update.endMs > 0 && updateHasText) {
        // The final word on the segment's extent, even when it is shorter.
        merged.text = update.text;
        merged.startMs = update.startMs;
        merged.endMs = update.endMs;
    } else {
        if (updateHasText)
            merged.text = update.text;
        merged.startMs = knownStart;
        merged.endMs = laterEnd;
    }
    return merged;
}
