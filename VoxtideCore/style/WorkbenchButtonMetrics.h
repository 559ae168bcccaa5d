#pragma once

#include "style/WorkbenchStyle.h"

#include <optional>

// How big a control is drawn. The desktop has no such setting; each view picks the
// size of its buttons, as the layouts of the windows describe them.
enum class ControlSize {
    mini,
    small,
    regular,
    large,
};

struct ButtonPadding
{
    double horizontal = 0;
    double vertical = 0;

    friend constexpr bool operator==(const ButtonPadding &, const ButtonPadding &) = default;
};

// The numbers and colour choices of the workbench's button styles and of the large
// record button, for the views that paint them.
class WorkbenchButtonMetrics final
{
public:
    WorkbenchButtonMetrics() = delete;

    // The colours of a secondary button. An absent label colour means the platform's
    // ordinary text colour; an absent fill or border means none is drawn.
    struct SecondaryColors
    {
        std::optional<WorkbenchStyle::AdaptiveColor> label;
        std::optional<WorkbenchStyle::AdaptiveColor> fill;
        std::optional<WorkbenchStyle::AdaptiveColor> border;

        friend bool operator==(const SecondaryColors &, const SecondaryColors &) = default;
    };

    // The icon button's shape. A circular one also takes clicks in the corners of its
    // square frame, so a small round target stays easy to hit.
    struct IconButton
    {
        bool isCircle = false;
        double padding = 0;
        double minimumSide = 0; // 0: no minimum
        bool hitsWholeFrame = false;

        friend constexpr bool operator==(const IconButton &, const IconButton &) = default;
    };

    static constexpr double borderWidth = 1;

    // The large record button of the idle live page.
    static constexpr double recordButtonSide = 120; // its frame and its halo
    static constexpr double recordHaloOpacity = 0.25;
    static constexpr double recordHaloBlurRadius = 24;
    static constexpr double recordDiscSide = 88;
    static constexpr double recordGlyphPointSize = 34;

    // The padding of the primary and secondary buttons around their label.
    [[nodiscard]] static ButtonPadding padding(ControlSize size);

    // The opacity of the primary, secondary and icon buttons, and of the record
    // button: a disabled button is dimmed whether or not it is being pressed.
    [[nodiscard]] static double opacity(bool isEnabled, bool isPressed);

    // Destructive covers both the button's own flag and a destructive role.
    [[nodiscard]] static SecondaryColors secondaryColors(bool isOn, bool isDestructive);

    [[nodiscard]] static IconButton iconButton(bool circular);
};
