/*
 * Maps a button's size and state to the padding, opacity, colours and shape it is painted with,
 * through fixed choices that keep no state.
 */
#include "style/WorkbenchButtonMetrics.h"

namespace {

constexpr double pressedOpacity = 0.85;
constexpr double disabledOpacity = 0.5;

} // namespace

ButtonPadding WorkbenchButtonMetrics::padding(ControlSize size)
{
    switch (size) {
    case ControlSize::mini:
        return {8, 2};
    case ControlSize::small:
        return {12, 4};
    case ControlSize::regular:
    case ControlSize::large:
        return {16, 8};
    }
    // Reached only by a value outside the enumerators, which gets the regular padding.
    return {16, 8};
}

double WorkbenchButtonMetrics::opacity(bool isEnabled, bool isPressed)
{
    if (!isEnabled)
        return disabledOpacity;
    return isPressed ? pressedOpacity : 1;
}

WorkbenchButtonMetrics::SecondaryColors WorkbenchButtonMetrics::secondaryColors(bool isOn, bool isDestructive)
{
    // On is decided first, so a destructive button that is on takes the ink fill without the
    // danger label.
    if (isOn)
        return {WorkbenchStyle::paperShade(), WorkbenchStyle::ink(), std::nullopt};
    return {isDestructive ? std::optional(WorkbenchStyle::danger()) : std::nullopt, std::nullopt,
            WorkbenchStyle::borderShade()};
}

WorkbenchButtonMetrics::IconButton WorkbenchButtonMetrics::iconButton(bool circular)
{
    if (circular)
        return {true, 8, 44, true};
    return {false, 0, 0, false};
}
