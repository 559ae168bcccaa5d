/*
 * Converts a recording to and from JSON and answers questions about its ownership, purge state and
 * title. The public readers all end in one decode function and differ in date coding and in what
 * an undecodable transcript segment costs. Writing has two independent paths: toJson builds an
 * object tree in a chosen date coding, while toMetadata streams the bytes that fromMetadata reads
 * back. A member added to the record therefore needs a line in decode and in both writers, or it
 * is lost on a round trip.
 */
#include "model/Recording.h"

#include "foundation/JsonCoding.h"
#include "foundation/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <iterator>

namespace {

// Picked by the entry point rather than by its caller: fromJson passes strict, and the two
// metadata readers pass skipUndecodable.
enum class SegmentReading {
    strict,
    skipUndecodable,
};

// Moved, not copied, into the recording's shared list.
QList<TranscriptSegment> toList(std::vector<TranscriptSegment> &&segments)
{
    // Move iterators hand over each segment's contents and leave the vector holding moved-from
    // elements, so callers pass a temporary or a local they no longer read.
    return QList<TranscriptSegment>(std::make_move_iterator(segments.begin()),
                                    std::make_move_iterator(segments.end()));
}

// Writes `skipped` only in the skipping mode and only when the member is there. The other returns
// leave it untouched, which is why fromMetadataJson sets it to zero beforehand.
QList<TranscriptSegment> readSegments(const QJsonObject &object, SegmentReading reading, qsizetype *skipped)
{
    const QLatin1StringView key("transcriptSegments");
    if (Json::isAbsent(object, key))
        return {};
    // Leniency applies to the elements, not to the container: the array itself is fetched in the
    // same way for both modes.
    const QJsonArray array = Json::array(object, key);
    if (reading == SegmentReading::strict)
        return toList(Json::elements(array, &TranscriptSegment::fromJson));

    std::vector<TranscriptSegment> segments = Json::decodableElements(array, &TranscriptSegment::fromJson);
    // The count is the difference in length: an array of 5 elements of which 3 decode gives 2.
    if (skipped)
        *skipped = array.size() - qsizetype(segments.size());
    return toList(std::move(segments));
}

// An absent list reads as empty. There is no skipping mode here, so a metadata file is held to the
// same rule for its languages as any other record.
std::vector<LanguageCode> readLanguages(const QJsonObject &object, QLatin1StringView key)
{
    if (Json::isAbsent(object, key))
        return {};
    return Json::elements(Json::array(object, key),
                          [](const QJsonValue &v) { return Json::toEnum<LanguageCode>(v, "target language"); });
}

std::optional<LiveOutline> readOutline(const QJsonObject &object, DateCoding coding)
{
    const QLatin1StringView key("liveOutline");
    if (Json::isAbsent(object, key))
        return std::nullopt;
    // Only DecodingError is absorbed; any other exception still leaves the function. Since the
    // result is then empty, both writers omit the outline when this recording is next written, and
    // the loss is not part of the skipped segment count.
    try {
        return LiveOutline::fromJson(object.value(key), coding);
    } catch (const DecodingError &) {
        // A saved outline the reader cannot use is no outline; the recording stays.
        return std::nullopt;
    }
}

// An array of strings, all or nothing.
QStringList readKeywords(const QJsonObject &object)
{
    // A missing key yields an undefined value, which is not an array, so missing, null and
    // mistyped keywords all end as an empty list without throwing.
    const QJsonValue value = object.value(QLatin1StringView("keywords"));
    if (!value.isArray())
        return {};
    QStringList keywords;
    const QJsonArray array = value.toArray();
    keywords.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One foreign element also discards the strings gathered so far: ["a", 3, "b"] gives an
        // empty list, not "a" and "b".
        if (!element.isString())
            return {};
        keywords.append(element.toString());
    }
    return keywords;
}

