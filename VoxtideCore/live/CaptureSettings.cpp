/*
 * Turns one owner's capture settings into the JSON object kept under that owner's key, and back.
 * Encoding writes enum fields as their raw values; decoding looks each one up among the known
 * values under the same member name, so a renamed member must change on both sides. Decoding is
 * all or nothing: one bad member gives no settings at all, not a partly filled record.
 */
#include "live/CaptureSettings.h"

#include "foundation/JsonCoding.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
using L = QLatin1StringView;
} // namespace

QString CaptureSettings::key(const QString &ownerID)
{
    return QStringLiteral("com.voxtide.capture-settings.") + ownerID;
}

QByteArray CaptureSettings::encode() const
{
    QJsonArray targets;
    for (LanguageCode language : targetLanguages)
        targets.append(rawValue(language));
    QJsonObject object{
        {QStringLiteral("sourceLanguage"), rawValue(sourceLanguage)},
        {QStringLiteral("targetLanguages"), targets},
        {QStringLiteral("selectedOutput"), rawValue(selectedOutput)},
        {QStringLiteral("subject"), rawValue(subject)},
        {QStringLiteral("inputKind"), rawValue(inputKind)},
    };
    // Left out when unset, so a record decoded without a version is encoded without one again.
    if (version)
        object.insert(QStringLiteral("version"), *version);
    return Json::serialize(object);
}

std::optional<CaptureSettings> CaptureSettings::decode(const QByteArray &json)
{
    const std::optional<QJsonObject> object = Json::parseObject(json);
    if (!object)
        return std::nullopt;
    try {
        CaptureSettings settings;
        settings.sourceLanguage = Json::enumeration<LanguageCode>(*object, L("sourceLanguage"));
        // Stored order is kept and duplicates are not merged. An empty array gives an empty list,
        // but one unknown language rejects the whole record.
        for (const QJsonValue &target : Json::array(*object, L("targetLanguages")))
            settings.targetLanguages.append(Json::toEnum<LanguageCode>(target, "targetLanguages"));
        settings.selectedOutput = Json::enumeration<LanguageCode>(*object, L("selectedOutput"));
        settings.subject = Json::enumeration<AcademicSubject>(*object, L("subject"));
        settings.inputKind = Json::enumeration<AudioInputKind>(*object, L("inputKind"));
        // Handed on as read; it is not compared with currentVersion here.
        settings.version = Json::optionalInteger(*object, L("version"));
        return settings;
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}
