#pragma once

#include <QSizeF>
#include <QString>

// The zoom of the mind map's canvas: a factor between a quarter and twice the natural size,
// moved by steps of 1.25, read as a percentage ("100 %", "125 %", "80 %"), and the one fit
// that shows the whole map without enlarging it. Pure functions.
namespace MindMapZoom {

inline constexpr double minimum = 0.25;
inline constexpr double maximum = 2;
inline constexpr double step = 1.25;
// The room kept around the map, in points, on every side.
inline constexpr double margin = 32;

[[nodiscard]] double clamped(double zoom);
[[nodiscard]] double zoomedIn(double zoom);
[[nodiscard]] double zoomedOut(double zoom);
[[nodiscard]] bool canZoomIn(double zoom);
[[nodiscard]] bool canZoomOut(double zoom);

// The zoom times 100, rounded half away from zero, and " %".
[[nodiscard]] QString percentText(double zoom);
// "Zoom 125 %, actual size": what a screen reader hears of the percentage button.
[[nodiscard]] QString actualSizeAccessibleName(double zoom);

// The largest zoom at which `content` fits in `viewport` less `margin` on each side, never
// above 1 nor below a quarter; 1 while either has not been measured (a size of zero, or a
// viewport no larger than the margins).
[[nodiscard]] double fitZoom(QSizeF content, QSizeF viewport, double margin = MindMapZoom::margin);

} // namespace MindMapZoom