// Fills a local record, so a DecodingError thrown halfway leaves the caller with no partly read
// recording. `skipped` may be null and is passed on to readSegments alone.
Recording decode(const QJsonValue &value, DateCoding coding, SegmentReading reading, qsizetype *skipped)
{
    const QJsonObject object = Json::requireObject(value, "recording");
    Recording r;
    r.id = Json::string(object, QLatin1StringView("id"));
    r.ownerId = Json::optionalString(object, QLatin1StringView("ownerId"));
    r.createdAt = Json::date(object, QLatin1StringView("createdAt"), coding);
    r.durationMs = Json::optionalInteger(object, QLatin1StringView("durationMs")).value_or(0);
    r.localFileName = Json::optionalString(object, QLatin1StringView("localFileName"));
    // The value_or fallbacks here and below repeat the default member initializers of the struct,
    // so a record without these members reads like a freshly made one: duration 0, English,
    // microphone, general. Change both places together.
    r.sourceLanguage = Json::optionalEnumeration<LanguageCode>(object, QLatin1StringView("sourceLanguage"))
                           .value_or(LanguageCode::english);
    r.targetLanguages = readLanguages(object, QLatin1StringView("targetLanguages"));
    r.inputKind = Json::optionalEnumeration<AudioInputKind>(object, QLatin1StringView("inputKind"))
                      .value_or(AudioInputKind::microphone);
    r.subject = Json::optionalEnumeration<AcademicSubject>(object, QLatin1StringView("subject"))
                    .value_or(AcademicSubject::general);
    r.glossarySnapshotVersion = Json::optionalString(object, QLatin1StringView("glossarySnapshotVersion"));
    r.glossarySelectedTermCount = Json::optionalInteger(object, QLatin1StringView("glossarySelectedTermCount"));
    r.transcriptSegments = readSegments(object, reading, skipped);
    r.transcriptSyncedAt = Json::optionalDate(object, QLatin1StringView("transcriptSyncedAt"), coding);
    r.endedAt = Json::optionalDate(object, QLatin1StringView("endedAt"), coding);
    r.courseSpaceId = Json::optionalString(object, QLatin1StringView("courseSpaceId"));
    r.notebookId = Json::optionalString(object, QLatin1StringView("notebookId"));
    r.trashedAt = Json::optionalDate(object, QLatin1StringView("trashedAt"), coding);
    r.trashGroupId = Json::optionalString(object, QLatin1StringView("trashGroupId"));
    r.purgeAfter = Json::optionalDate(object, QLatin1StringView("purgeAfter"), coding);
    r.trashGroupState = Json::optionalString(object, QLatin1StringView("trashGroupState"));
    r.purgeInProgress = Json::optionalBoolean(object, QLatin1StringView("purgeInProgress"));
    r.liveOutline = readOutline(object, coding);
    r.title = Json::optionalString(object, QLatin1StringView("title"));
    // The title source and status use the lenient reader where the enumerations above use the
    // optional one: an unknown word here costs only this field, not the recording.
    r.titleSource = Json::lenientEnumeration<RecordingTitleSource>(object, QLatin1StringView("titleSource"));
    r.category = Json::optionalString(object, QLatin1StringView("category"));
    r.keywords = readKeywords(object);
    r.titleStatus = Json::lenientEnumeration<RecordingTitleStatus>(object, QLatin1StringView("titleStatus"));
    return r;
}

// No date means no key at all, rather than a null value.
void insertDate(QJsonObject &object, QLatin1StringView key, const std::optional<QDateTime> &date, DateCoding coding)
{
    if (date)
        object.insert(key, Json::fromDate(*date, coding));
}

// Enumerations need their own helper because the value must first become its raw text through
// rawValue; as with dates, an empty optional adds no key.
template <typename E>
void insertEnumeration(QJsonObject &object, QLatin1StringView key, const std::optional<E> &value)
{
    if (value)
        object.insert(key, rawValue(*value));
}

} // namespace

// The count pointer is null because strict reading never leaves a segment out: it either keeps
// them all or throws.
Recording Recording::fromJson(const QJsonValue &value, DateCoding coding)
{
    return decode(value, coding, SegmentReading::strict, nullptr);
}

Recording Recording::fromMetadataJson(const QJsonValue &value, qsizetype *skippedSegments)
{
    // Zeroed before decoding, so that a record without segments, or a throw before they are
    // reached, does not leave a stale count from an earlier call.
    if (skippedSegments)
        *skippedSegments = 0;
    // The date coding is fixed to the one toMetadata writes; changing one side alone would make
    // saved files unreadable.
    return decode(value, DateCoding::iso8601, SegmentReading::skipUndecodable, skippedSegments);
}

Recording Recording::fromMetadata(const QByteArray &bytes, qsizetype *skippedSegments)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON with an array at the top is refused as well. Malformed bytes surface as the same
    // exception type as a bad record, so callers need one handler. This throw comes before the
    // count is reset, so read `skippedSegments` only after a normal return.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DecodingError("recording metadata is not a JSON object");
    return fromMetadataJson(document.object(), skippedSegments);
}

