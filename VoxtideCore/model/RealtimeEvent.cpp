#include "model/RealtimeEvent.h"

#include "model/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

template <typename T>
std::optional<std::vector<T>> outlineElements(const QJsonObject &object, QLatin1StringView key)
{
    if (Json::isAbsent(object, key))
        return std::nullopt;
    const QJsonArray array = Json::array(object, key);
    std::vector<T> out;
    out.reserve(std::size_t(array.size()));
    for (const QJsonValue &element : array)
        out.push_back(T::fromJson(element));
    return out;
}

template <typename T>
void insertElements(QJsonObject &object, QLatin1StringView key, const std::optional<std::vector<T>> &values)
{
    if (!values)
        return;
    QJsonArray array;
    for (const T &value : *values)
        array.append(value.toJson());
    object.insert(key, array);
}

void insertLanguage(QJsonObject &object, QLatin1StringView key, const std::optional<LanguageCode> &language)
{
    if (language)
        object.insert(key, rawValue(*language));
}

} // namespace

RealtimeEvent RealtimeEvent::fromJson(const QJsonValue &value)
{
    const QJsonObject o = Json::requireObject(value, "realtime event");
    RealtimeEvent e;
    e.type = Json::string(o, QLatin1StringView("type"));
    e.sessionId = Json::optionalString(o, QLatin1StringView("sessionId"));
    e.language = Json::optionalEnumeration<LanguageCode>(o, QLatin1StringView("language"));
    e.targetLanguage = Json::optionalEnumeration<LanguageCode>(o, QLatin1StringView("targetLanguage"));
    e.segmentId = Json::optionalString(o, QLatin1StringView("segmentId"));
    e.startMs = Json::optionalInteger(o, QLatin1StringView("startMs"));
    e.endMs = Json::optionalInteger(o, QLatin1StringView("endMs"));
    e.text = Json::optionalString(o, QLatin1StringView("text"));
    e.summary = Json::optionalString(o, QLatin1StringView("summary"));
    e.message = Json::optionalString(o, QLatin1StringView("message"));
    e.retryable = Json::optionalBoolean(o, QLatin1StringView("retryable"));
    e.recoverable = Json::optionalBoolean(o, QLatin1StringView("recoverable"));
    e.code = Json::optionalString(o, QLatin1StringView("code"));
    e.isFinal = Json::optionalBoolean(o, QLatin1StringView("isFinal"));
    if (!Json::isAbsent(o, QLatin1StringView("acceptedTargetLanguages"))) {
        e.acceptedTargetLanguages =
            Json::elements(Json::array(o, QLatin1StringView("acceptedTargetLanguages")),
                           [](const QJsonValue &v) { return Json::toEnum<LanguageCode>(v, "accepted target"); });
    }
    e.glossarySnapshotVersion = Json::optionalString(o, QLatin1StringView("glossarySnapshotVersion"));
    e.selectedTermCount = Json::optionalInteger(o, QLatin1StringView("selectedTermCount"));
    e.recordingId = Json::optionalString(o, QLatin1StringView("recordingId"));
    e.batchSequence = Json::optionalInteger(o, QLatin1StringView("batchSequence"));
    e.sessionKind = Json::optionalString(o, QLatin1StringView("sessionKind"));
    e.tagMeaning = Json::optionalString(o, QLatin1StringView("tagMeaning"));
    e.points = outlineElements<LiveOutlinePoint>(o, QLatin1StringView("points"));
    e.terms = outlineElements<LiveOutlineTerm>(o, QLatin1StringView("terms"));
    return e;
}

RealtimeEvent RealtimeEvent::fromMessage(const QByteArray &utf8)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DecodingError("realtime message is not a JSON object");
    return fromJson(document.object());
}

QJsonObject RealtimeEvent::toJson() const
{
    QJsonObject o{{QStringLiteral("type"), type}};
    Json::insertIfPresent(o, QLatin1StringView("sessionId"), sessionId);
    insertLanguage(o, QLatin1StringView("language"), language);
    insertLanguage(o, QLatin1StringView("targetLanguage"), targetLanguage);
    Json::insertIfPresent(o, QLatin1StringView("segmentId"), segmentId);
    Json::insertIfPresent(o, QLatin1StringView("startMs"), startMs);
    Json::insertIfPresent(o, QLatin1StringView("endMs"), endMs);
    Json::insertIfPresent(o, QLatin1StringView("text"), text);
    Json::insertIfPresent(o, QLatin1StringView("summary"), summary);
    Json::insertIfPresent(o, QLatin1StringView("message"), message);
    Json::insertIfPresent(o, QLatin1StringView("retryable"), retryable);
    Json::insertIfPresent(o, QLatin1StringView("recoverable"), recoverable);
    Json::insertIfPresent(o, QLatin1StringView("code"), code);
    Json::insertIfPresent(o, QLatin1StringView("isFinal"), isFinal);
    if (acceptedTargetLanguages) {
        QJsonArray codes;
        for (const LanguageCode language : *acceptedTargetLanguages)
            codes.append(rawValue(language));
        o.insert(QLatin1StringView("acceptedTargetLanguages"), codes);
    }
    Json::insertIfPresent(o, QLatin1StringView("glossarySnapshotVersion"), glossarySnapshotVersion);
    Json::insertIfPresent(o, QLatin1StringView("selectedTermCount"), selectedTermCount);
    Json::insertIfPresent(o, QLatin1StringView("recordingId"), recordingId);
    Json::insertIfPresent(o, QLatin1StringView("batchSequence"), batchSequence);
    Json::insertIfPresent(o, QLatin1StringView("sessionKind"), sessionKind);
    Json::insertIfPresent(o, QLatin1StringView("tagMeaning"), tagMeaning);
    insertElements(o, QLatin1StringView("points"), points);
    insertElements(o, QLatin1StringView("terms"), terms);
    return o;
}
