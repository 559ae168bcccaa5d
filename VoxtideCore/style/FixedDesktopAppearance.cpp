/*
 * Keeps the desktop's settings in memory; each setter stores its value and compares it with the
 * old one in a single exchange, so listeners already read the new value when the signal arrives.
 */
#include "style/FixedDesktopAppearance.h"

#include <utility>

FixedDesktopAppearance::FixedDesktopAppearance(QObject *parent)
    : DesktopAppearance(parent)
{
}

void FixedDesktopAppearance::setAppearance(Appearance appearance)
{
    if (std::exchange(m_appearance, appearance) != appearance)
        Q_EMIT changed();
}

void FixedDesktopAppearance::setReduceMotion(bool on)
{
    if (std::exchange(m_reduceMotion, on) != on)
        Q_EMIT changed();
}

void FixedDesktopAppearance::setIncreasedContrast(bool on)
{
    if (std::exchange(m_increasedContrast, on) != on)
        Q_EMIT changed();
}
