/*
 * Keeps zoom factors within the bounds by passing each computed zoom through clamped(), and picks
 * the factor that fits a map into its viewport.
 */
#include "insights/MindMapZoom.h"

#include <algorithm>
#include <cmath>

namespace MindMapZoom {

double clamped(double zoom)
{
    return std::clamp(zoom, minimum, maximum);
}

double zoomedIn(double zoom)
{
    // From 1.953 a step gives 2.44, held at 2; the next step out gives 1.6.
    return clamped(zoom * step);
}

double zoomedOut(double zoom)
{
    return clamped(zoom / step);
}

bool canZoomIn(double zoom)
{
    return zoom < maximum;
}

bool canZoomOut(double zoom)
{
    return zoom > minimum;
}

QString percentText(double zoom)
{
    return QString::number(static_cast<long long>(std::round(zoom * 100))) + QStringLiteral(" %");
}

QString actualSizeAccessibleName(double zoom)
{
    return QStringLiteral("Zoom ") + percentText(zoom) + QStringLiteral(", actual size");
}

double fitZoom(QSizeF content, QSizeF viewport, double margin)
{
    const double width = viewport.width() - 2 * margin;
    const double height = viewport.height() - 2 * margin;
    if (content.width() <= 0 || content.height() <= 0 || width <= 0 || height <= 0)
        return 1;
    // The tighter side decides: 1000 by 500 in a free 800 by 600 gives 0.8, not 1.2.
    const double fit = std::min(width / content.width(), height / content.height());
    return clamped(std::min(fit, 1.0));
}

} // namespace MindMapZoom
