/*
 * Converts the shortcut table to JSON and back, using the raw names of ShortcutAction as member
 * names in both directions and leaving each combination's own form to KeyCombination.
 */
#include "settings/ShortcutTable.h"

#include "foundation/JsonCoding.h"
#include "foundation/JsonWriter.h"

namespace ShortcutTableCoding {

QByteArray encode(const ShortcutTable &table)
{
    JsonWriter writer;
    writer.beginObject();
    // RawValues sets the member order, and an action must be listed there to be written at all.
    for (const auto &[action, name] : RawValues<ShortcutAction>::values) {
        const auto binding = table.constFind(action);
        if (binding == table.cend())
            continue;
        writer.key(QLatin1StringView(name.data(), qsizetype(name.size())));
        binding->write(writer);
    }
    writer.endObject();
    return writer.take();
}

ShortcutTable decode(const QByteArray &json)
{
    const QJsonObject object = Json::requireObject(Json::parse(json), "shortcut table");
    // Filled locally, so a throw halfway leaves the caller no partial table.
    ShortcutTable table;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const auto action = fromRawValue<ShortcutAction>(it.key());
        if (!action)
            throw DecodingError("shortcut table names no action");
        table.insert(*action, KeyCombination::fromJson(it.value()));
    }
    return table;
}

} // namespace ShortcutTableCoding
