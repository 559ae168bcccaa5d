#pragma once

#include <QEasingCurve>

class QVariantAnimation;

// How the main window moves its columns and brings banners in and out: with Reduce Motion
// an ease-in-out of 0.2 s, otherwise a critically damped spring of response 0.3 s (no
// overshoot, settled within half a second).
struct ShellAnimation final
{
    int durationMs = 0;
    QEasingCurve curve;

    [[nodiscard]] static ShellAnimation forReduceMotion(bool reduceMotion);
    // How a branch of the mind map opens and closes: with Reduce Motion an ease-in-out of
    // 0.15 s, otherwise a spring of response 0.2 s and damping fraction 0.85 (a touch of
    // overshoot, settled within 0.3 s).
    [[nodiscard]] static ShellAnimation forCollapse(bool reduceMotion);

    // Gives `animation` this duration and curve.
    void applyTo(QVariantAnimation &animation) const;
};
