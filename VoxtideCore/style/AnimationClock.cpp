#include "style/AnimationClock.h"

#include <cmath>
#include <numbers>

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMs = 978307200000;

} // namespace

QDateTime AnimationClock::epoch()
{
    static const QDateTime date = QDateTime::currentDateTimeUtc();
    return date;
}

namespace {

// Tick `index` of a schedule of `intervalMs`, at the whole millisecond nearest to it.
QDateTime tickAt(double intervalMs, double index)
{
    return AnimationClock::epoch().addMSecs(std::llround(index * intervalMs));
}

// The index of the last tick at or before `at`. A tick lies at its rounded millisecond, so
// tick k is at or before `at` exactly when k × interval < at + 0.5 ms; the division only
// estimates it, and the rounded dates themselves decide.
double lastIndex(double intervalMs, const QDateTime &at)
{
    const double elapsed = double(AnimationClock::epoch().msecsTo(at)); // ticks before the epoch exist too
    double index = std::floor((elapsed + 0.5) / intervalMs);
    while (tickAt(intervalMs, index) > at)
        --index;
    while (tickAt(intervalMs, index + 1) <= at)
        ++index;
    return index;
}

} // namespace

QDateTime AnimationClock::nextTick(double interval, const QDateTime &after)
{
    const double intervalMs = interval * 1000;
    return tickAt(intervalMs, lastIndex(intervalMs, after) + 1);
}

QDateTime AnimationClock::lastTick(double interval, const QDateTime &at)
{
    const double intervalMs = interval * 1000;
    return tickAt(intervalMs, lastIndex(intervalMs, at));
}

double AnimationClock::referenceSeconds(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMs) / 1000;
}

double AnimationClock::recordingDotOpacity(double t)
{
    return 0.65 + 0.35 * std::cos(std::numbers::pi * std::fmod(t, 2.0));
}

double AnimationClock::breathingOpacity(double t)
{
    return 0.725 + 0.275 * std::cos(2 * std::numbers::pi * std::fmod(t, 3.2) / 3.2);
}
