/*
 * Reads the answer to a restore request, taking a missing or non-boolean flag to mean not already
 * restored.
 */
#include "model/RemoteGroupRestoreResult.h"

#include "foundation/JsonCoding.h"

RemoteGroupRestoreResult RemoteGroupRestoreResult::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "group restore result");
    return RemoteGroupRestoreResult{Json::lenientBoolean(object, QLatin1StringView("alreadyRestored")).value_or(false)};
}
