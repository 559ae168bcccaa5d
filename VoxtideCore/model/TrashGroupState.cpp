/*
 * Decodes a state's text, replacing only unmatched names, not wrongly typed values, with unknown.
 */
#include "model/TrashGroupState.h"

#include "foundation/JsonCoding.h"

TrashGroupState trashGroupStateFromJson(const QJsonValue &value)
{
    return fromRawValue<TrashGroupState>(Json::toString(value, "trash group state")).value_or(TrashGroupState::unknown);
}
