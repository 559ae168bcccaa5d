#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

// Players count in seconds, the controller and its views in whole milliseconds.

// Seconds times 1000, rounded to the nearest integer with halves away from zero. A time
// that is not a number counts as 0; one beyond the integer's range as its end.
[[nodiscard]] inline qint64 playbackMilliseconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    // The largest doubles below 2^63 in magnitude, so that rounding cannot overflow.
    constexpr double limit = 9.2e18;
    return std::llround(std::clamp(seconds * 1000.0, -limit, limit));
}

[[nodiscard]] inline double playbackSeconds(qint64 milliseconds)
{
    return double(milliseconds) / 1000.0;
}
