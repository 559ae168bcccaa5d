#pragma once

// How the desktop asks windows to look. A desktop may state no preference at all, and
// that draws like light: only `dark` ever picks the dark values of a colour.
enum class Appearance {
    unspecified,
    light,
    dark,
};
