#pragma once

#include "foundation/RawEnum.h"

#include <QString>

#include <array>

// The panes of the settings window, in the order of its tabs.
enum class SettingsPane {
    general,
    translation,
    audio,
    captions,
    shortcuts,
    account,
};

template <>
struct RawValues<SettingsPane>
{
    static constexpr std::array values{
        std::pair{SettingsPane::general, std::string_view{"general"}},
        std::pair{SettingsPane::translation, std::string_view{"translation"}},
        std::pair{SettingsPane::audio, std::string_view{"audio"}},
        std::pair{SettingsPane::captions, std::string_view{"captions"}},
        std::pair{SettingsPane::shortcuts, std::string_view{"shortcuts"}},
        std::pair{SettingsPane::account, std::string_view{"account"}},
    };
};

// The tab's caption.
[[nodiscard]] QString settingsPaneTitle(SettingsPane pane);
// The symbol beside the caption.
[[nodiscard]] QString settingsPaneSymbol(SettingsPane pane);
