#pragma once

// A colour of the workbench styles as plain numbers: sRGB components and opacity, each
// 0 to 1. The logic library paints nothing and does not link Qt Gui, so colours are
// named this way here and the views turn them into QColor (QColor::fromRgbF) as they
// paint.
struct StyleColor
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // From 0-255 sRGB components, fully opaque.
    [[nodiscard]] static constexpr StyleColor fromRGB255(int red, int green, int blue)
    {
        return StyleColor{red / 255.0, green / 255.0, blue / 255.0, 1};
    }

    // The same colour drawn at `opacity`: its alpha multiplied by it.
    [[nodiscard]] constexpr StyleColor withOpacity(double opacity) const
    {
        return StyleColor{red, green, blue, alpha * opacity};
    }

    friend constexpr bool operator==(const StyleColor &, const StyleColor &) = default;
};
