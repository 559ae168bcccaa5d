/*
 * Gives the rows' colours for both appearances. Each pair names the dark appearance first, then
 * the light one, as a grey level (0 black, 1 white) and an opacity; selection swaps the secondary
 * colour's grey levels and keeps its opacity.
 */
#include "library/LibraryRowStyle.h"

#include "kit/ViewEnvironment.h"

namespace {

constexpr double secondaryOpacity = 0.62;

} // namespace

WorkbenchStyle::AdaptiveColor libraryCanvasShade()
{
    return WorkbenchStyle::AdaptiveColor::shades({0, 1}, {1, 1});
}

WorkbenchStyle::AdaptiveColor rowSecondaryColor(bool isSelected)
{
    if (isSelected)
        return WorkbenchStyle::AdaptiveColor::shades({0, secondaryOpacity}, {1, secondaryOpacity});
    return WorkbenchStyle::AdaptiveColor::shades({1, secondaryOpacity}, {0, secondaryOpacity});
}

QColor rowTitleColor(bool isSelected, const ViewEnvironment &environment)
{
    if (isSelected)
        return environment.color(libraryCanvasShade());
    return environment.labelColor(ViewEnvironment::LabelLevel::primary);
}
