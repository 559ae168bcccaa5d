/*
 * Turns a websocket message into a RealtimeEvent and back. Both public readers first check the
 * length of every text in the message, then pass the object to `fromObject`, which maps each key
 * to a Member and decodes the value by a switch. Keys without a Member are skipped there, though
 * their texts have already counted towards the length check. Writing takes the opposite way with
 * its own spelling of the keys, which must agree with `memberNames` for an event to survive a
 * round trip.
 */
#include "model/RealtimeEvent.h"

#include "foundation/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <array>
#include <string>
#include <string_view>

namespace {

// Each enumerator's number is its index in `memberNames`, and `memberNamed` casts an index
// straight to a Member. A new member therefore goes at the same place in both lists, and needs a
// case in `fromObject` and a line in `toJson`.
enum class Member {
    type,
    sessionId,
    language,
    targetLanguage,
    segmentId,
    startMs,
    endMs,
    text,
    summary,
    message,
    retryable,
    recoverable,
    code,
    isFinal,
    acceptedTargetLanguages,
    glossarySnapshotVersion,
    selectedTermCount,
    recordingId,
    batchSequence,
    sessionKind,
    tagMeaning,
    points,
    terms,
};

// The JSON keys, in the order of Member.
constexpr std::array<std::string_view, 23> memberNames{
    "type",
    "sessionId",
    "language",
    "targetLanguage",
    "segmentId",
    "startMs",
    "endMs",
    "text",
    "summary",
    "message",
    "retryable",
    "recoverable",
    "code",
    "isFinal",
    "acceptedTargetLanguages",
    "glossarySnapshotVersion",
    "selectedTermCount",
    "recordingId",
    "batchSequence",
    "sessionKind",
    "tagMeaning",
    "points",
    "terms",
};

// A linear search that rules out most names by length and first character before comparing in
// full. For "text", "type" passes both quick tests and fails the full comparison; the search goes
// on to index 7, which is `Member::text`.
std::optional<Member> memberNamed(QStringView key)
{
    for (std::size_t i = 0; i < memberNames.size(); ++i) {
        const std::string_view name = memberNames[i];
        // The length test has to come first: no name is empty, so an empty key fails here and
        // `front` is never called on it.
        if (key.size() == qsizetype(name.size()) && key.front() == QLatin1Char(name.front())
            && key == QLatin1StringView(name.data(), qsizetype(name.size())))
            return Member(i);
    }
    return std::nullopt;
}

// Gives one entry per array element, in the array's order.
template <typename T>
std::vector<T> outlineElements(const QJsonArray &array)
{
    std::vector<T> out;
    out.reserve(std::size_t(array.size()));
    for (const QJsonValue &element : array)
        out.push_back(T::fromJson(element));
    return out;
}

template <typename T>
void insertElements(QJsonObject &object, QLatin1StringView key, const std::optional<std::vector<T>> &values)
{
    // An unset list writes no key, while a set but empty one writes an empty array, so the two
    // stay distinct in the JSON.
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

[[noreturn]] void refuseLongText(qsizetype length)
{
    // Reports only the length, so the oversized text itself does not travel on in the error.
    throw DecodingError("realtime message with a text of " + std::to_string(length)
                        + " characters, above the limit of " + std::to_string(RealtimeEvent::maximumTextLength));
}

// Every text of the message, at any depth, within the limit.
void requireBoundedTexts(const QJsonValue &value)
{
    // The limit is 16 * 1024 = 16384 code units: a text of exactly 16384 passes and one of 16385
    // is refused. A character outside the basic plane counts as two. Numbers, booleans and null
    // match no branch and pass.
    if (value.isString()) {
        if (const qsizetype length = value.toString().size(); length > RealtimeEvent::maximumTextLength)
            refuseLongText(length);
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            requireBoundedTexts(element);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it) {
            // Member names are checked as well as values, since a key can be as long as any text.
            if (const qsizetype length = it.key().size(); length > RealtimeEvent::maximumTextLength)
                refuseLongText(length);
            requireBoundedTexts(it.value());
        }
    }
}

} // namespace

RealtimeEvent RealtimeEvent::fromJson(const QJsonValue &value)
{
    // Runs on the whole value before anything is decoded, so a long text in a member that
    // `fromObject` would ignore still fails the event.
    requireBoundedTexts(value);
    return fromObject(Json::requireObject(value, "realtime event"));
}

