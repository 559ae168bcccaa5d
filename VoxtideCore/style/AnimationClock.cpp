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

QDateTime AnimationClock::nextTick(double interval, const QDateTime &after)
{
    const QDateTime start = epoch();
    const double elapsed = static_cast<double>(start.msecsTo(after)) / 1000;
    // Ticks before the epoch exist too: the schedule runs both ways from it.
    const double index = std::floor(elapsed / interval) + 1;
    QDateTime tick = start.addMSecs(std::llround(index * interval * 1000));
    if (tick <= after) // rounding to whole milliseconds may land on `after`
        tick = start.addMSecs(std::llround((index + 1) * interval * 1000));
    return tick;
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
