#pragma once

#include <QDateTime>

// The time base of the small animated indicators. Their look is a pure function of a
// tick's date, and the ticks of a schedule fall on the same instants for every view
// (the process-wide epoch plus whole intervals), so all recording dots pulse in step
// and every indicator on screen redraws on one timer.
class AnimationClock final
{
public:
    AnimationClock() = delete;

    // 15 ticks a second: the recording dot, the breathing opacity and the rolling clock.
    static constexpr double frameInterval = 1.0 / 15;
    // The blink of the live caret of the captions.
    static constexpr double caretBlinkInterval = 0.6;

    // Taken from the clock on first use, safely against concurrent first use, and never
    // changed afterwards.
    [[nodiscard]] static QDateTime epoch();

    // The first tick of a schedule of `interval` seconds strictly after `after`.
    [[nodiscard]] static QDateTime nextTick(double interval, const QDateTime &after);

    // Seconds since 2001-01-01T00:00:00Z, the time t of the formulas below.
    [[nodiscard]] static double referenceSeconds(const QDateTime &date);

    // A pulse with a period of 2 s between 0.30 and 1.00, fully opaque at even t.
    [[nodiscard]] static double recordingDotOpacity(double t);
    // A period of 3.2 s between 0.45 and 1.00.
    [[nodiscard]] static double breathingOpacity(double t);
};
