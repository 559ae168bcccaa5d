#pragma once

#include "foundation/RawEnum.h"
#include "model/Appearance.h"

#include <optional>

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

// The appearance a window is asked to prefer over the desktop's. None for `system`:
// the window follows the desktop's own appearance.
[[nodiscard]] constexpr std::optional<Appearance> colorScheme(AppearanceChoice choice)
{
    switch (choice) {
    case AppearanceChoice::light:
        return Appearance::light;
    case AppearanceChoice::dark:
        return Appearance::dark;
    case AppearanceChoice::system:
        break;
    }
    return std::nullopt;
}
