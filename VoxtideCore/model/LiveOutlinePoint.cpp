/*
 * Decides which severity levels earn a tag or a caption mark, and converts the points and terms of
 * an outline to JSON and back. Decoding is lenient throughout: the two fromJson functions start
 * from a default value and send level words and segment lists through LiveOutlineDecoding, so one
 * unusable member costs only itself. Blank ids and texts pass through here as empty strings; the
 * promise that they are not blank belongs to LiveOutline.
 */
#include "model/LiveOutlinePoint.h"

#include "foundation/JsonCoding.h"

#include <QJsonArray>

bool carriesTag(LiveOutlineLevel level, LiveOutlineTagMeaning meaning)
{
    switch (meaning) {
    case LiveOutlineTagMeaning::importance:
        return level == LiveOutlineLevel::high;
    case LiveOutlineTagMeaning::risk:
        return level != LiveOutlineLevel::note;
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new meaning is not handled above.
    return false;
}

bool marksCaptions(LiveOutlineLevel level, LiveOutlineTagMeaning meaning)
{
    // A low risk shows the difference: it carries a tag, yet the second test keeps it off the
    // captions. For importance both functions agree, since only high is tagged there.
    return carriesTag(level, meaning) && level != LiveOutlineLevel::low;
}

// Depends on enumerator order: with medium kept and high as the other, high compares smaller and
// is returned. Reordering LiveOutlineLevel would change the result without any compile error.
LiveOutlineLevel moreSevere(LiveOutlineLevel kept, LiveOutlineLevel other)
{
    // The cases are declared most severe first.
    return other < kept ? other : kept;
}

namespace LiveOutlineDecoding {

LiveOutlineLevel level(const QJsonValue &value)
{
    if (value.isString()) {
        // An unknown word such as "urgent" gives no value and falls through to note, just like a
        // number or a missing member.
        if (const auto level = fromRawValue<LiveOutlineLevel>(value.toString()))
            return *level;
    }
    return LiveOutlineLevel::note;
}

LiveOutlineSessionKind sessionKind(const QJsonValue &value)
{
    if (value.isString()) {
        if (const auto kind = fromRawValue<LiveOutlineSessionKind>(value.toString()))
            return *kind;
    }
    return LiveOutlineSessionKind::other;
}

LiveOutlineTagMeaning tagMeaning(const QJsonValue &value)
{
    // The comparison is exact, so "Risk" with a capital gives importance.
    return value.isString() && value.toString() == QLatin1StringView("risk") ? LiveOutlineTagMeaning::risk
                                                                             : LiveOutlineTagMeaning::importance;
}

QStringList strings(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        // Other elements are skipped, not replaced: ["a", 7, "b"] gives two strings, so positions
        // may differ from the array's.
        if (element.isString())
            out.append(element.toString());
    }
    return out;
}

} // namespace LiveOutlineDecoding

namespace {

QString stringOrEmpty(const QJsonObject &object, QLatin1StringView key)
{
    return Json::lenientString(object, key).value_or(QString());
}

} // namespace

LiveOutlinePoint LiveOutlinePoint::fromJson(const QJsonValue &value)
{
    LiveOutlinePoint point;
    if (!value.isObject())
        return point;
    const QJsonObject object = value.toObject();
    point.id = stringOrEmpty(object, QLatin1StringView("id"));
    point.text = stringOrEmpty(object, QLatin1StringView("text"));
    point.level = LiveOutlineDecoding::level(object.value(QLatin1StringView("level")));
    // A negative start is raised to 0, so -250 and a missing value both place the point at the
    // beginning.
    point.startMs = std::max<qint64>(0, Json::lenientInteger(object, QLatin1StringView("startMs")).value_or(0));
    point.segmentIds = LiveOutlineDecoding::strings(object.value(QLatin1StringView("segmentIds")));
    // A heading of spaces alone stays unset, because a set heading would open a new paragraph.
    if (const auto heading = Json::lenientString(object, QLatin1StringView("heading"))) {
        const QString trimmed = heading->trimmed();
        if (!trimmed.isEmpty())
            point.heading = trimmed;
    }
    return point;
}

QJsonObject LiveOutlinePoint::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), text},
        {QStringLiteral("level"), rawValue(level)},
        {QStringLiteral("startMs"), startMs},
        {QStringLiteral("segmentIds"), QJsonArray::fromStringList(segmentIds)},
    };
    Json::insertIfPresent(object, QLatin1StringView("heading"), heading);
    return object;
}

LiveOutlineTerm LiveOutlineTerm::fromJson(const QJsonValue &value)
{
    LiveOutlineTerm term;
    if (!value.isObject())
        return term;
    const QJsonObject object = value.toObject();
    term.term = stringOrEmpty(object, QLatin1StringView("term"));
    term.translation = stringOrEmpty(object, QLatin1StringView("translation"));
    term.definition = stringOrEmpty(object, QLatin1StringView("definition"));
    term.segmentIds = LiveOutlineDecoding::strings(object.value(QLatin1StringView("segmentIds")));
    return term;
}

QJsonObject LiveOutlineTerm::toJson() const
{
    return QJsonObject{
        {QStringLiteral("term"), term},
        {QStringLiteral("translation"), translation},
        {QStringLiteral("definition"), definition},
        {QStringLiteral("segmentIds"), QJsonArray::fromStringList(segmentIds)},
    };
}
