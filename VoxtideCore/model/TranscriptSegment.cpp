/*
 * Reads, writes and updates a single caption segment. Decoding notes in a bit mask which required
 * members it has met and checks the mask once the object is walked. The two writers emit the same
 * members, one into a JSON object and one straight to a JsonWriter, so a new member has to be
 * added to both and to the decoder. Merging folds a later version into the held one, with finality
 * deciding whose times win.
 */
#include "model/TranscriptSegment.h"

#include "foundation/JsonCoding.h"
#include "foundation/JsonWriter.h"

#include <algorithm>

namespace {

// One bit for each required member; targetLanguage has none because it may be absent.
enum Member : unsigned {
    idMember = 1u << 0,
    languageMember = 1u << 1,
    textMember = 1u << 2,
    startMsMember = 1u << 3,
    endMsMember = 1u << 4,
    isFinalMember = 1u << 5,
};
constexpr unsigned requiredMembers =
    idMember | languageMember | textMember | startMsMember | endMsMember | isFinalMember;

// Comparing lengths first settles most mismatches without reading characters: among the seven keys
// only startMs and isFinal are equally long.
bool is(QStringView key, QLatin1StringView name)
{
    return key.size() == name.size() && key == name;
}

} // namespace

TranscriptSegment TranscriptSegment::fromJson(const QJsonValue &value)
{
    // A long lecture holds tens of thousands of segments: walk each object once
    // rather than looking up each of its seven keys.
    const QJsonObject object = Json::requireObject(value, "transcript segment");
    TranscriptSegment segment;
    unsigned seen = 0;
    for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it) {
        const QString key = it.key();
        const QJsonValueConstRef v = it.value();
        if (is(key, QLatin1StringView("id"))) {
            segment.id = Json::toString(v, "id");
            seen |= idMember;
        } else if (is(key, QLatin1StringView("language"))) {
            segment.language = Json::toEnum<LanguageCode>(v, "language");
            seen |= languageMember;
        } else if (is(key, QLatin1StringView("text"))) {
            segment.text = Json::toString(v, "text");
            seen |= textMember;
        } else if (is(key, QLatin1StringView("startMs"))) {
            segment.startMs = Json::toInteger(v, "startMs");
            seen |= startMsMember;
        } else if (is(key, QLatin1StringView("endMs"))) {
            segment.endMs = Json::toInteger(v, "endMs");
            seen |= endMsMember;
        } else if (is(key, QLatin1StringView("isFinal"))) {
            segment.isFinal = Json::toBoolean(v, "isFinal");
            seen |= isFinalMember;
        } else if (is(key, QLatin1StringView("targetLanguage")) && !v.isNull()) {
            // The condition has already let null pass as absent, but an unknown language still
            // throws. Keys that match no branch are ignored.
            segment.targetLanguage = Json::toEnum<LanguageCode>(v, "targetLanguage");
        }
    }
    // With only endMs missing, seen is 63 - 16 = 47 rather than 63, and the segment is refused.
    if ((seen & requiredMembers) != requiredMembers)
        throw DecodingError("transcript segment without all of its required members");
    return segment;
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

void TranscriptSegment::write(JsonWriter &writer) const
{
    writer.beginObject();
    writer.key(QLatin1StringView("id"));
    writer.string(id);
    writer.key(QLatin1StringView("language"));
    writer.enumeration(language);
    writer.key(QLatin1StringView("text"));
    writer.string(text);
    writer.key(QLatin1StringView("startMs"));
    writer.integer(startMs);
    writer.key(QLatin1StringView("endMs"));
    writer.integer(endMs);
    writer.key(QLatin1StringView("isFinal"));
    writer.boolean(isFinal);
    if (targetLanguage) {
        writer.key(QLatin1StringView("targetLanguage"));
        writer.enumeration(*targetLanguage);
    }
    writer.endObject();
}

TranscriptSegment TranscriptSegment::merging(const TranscriptSegment &update) const
{
    // A partial version arriving after the final one is dropped whole, languages and times
    // included.
    if (isFinal && !update.isFinal)
        return *this;

    // Starting from a copy keeps the held id. The update's id is not compared, so callers must
    // match the two beforehand.
    TranscriptSegment merged = *this;
    merged.language = update.language;
    merged.targetLanguage = update.targetLanguage;
    // A start of 0 is what the service sends when it does not know the start yet.
    const qint64 knownStart = update.startMs != 0 ? update.startMs : startMs;
    // Keeps the end from moving back: a segment held up to 4000 stays there when a partial update
    // ends at 3500.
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
    // With text and a positive end, the final version replaces both times as they stand, even a
    // start of 0: held 1000 to 5000 and final 1200 to 4200 gives 1200 to 4200.
    if (update.endMs > 0 && updateHasText) {
        // The final word on the segment's extent, even when it is shorter.
        merged.text = update.text;
        merged.startMs = update.startMs;
        merged.endMs = update.endMs;
    } else {
        // Here the final version lacks an end or text, so the held extent is kept or widened: held
        // 1000 to 5000 with an update of 0 to 0 stays 1000 to 5000. Blank text leaves the held
        // text in place.
        if (updateHasText)
            merged.text = update.text;
        merged.startMs = knownStart;
        merged.endMs = laterEnd;
    }
    return merged;
}