// QJsonObject keeps its keys sorted, so the order of the insertions below does not show in the
// result; toMetadata, by contrast, emits members in the order of its calls.
QJsonObject Recording::toJson(DateCoding coding) const
{
    QJsonArray targets;
    for (const LanguageCode language : targetLanguages)
        targets.append(rawValue(language));
    QJsonArray segments;
    for (const TranscriptSegment &segment : transcriptSegments)
        segments.append(segment.toJson());

    // These members are written for every recording, even when a list is empty; the optional ones
    // follow and appear only when they hold a value.
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("createdAt"), Json::fromDate(createdAt, coding)},
        {QStringLiteral("durationMs"), durationMs},
        {QStringLiteral("sourceLanguage"), rawValue(sourceLanguage)},
        {QStringLiteral("targetLanguages"), targets},
        {QStringLiteral("inputKind"), rawValue(inputKind)},
        {QStringLiteral("subject"), rawValue(subject)},
        {QStringLiteral("transcriptSegments"), segments},
        {QStringLiteral("keywords"), QJsonArray::fromStringList(keywords)},
    };
    Json::insertIfPresent(object, QLatin1StringView("ownerId"), ownerId);
    Json::insertIfPresent(object, QLatin1StringView("localFileName"), localFileName);
    insertDate(object, QLatin1StringView("transcriptSyncedAt"), transcriptSyncedAt, coding);
    insertDate(object, QLatin1StringView("endedAt"), endedAt, coding);
    Json::insertIfPresent(object, QLatin1StringView("glossarySnapshotVersion"), glossarySnapshotVersion);
    Json::insertIfPresent(object, QLatin1StringView("glossarySelectedTermCount"), glossarySelectedTermCount);
    Json::insertIfPresent(object, QLatin1StringView("courseSpaceId"), courseSpaceId);
    Json::insertIfPresent(object, QLatin1StringView("notebookId"), notebookId);
    insertDate(object, QLatin1StringView("trashedAt"), trashedAt, coding);
    Json::insertIfPresent(object, QLatin1StringView("trashGroupId"), trashGroupId);
    insertDate(object, QLatin1StringView("purgeAfter"), purgeAfter, coding);
    Json::insertIfPresent(object, QLatin1StringView("trashGroupState"), trashGroupState);
    Json::insertIfPresent(object, QLatin1StringView("purgeInProgress"), purgeInProgress);
    if (liveOutline)
        object.insert(QLatin1StringView("liveOutline"), liveOutline->toJson(coding));
    Json::insertIfPresent(object, QLatin1StringView("title"), title);
    insertEnumeration(object, QLatin1StringView("titleSource"), titleSource);
    Json::insertIfPresent(object, QLatin1StringView("category"), category);
    insertEnumeration(object, QLatin1StringView("titleStatus"), titleStatus);
    return object;
}

namespace {

// The overload for members that are always present; the optional overload, writeDate and
// writeEnumeration all end here.
void writeString(JsonWriter &writer, QLatin1StringView key, const QString &value)
{
    writer.key(key);
    writer.string(value);
}

// Key and value are written together or not at all, since a key without a value would break the
// JSON. An empty string that is present still gets written.
void writeString(JsonWriter &writer, QLatin1StringView key, const std::optional<QString> &value)
{
    if (value)
        writeString(writer, key, *value);
}

// Has no coding parameter, unlike insertDate: the metadata file knows only ISO 8601.
void writeDate(JsonWriter &writer, QLatin1StringView key, const std::optional<QDateTime> &value)
{
    if (value)
        writeString(writer, key, WireDate::formatISO8601(*value));
}

template <typename E>
void writeEnumeration(JsonWriter &writer, QLatin1StringView key, const std::optional<E> &value)
{
    if (value)
        writeString(writer, key, rawValue(*value));
}

} // namespace

