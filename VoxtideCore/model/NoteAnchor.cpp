/*
 * Converts the link between a note and a moment of a recording to JSON and back. The recording id
 * and offset are required, so decoding throws without them; segments, languages and caption
 * snapshots are optional and are left out when unset. It holds no dates and therefore needs no
 * DateCoding, unlike the note around it.
 */
#include "model/NoteAnchor.h"

#include "foundation/JsonCoding.h"

namespace {

// Reading and writing share these keys, so a changed spelling stays consistent between them but no
// longer matches anchors already stored.
constexpr QLatin1StringView kRecordingId{"recordingId"};
constexpr QLatin1StringView kRecordingOffsetMs{"recordingOffsetMs"};
constexpr QLatin1StringView kSourceSegmentId{"sourceSegmentId"};
constexpr QLatin1StringView kTargetSegmentId{"targetSegmentId"};
constexpr QLatin1StringView kSourceLanguage{"sourceLanguage"};
constexpr QLatin1StringView kTargetLanguage{"targetLanguage"};
constexpr QLatin1StringView kSourceTextSnapshot{"sourceTextSnapshot"};
constexpr QLatin1StringView kTargetTextSnapshot{"targetTextSnapshot"};
constexpr QLatin1StringView kRecordingUnavailable{"recordingUnavailable"};

void insertLanguage(QJsonObject &object, QLatin1StringView key, std::optional<LanguageCode> language)
{
    // An unset language adds no key at all, and decoding turns the missing key back into unset.
    if (language)
        object.insert(key, rawValue(*language));
}

} // namespace

NoteAnchor NoteAnchor::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "note anchor");
    // The values fill the members by position, so this list must follow the declaration order in
    // the struct. Swapping two neighbours of one type, such as the segment ids, would still
    // compile.
    return NoteAnchor{
        Json::string(object, kRecordingId),
        Json::integer(object, kRecordingOffsetMs),
        Json::optionalString(object, kSourceSegmentId),
        Json::optionalString(object, kTargetSegmentId),
        Json::optionalEnumeration<LanguageCode>(object, kSourceLanguage),
        Json::optionalEnumeration<LanguageCode>(object, kTargetLanguage),
        Json::optionalString(object, kSourceTextSnapshot),
        Json::optionalString(object, kTargetTextSnapshot),
        Json::optionalBoolean(object, kRecordingUnavailable).value_or(false),
    };
}

QJsonObject NoteAnchor::toJson() const
{
    QJsonObject object{{kRecordingId, recordingId}, {kRecordingOffsetMs, recordingOffsetMs}};
    Json::insertIfPresent(object, kSourceSegmentId, sourceSegmentId);
    Json::insertIfPresent(object, kTargetSegmentId, targetSegmentId);
    insertLanguage(object, kSourceLanguage, sourceLanguage);
    insertLanguage(object, kTargetLanguage, targetLanguage);
    Json::insertIfPresent(object, kSourceTextSnapshot, sourceTextSnapshot);
    Json::insertIfPresent(object, kTargetTextSnapshot, targetTextSnapshot);
    // Written even when false, although decoding also takes a missing flag as false.
    object.insert(kRecordingUnavailable, recordingUnavailable);
    return object;
}
