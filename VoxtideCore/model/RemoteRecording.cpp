/*
 * Converts a cloud recording between JSON and its struct with two degrees of strictness. In
 * fromJson the identity, date and library fields go through readers that may throw, while the
 * title fields go through lenient ones that turn a bad value into an empty one. toJson leaves out
 * optional fields that hold nothing. purgeDeadline and isPurging work out the deletion state from
 * the stored fields on each call, so there is no derived value to keep up to date.
 */
#include "model/RemoteRecording.h"

#include "foundation/JsonCoding.h"
#include "model/ServerDataLog.h"

namespace {

using L = QLatin1StringView;
// One coding for reading and writing, so that dates survive a round trip.
constexpr DateCoding wire = DateCoding::iso8601;

// Keeps a missing list apart from an empty one: an absent key gives nullopt, [] gives an empty
// list. Elements go through the strict Json::toString, not the lenient path that lenientStringList
// takes.
std::optional<QStringList> optionalStringList(const QJsonObject &object, QLatin1StringView key)
{
    if (Json::isAbsent(object, key))
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : Json::array(object, key))
        list.append(Json::toString(element, key.data()));
    return list;
}

// The limit is inclusive: 1024 code units pass, 1025 are refused. A character outside the basic
// plane, such as an emoji, counts as two. The log line gives the key and the length but not the
// text itself.
bool isTitleLength(const QString &text, QLatin1StringView key)
{
    if (text.size() <= RemoteRecording::maximumTitleLength)
        return true;
    qCWarning(serverDataLog).noquote() << "a recording's" << key << "of" << text.size()
                                       << "characters was left out; the limit is"
                                       << RemoteRecording::maximumTitleLength;
    return false;
}

// A title field: dropped when it is not a string or is longer than a title may be.
std::optional<QString> titleText(const QJsonObject &object, QLatin1StringView key)
{
    std::optional<QString> text = Json::lenientString(object, key);
    // Text over the limit is dropped whole and not cut, so a title is either the server's full
    // text or absent.
    if (text && !isTitleLength(*text, key))
        return std::nullopt;
    return text;
}

// All strings of a title's length or nothing: one bad element empties the list.
QStringList lenientStringList(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return {};
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        // The type has to be tested first: toString on a number gives an empty string, which would
        // pass the length test as a blank keyword. With ["a", 5, "b"] the 5 makes the result
        // empty, not ["a", "b"].
        if (!element.isString() || !isTitleLength(element.toString(), key))
            return {};
        list.append(element.toString());
    }
    return list;
}

void insertDate(QJsonObject &object, QLatin1StringView key, const std::optional<QDateTime> &date)
{
    if (date)
        object.insert(key, Json::fromDate(*date, wire));
}

// Writes the enumerator's raw text, not its number, so reordering the enumerators does not change
// the JSON.
template <typename E>
void insertEnumeration(QJsonObject &object, QLatin1StringView key, const std::optional<E> &value)
{
    if (value)
        object.insert(key, rawValue(*value));
}

} // namespace

std::optional<QDateTime> RemoteRecording::purgeDeadline() const
{
    // Without purgeAfter there is no deadline, even when expiresAt is set.
    if (!purgeAfter)
        return std::nullopt;
    // With purgeAfter on day 30 and expiresAt on day 10 the answer is day 10; when expiresAt is
    // missing, equal or later, purgeAfter stands.
    if (expiresAt && *expiresAt < *purgeAfter)
        return expiresAt;
    return purgeAfter;
}

bool RemoteRecording::isPurging() const
{
    // Either sign is enough. An empty optional compares unequal to a value, so missing fields
    // count as not purging and need no check of their own. The state is compared as text, case
    // included.
    return purgeInProgress == true || trashGroupState == u"purging";
}