QByteArray Recording::toMetadata() const
{
    // Written directly rather than through toJson(): this runs on every transcript
    // autosave, and a three-hour lecture holds some 12,000 segments. The members
    // come in the record's documented order; the tests hold both encodings equal.
    qsizetype expected = 1024;
    // An estimate of the output size: one UTF-16 unit takes at most three bytes in UTF-8, and 128
    // allows for the rest of a segment. Two segments with 10 and 20 units of text give 1024 + 158
    // + 188 = 1370.
    for (const TranscriptSegment &segment : transcriptSegments)
        expected += 128 + 3 * segment.text.size();
    JsonWriter writer(expected);

    writer.beginObject();
    writeString(writer, QLatin1StringView("id"), id);
    writeString(writer, QLatin1StringView("ownerId"), ownerId);
    writeString(writer, QLatin1StringView("createdAt"), WireDate::formatISO8601(createdAt));
    writer.key(QLatin1StringView("durationMs"));
    writer.integer(durationMs);
    writeString(writer, QLatin1StringView("localFileName"), localFileName);
    writeString(writer, QLatin1StringView("sourceLanguage"), rawValue(sourceLanguage));
    writer.key(QLatin1StringView("targetLanguages"));
    writer.beginArray();
    for (const LanguageCode language : targetLanguages)
        writer.string(rawValue(language));
    writer.endArray();
    writeString(writer, QLatin1StringView("inputKind"), rawValue(inputKind));
    writeString(writer, QLatin1StringView("subject"), rawValue(subject));
    writer.key(QLatin1StringView("transcriptSegments"));
    writer.beginArray();
    for (const TranscriptSegment &segment : transcriptSegments)
        segment.write(writer);
    writer.endArray();
    writeDate(writer, QLatin1StringView("transcriptSyncedAt"), transcriptSyncedAt);
    writeDate(writer, QLatin1StringView("endedAt"), endedAt);
    writeString(writer, QLatin1StringView("glossarySnapshotVersion"), glossarySnapshotVersion);
    // Tests presence, not value, so a count of 0 is still written.
    if (glossarySelectedTermCount) {
        writer.key(QLatin1StringView("glossarySelectedTermCount"));
        writer.integer(*glossarySelectedTermCount);
    }
    writeString(writer, QLatin1StringView("courseSpaceId"), courseSpaceId);
    writeString(writer, QLatin1StringView("notebookId"), notebookId);
    writeDate(writer, QLatin1StringView("trashedAt"), trashedAt);
    writeString(writer, QLatin1StringView("trashGroupId"), trashGroupId);
    writeDate(writer, QLatin1StringView("purgeAfter"), purgeAfter);
    writeString(writer, QLatin1StringView("trashGroupState"), trashGroupState);
    // Presence again: an explicit false is written and stays distinct from a missing flag.
    if (purgeInProgress) {
        writer.key(QLatin1StringView("purgeInProgress"));
        writer.boolean(*purgeInProgress);
    }
    if (liveOutline) {
        writer.key(QLatin1StringView("liveOutline"));
        // The outline reuses its own toJson, and its serialized text is spliced in as the value of
        // the key just written. It must be one complete JSON value, in the same date coding as the
        // rest of the file.
        writer.raw(Json::serialize(liveOutline->toJson(DateCoding::iso8601)));
    }
    writeString(writer, QLatin1StringView("title"), title);
    writeEnumeration(writer, QLatin1StringView("titleSource"), titleSource);
    writeString(writer, QLatin1StringView("category"), category);
    // Written even when empty, as toJson does, so the two encodings stay equal.
    writer.key(QLatin1StringView("keywords"));
    writer.beginArray();
    for (const QString &keyword : keywords)
        writer.string(keyword);
    writer.endArray();
    writeEnumeration(writer, QLatin1StringView("titleStatus"), titleStatus);
    writer.endObject();
    return writer.take();
}

bool Recording::isOwned(const std::optional<QString> &userID, const std::optional<QString> &anonymousOwnerID) const
{
    // With an account signed in, only an exact match counts: for user "u1", a recording without an
    // owner or owned by "local-user" is not included.
    if (userID)
        return ownerId == userID;
    // From here on nobody is signed in. Testing for a missing owner first also makes the
    // dereferences here and below valid.
    if (!ownerId || *ownerId == QLatin1StringView("local-user"))
        return true;
    // Without an anonymous id, a recording that names some other owner is refused, so one
    // account's recordings do not appear after signing out.
    return anonymousOwnerID && *ownerId == *anonymousOwnerID;
}

bool Recording::isPurging() const
{
    // Comparing the optional with true is false for both an empty flag and an explicit false.
    // Either way the group state below still decides, so a false flag does not override "purging".
    if (purgeInProgress == true)
        return true;
    return trashGroupState == QStringLiteral("purging");
}

// Replaces all five fields, including with empty values: fields without a category clear the
// recording's category. To change one field, start from titleFields(), edit that copy and apply
// it.
void Recording::applyTitleFields(const RecordingTitleFields &fields)
{
    title = fields.title;
    titleSource = fields.titleSource;
    category = fields.category;
    keywords = fields.keywords;
    titleStatus = fields.titleStatus;
}

RecordingTitleFields Recording::titleFields() const
{
    // The values are matched by position to the members of RecordingTitleFields. Title and
    // category share a type, so swapping them would still compile.
    return RecordingTitleFields{title, titleSource, category, keywords, titleStatus};
}