// Does not check text lengths itself; a caller has to run `requireBoundedTexts` first, as both
// public readers do.
RealtimeEvent RealtimeEvent::fromObject(const QJsonObject &o)
{
    // One walk over the members the message has, instead of a lookup for each of
    // the 23 it might have: caption events arrive many times a second and carry
    // about eight.
    RealtimeEvent e;
    // `type` is a plain string, so its value cannot show whether it was read: an empty "type" is
    // accepted, a missing one is not. The flag tells them apart.
    bool hasType = false;
    for (auto it = o.constBegin(), end = o.constEnd(); it != end; ++it) {
        const std::optional<Member> member = memberNamed(it.key());
        if (!member)
            continue;
        const QJsonValueConstRef v = it.value();
        // Null is treated as absent, which leaves the optional unset. A null "type" also ends up
        // here and is then refused after the loop.
        if (v.isNull())
            continue;
        // Usable as a C string because every name is a view of a whole literal, which ends in a
        // zero byte; a view of part of a string would not do.
        const char *const name = memberNames[std::size_t(*member)].data();
        switch (*member) {
        case Member::type:
            e.type = Json::toString(v, name);
            hasType = true;
            break;
        case Member::sessionId:
            e.sessionId = Json::toString(v, name);
            break;
        case Member::language:
            e.language = Json::toEnum<LanguageCode>(v, name);
            break;
        case Member::targetLanguage:
            e.targetLanguage = Json::toEnum<LanguageCode>(v, name);
            break;
        case Member::segmentId:
            e.segmentId = Json::toString(v, name);
            break;
        case Member::startMs:
            e.startMs = Json::toInteger(v, name);
            break;
        case Member::endMs:
            e.endMs = Json::toInteger(v, name);
            break;
        case Member::text:
            e.text = Json::toString(v, name);
            break;
        case Member::summary:
            e.summary = Json::toString(v, name);
            break;
        case Member::message:
            e.message = Json::toString(v, name);
            break;
        case Member::retryable:
            e.retryable = Json::toBoolean(v, name);
            break;
        case Member::recoverable:
            e.recoverable = Json::toBoolean(v, name);
            break;
        case Member::code:
            e.code = Json::toString(v, name);
            break;
        case Member::isFinal:
            e.isFinal = Json::toBoolean(v, name);
            break;
        case Member::acceptedTargetLanguages:
            // One unknown language code makes the conversion throw and so fails the event, unlike
            // the outline lists further down.
            e.acceptedTargetLanguages =
                Json::elements(Json::requireArray(QJsonValue(v), name), [](const QJsonValue &code) {
                    return Json::toEnum<LanguageCode>(code, "acceptedTargetLanguages element");
                });
            break;
        case Member::glossarySnapshotVersion:
            e.glossarySnapshotVersion = Json::toString(v, name);
            break;
        case Member::selectedTermCount:
            e.selectedTermCount = Json::toInteger(v, name);
            break;
        case Member::recordingId:
            e.recordingId = Json::toString(v, name);
            break;
        case Member::batchSequence:
            e.batchSequence = Json::toInteger(v, name);
            break;
        case Member::sessionKind:
            e.sessionKind = Json::toString(v, name);
            break;
        case Member::tagMeaning:
            e.tagMeaning = Json::toString(v, name);
            break;
        case Member::points:
            e.points = outlineElements<LiveOutlinePoint>(Json::requireArray(QJsonValue(v), name));
            break;
        case Member::terms:
            e.terms = outlineElements<LiveOutlineTerm>(Json::requireArray(QJsonValue(v), name));
            break;
        }
    }
    // Checked only after the walk, because "type" may turn up at any point among the members.
    if (!hasType)
        throw DecodingError("realtime event without a \"type\" string");
    return e;
}

RealtimeEvent RealtimeEvent::fromMessage(const QByteArray &utf8)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    // Covers empty and cut-off input as well as valid JSON whose top level is an array.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DecodingError("realtime message is not a JSON object");
    const QJsonObject object = document.object();
    // The same length check as in `fromJson`, made here because this path goes to `fromObject`
    // directly.
    requireBoundedTexts(object);
    return fromObject(object);
}

QJsonObject RealtimeEvent::toJson() const
{
    // The type is written even when empty, as the reader insists on the key; unset optionals leave
    // theirs out.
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
    // An empty list is still written, as an empty array, so it reads back as set and not as
    // missing.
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
