#pragma once

#include "settings/KeyCombination.h"
#include "settings/ShortcutAction.h"

#include <QByteArray>
#include <QMap>

// The global shortcut of each action that has one; an action without a binding has
// no entry.
using ShortcutTable = QMap<ShortcutAction, KeyCombination>;

namespace ShortcutTableCoding {

// One compact JSON object, members in action order:
// {"togglePause":{"keyCode":96,"modifiers":1048576}}.
[[nodiscard]] QByteArray encode(const ShortcutTable &table);

// The whole table or nothing: malformed JSON, a member name that names no action or
// a combination that does not decode throws DecodingError.
[[nodiscard]] ShortcutTable decode(const QByteArray &json);

} // namespace ShortcutTableCoding
