/*
 * Builds a gradient along the diagonal of a rectangle, with its stops and colours taken from the
 * workbench style.
 */
#include "kit/AIGradient.h"

#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

QLinearGradient aiGradient(const QRectF &bounds)
{
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    for (const WorkbenchStyle::GradientStop &stop : WorkbenchStyle::aiGradientStops())
        gradient.setColorAt(stop.location, ViewEnvironment::color(stop.color));
    return gradient;
}
