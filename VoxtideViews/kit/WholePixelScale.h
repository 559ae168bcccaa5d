#pragma once

#include <optional>

class QPainter;

// The scale of the device `painter` finally draws on, when it lays the widget's pixels on
// whole device pixels: a scale of a whole number of at least 1, the same both ways, and a
// move by whole pixels. There an image drawn once at that scale and laid again gives the
// same pixels as drawing anew; on a device that scales by a fraction, or turns, it would
// not, and the caller draws directly.
[[nodiscard]] std::optional<int> wholePixelScale(const QPainter &painter);
