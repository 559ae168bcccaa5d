/*
 * Reads the answer to deleting a recording; "deleted" is required, the other fields may be
 * missing.
 */
#include "model/RemoteRecordingDeleteResult.h"

#include "foundation/JsonCoding.h"

RemoteRecordingDeleteResult RemoteRecordingDeleteResult::fromJson(const QJsonValue &value)
{
    using L = QLatin1StringView;
    const QJsonObject object = Json::requireObject(value, "recording delete result");
    // Keep the order of the members: trashedAt and purgeAfter share a type, so swapping them would
    // compile and exchange the dates.
    return RemoteRecordingDeleteResult{
        Json::boolean(object, L("deleted")),
        Json::optionalBoolean(object, L("trashed")),
        Json::optionalString(object, L("recordingId")),
        Json::optionalDate(object, L("trashedAt"), DateCoding::iso8601),
        Json::optionalDate(object, L("purgeAfter"), DateCoding::iso8601),
        Json::optionalInteger(object, L("linkedNotesUnlinked")),
    };
}
