#include "settings/OpacityPercentText.h"

#include "settings/AppPreferences.h"

#include <algorithm>
#include <cmath>

QString opacityPercentText(double opacity)
{
    // NaN compares false with both limits, so clamp would let it through to the integer cast
    // below, which has no defined result for it.
    const double kept = std::isnan(opacity) ? AppPreferences::minimumCaptionsPanelOpacity
                                            : std::clamp(opacity, AppPreferences::minimumCaptionsPanelOpacity,
                                                         AppPreferences::maximumCaptionsPanelOpacity);
    return QString::number(static_cast<long long>(std::round(kept * 100))) + QStringLiteral(" %");
}
