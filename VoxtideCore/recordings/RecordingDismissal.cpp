/*
 * Carries dismissals between the in-memory hash and the stored JSON. encodeMap() and decodeMap()
 * walk the map and leave each value to toJson() and fromJson(), whose member names must agree for
 * stored data to stay readable. The strictness sits in fromJson(), which throws; the tolerance
 * sits in decodeMap(), which catches entry by entry.
 */
#include "recordings/RecordingDismissal.h"

#include "foundation/JsonCoding.h"

#include <algorithm>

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

QByteArray RecordingDismissal::encodeMap(const QHash<QString, RecordingDismissal> &dismissals)
{
    QJsonObject object;
    for (auto it = dismissals.constBegin(); it != dismissals.constEnd(); ++it)
        object.insert(it.key(), it.value().toJson());
    return Json::serialize(object);
}

QHash<QString, RecordingDismissal> RecordingDismissal::decodeMap(const QByteArray &stored, qsizetype *skipped)
{
    QHash<QString, RecordingDismissal> dismissals;
    qsizetype left = 0;
    if (const std::optional<QJsonObject> object = Json::parseObject(stored)) {
        for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
            try {
                dismissals.insert(it.key(), fromJson(it.value()));
            } catch (const DecodingError &) {
                ++left;
            }
        }
    }
    // Written even when the bytes held no object; the count is then 0, as it covers entries only.
    if (skipped)
        *skipped = left;
    return dismissals;
}

std::vector<QString> sortedDismissalIDs(const QHash<QString, RecordingDismissal> &dismissals)
{
    std::vector<QString> ids(dismissals.keyBegin(), dismissals.keyEnd());
    // A QHash has no fixed order. The comparison goes by UTF-16 units, so "B" comes before "a".
    std::sort(ids.begin(), ids.end());
    return ids;
}
