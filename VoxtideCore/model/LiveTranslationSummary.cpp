/*
 * Builds a live summary either from stored JSON, where a bad required member throws, or from a
 * realtime event, where anything unsuitable gives nothing. Both routes end in the same struct,
 * which toJson writes back with the date form its caller picks; reading must use that same form.
 */
#include "model/LiveTranslationSummary.h"

#include "foundation/JsonCoding.h"
#include "model/RealtimeEvent.h"

LiveTranslationSummary LiveTranslationSummary::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "live summary");
    return LiveTranslationSummary{
        Json::enumeration<LanguageCode>(object, QLatin1StringView("targetLanguage")),
        Json::string(object, QLatin1StringView("text")),
        Json::optionalBoolean(object, QLatin1StringView("isFinal")).value_or(false),
        Json::optionalDate(object, QLatin1StringView("updatedAt"), coding).value_or(QDateTime::currentDateTimeUtc()),
    };
}

QJsonObject LiveTranslationSummary::toJson(DateCoding coding) const
{
    return QJsonObject{
        {QStringLiteral("targetLanguage"), rawValue(targetLanguage)},
        {QStringLiteral("text"), text},
        {QStringLiteral("isFinal"), isFinal},
        {QStringLiteral("updatedAt"), Json::fromDate(updatedAt, coding)},
    };
}

std::optional<LiveTranslationSummary> LiveTranslationSummary::fromRealtimeEvent(const RealtimeEvent &event,
                                                                                const QDateTime &receivedAt)
{
    const bool isSummaryUpdate = event.type == QLatin1StringView("recording.summary.updated");
    if (!isSummaryUpdate && event.type != QLatin1StringView("assistant.summary.delta")
        && event.type != QLatin1StringView("assistant.summary.final"))
        return std::nullopt;

    // The target language wins, and the general language is used only when no target is named.
    const std::optional<LanguageCode> language = event.targetLanguage ? event.targetLanguage : event.language;
    // The choice depends on presence, not content: a summary of spaces beside a text of "Hi" is
    // still chosen, and then rejected as blank below.
    const std::optional<QString> &rawText = event.summary ? event.summary : event.text;
    if (!language || !rawText)
        return std::nullopt;
    const QString text = rawText->trimmed();
    if (text.isEmpty())
        return std::nullopt;

    // Update and final events are complete by their type alone. A delta counts as final only when
    // its own flag is true.
    const bool isFinal = isSummaryUpdate || event.type.endsWith(QLatin1StringView("final")) || event.isFinal == true;
    return LiveTranslationSummary{*language, text, isFinal, receivedAt};
}
