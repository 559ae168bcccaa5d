#include "kit/ShellAnimation.h"

#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr double springResponseSeconds = 0.3;
constexpr int springDurationMs = 500;

// The position of a critically damped spring released at 0 towards 1, t in seconds:
// 1 - (1 + ωt) e^(-ωt) with ω = 2π / response.
double criticallyDampedSpring(double seconds)
{
    constexpr double omega = 2 * M_PI / springResponseSeconds;
    return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
}

// The spring over the animation's whole duration, scaled so that it ends exactly at 1.
qreal springCurve(qreal progress)
{
    constexpr double end = springDurationMs / 1000.0;
    static const double atEnd = criticallyDampedSpring(end);
    return criticallyDampedSpring(progress * end) / atEnd;
}

constexpr double collapseResponseSeconds = 0.2;
constexpr double collapseDamping = 0.85;
constexpr int collapseDurationMs = 300;

// The position of an underdamped spring released at 0 towards 1, t in seconds:
// 1 - e^(-ζωt) (cos(ω_d t) + ζ / √(1 - ζ²) sin(ω_d t)), with ω = 2π / response and
// ω_d = ω √(1 - ζ²).
double underdampedSpring(double seconds)
{
    constexpr double omega = 2 * M_PI / collapseResponseSeconds;
    const double damped = omega * std::sqrt(1 - collapseDamping * collapseDamping);
    return 1
           - std::exp(-collapseDamping * omega * seconds)
                 * (std::cos(damped * seconds)
                    + collapseDamping / std::sqrt(1 - collapseDamping * collapseDamping) * std::sin(damped * seconds));
}

qreal collapseCurve(qreal progress)
{
    constexpr double end = collapseDurationMs / 1000.0;
    static const double atEnd = underdampedSpring(end);
    return underdampedSpring(progress * end) / atEnd;
}

} // namespace

ShellAnimation ShellAnimation::forCollapse(bool reduceMotion)
{
    if (reduceMotion)
        return {150, QEasingCurve(QEasingCurve::InOutQuad)};
    QEasingCurve spring;
    spring.setCustomType(collapseCurve);
    return {collapseDurationMs, spring};
}

ShellAnimation ShellAnimation::forReduceMotion(bool reduceMotion)
{
    if (reduceMotion)
        return {200, QEasingCurve(QEasingCurve::InOutQuad)};
    QEasingCurve spring;
    spring.setCustomType(springCurve);
    return {springDurationMs, spring};
}

void ShellAnimation::applyTo(QVariantAnimation &animation) const
{
    animation.setDuration(durationMs);
    animation.setEasingCurve(curve);
}
