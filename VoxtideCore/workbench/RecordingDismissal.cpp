/*
 * Converts a recording dismissal to and from JSON; both directions must use the same two keys, or
 * a value written by toJson() would not read back through fromJson().
 */
#include "workbench/RecordingDismissal.h"

#include "foundation/JsonCoding.h"

namespace {
using L = QLatin1StringView;
} // namespace

RecordingDismissal RecordingDismissal::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "recording dismissal");
    return RecordingDismissal{
        Json::enumeration<Reason>(object, L("reason")),
        Json::boolean(object, L("seenInTrash")),
    };
}

QJsonObject RecordingDismissal::toJson() const
{
    return QJsonObject{
        {QStringLiteral("reason"), rawValue(reason)},
        {QStringLiteral("seenInTrash"), seenInTrash},
    };
}