RemoteRecording RemoteRecording::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "remote recording");
    // Filled by name, so these lines need not follow the member order. If a reader throws, the
    // partly filled object is discarded.
    RemoteRecording r;
    r.id = Json::string(object, L("id"));
    r.createdAt = Json::date(object, L("createdAt"), wire);
    r.durationMs = Json::integer(object, L("durationMs"));
    r.sourceLanguage = Json::optionalString(object, L("sourceLanguage"));
    r.targetLanguages = optionalStringList(object, L("targetLanguages"));
    r.inputKind = Json::optionalString(object, L("inputKind"));
    r.subject = Json::optionalString(object, L("subject"));
    r.glossarySnapshotVersion = Json::optionalString(object, L("glossarySnapshotVersion"));
    r.status = Json::string(object, L("status"));
    r.hasAudio = Json::boolean(object, L("hasAudio"));
    r.courseSpaceId = Json::optionalString(object, L("courseSpaceId"));
    r.notebookId = Json::optionalString(object, L("notebookId"));
    r.updatedAt = Json::optionalDate(object, L("updatedAt"), wire);
    r.trashedAt = Json::optionalDate(object, L("trashedAt"), wire);
    r.purgeAfter = Json::optionalDate(object, L("purgeAfter"), wire);
    r.trashGroupId = Json::optionalString(object, L("trashGroupId"));
    r.trashGroupState = Json::optionalString(object, L("trashGroupState"));
    r.purgeInProgress = Json::optionalBoolean(object, L("purgeInProgress"));
    r.expiresAt = Json::optionalDate(object, L("expiresAt"), wire);
    // From here on the title fields are read leniently, so that a bad one costs only itself and
    // not the recording.
    r.title = titleText(object, L("title"));
    r.titleSource = Json::lenientEnumeration<RecordingTitleSource>(object, L("titleSource"));
    r.category = titleText(object, L("category"));
    r.keywords = lenientStringList(object, L("keywords"));
    r.titleStatus = Json::lenientEnumeration<RecordingTitleStatus>(object, L("titleStatus"));
    return r;
}

QJsonObject RemoteRecording::toJson() const
{
    // keywords is not optional: a missing or rejected list was read as empty and is written as [],
    // so the two cannot be told apart afterwards.
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("createdAt"), Json::fromDate(createdAt, wire)},
        {QStringLiteral("durationMs"), durationMs},
        {QStringLiteral("status"), status},
        {QStringLiteral("hasAudio"), hasAudio},
        {QStringLiteral("keywords"), QJsonArray::fromStringList(keywords)},
    };
    Json::insertIfPresent(object, L("sourceLanguage"), sourceLanguage);
    // Tests for presence, not content: a list that is there but empty is written as [] and reads
    // back as such.
    if (targetLanguages)
        object.insert(QStringLiteral("targetLanguages"), QJsonArray::fromStringList(*targetLanguages));
    Json::insertIfPresent(object, L("inputKind"), inputKind);
    Json::insertIfPresent(object, L("subject"), subject);
    Json::insertIfPresent(object, L("glossarySnapshotVersion"), glossarySnapshotVersion);
    Json::insertIfPresent(object, L("courseSpaceId"), courseSpaceId);
    Json::insertIfPresent(object, L("notebookId"), notebookId);
    insertDate(object, L("updatedAt"), updatedAt);
    insertDate(object, L("trashedAt"), trashedAt);
    insertDate(object, L("purgeAfter"), purgeAfter);
    Json::insertIfPresent(object, L("trashGroupId"), trashGroupId);
    Json::insertIfPresent(object, L("trashGroupState"), trashGroupState);
    Json::insertIfPresent(object, L("purgeInProgress"), purgeInProgress);
    insertDate(object, L("expiresAt"), expiresAt);
    Json::insertIfPresent(object, L("title"), title);
    insertEnumeration(object, L("titleSource"), titleSource);
    Json::insertIfPresent(object, L("category"), category);
    insertEnumeration(object, L("titleStatus"), titleStatus);
    return object;
}

RecordingTitleFields RemoteRecording::titleFields() const
{
    // Positional: the order has to follow the members of RecordingTitleFields.
    return RecordingTitleFields{title, titleSource, category, keywords, titleStatus};
}
