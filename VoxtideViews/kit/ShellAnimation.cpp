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

} // namespace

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
