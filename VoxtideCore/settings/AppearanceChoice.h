#pragma once

#include "model/RawEnum.h"

#include <optional>

// The colour scheme a window is asked to prefer.
enum class ColorScheme {
    light,
    dark,
};

// The window appearance the user chose in the settings.
enum class AppearanceChoice {
    system,
    light,
    dark,
};

template <>
struct RawValues<AppearanceChoice>
{
    static constexpr std::array values{
        std::pair{AppearanceChoice::system, std::string_view{"system"}},
        std::pair{AppearanceChoice::light, std::string_view{"light"}},
        std::pair{AppearanceChoice::dark, std::string_view{"dark"}},
    };
};

// None for `system`: the window follows the desktop's own appearance.
[[nodiscard]] constexpr std::optional<ColorScheme> colorScheme(AppearanceChoice choice)
{
    switch (choice) {
    case AppearanceChoice::light:
        return ColorScheme::light;
    case AppearanceChoice::dark:
        return ColorScheme::dark;
    case AppearanceChoice::system:
        break;
    }
    return std::nullopt;
}
