#pragma once

#include "foundation/RawEnum.h"

#include <QString>

// The actions that can have a global keyboard shortcut. The raw values are the member
// names of the stored shortcut table.
enum class ShortcutAction {
    toggleCaptionsPanel,
    toggleRecording,
    togglePause,
};

template <>
struct RawValues<ShortcutAction>
{
    static constexpr std::array values{
        std::pair{ShortcutAction::toggleCaptionsPanel, std::string_view{"toggleCaptionsPanel"}},
        std::pair{ShortcutAction::toggleRecording, std::string_view{"toggleRecording"}},
        std::pair{ShortcutAction::togglePause, std::string_view{"togglePause"}},
    };
};

// The action's name in the shortcuts settings and in conflict messages.
[[nodiscard]] QString title(ShortcutAction action);
