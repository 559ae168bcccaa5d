#pragma once

#include <QDateTime>

// The time base of everything that moves on screen. An indicator's look is a pure function
// of a tick's date, and the ticks of a schedule fall on the same instants for every view
// (the process-wide epoch plus whole intervals), so all recording dots pulse in step and
// every animation on screen redraws on one timer.
class AnimationClock final
{
public:
    AnimationClock() = delete;

    // 15 ticks a second: the recording dot, the breathing opacity and the rolling clock.
    static constexpr double frameInterval = 1.0 / 15;
    // The blink of the live caret of the captions.
    static constexpr double caretBlinkInterval = 0.6;
    // What moves (the captions' glides and entrances, fades, scroll springs): 30 frames a
    // second, a whole part of the other two intervals, so that each of their ticks is one
    // of its own and a window that both moves and pulses draws once for both.
    static constexpr double motionFrameInterval = 1.0 / 30;

    // Taken from the clock on first use, safely against concurrent first use, and never
    // changed afterwards.
    [[nodiscard]] static QDateTime epoch();

    // The first tick of a schedule of `interval` seconds strictly after `after`.
    [[nodiscard]] static QDateTime nextTick(double interval, const QDateTime &after);
    // The last tick of that schedule at or before `at`.
    [[nodiscard]] static QDateTime lastTick(double interval, const QDateTime &at);

    // Seconds since 2001-01-01T00:00:00Z, the time t of the formulas below.
    [[nodiscard]] static double referenceSeconds(const QDateTime &date);

    // A pulse with a period of 2 s between 0.30 and 1.00, fully opaque at even t.
    [[nodiscard]] static double recordingDotOpacity(double t);
    // A period of 3.2 s between 0.45 and 1.00.
    [[nodiscard]] static double breathingOpacity(double t);
};
