/*
 * Keeps the desktop settings as values set by hand and emits changed() only when a setter really
 * changes one; the new value is stored before the signal goes out.
 */
#include "workbench/FakeDesktopAppearance.h"

#include <utility>

FakeDesktopAppearance::FakeDesktopAppearance(QObject *parent)
    : DesktopAppearance(parent)
{
}

void FakeDesktopAppearance::setAppearance(Appearance appearance)
{
    if (std::exchange(m_appearance, appearance) != appearance)
        Q_EMIT changed();
}

void FakeDesktopAppearance::setReduceMotion(bool on)
{
    if (std::exchange(m_reduceMotion, on) != on)
        Q_EMIT changed();
}

void FakeDesktopAppearance::setIncreasedContrast(bool on)
{
    if (std::exchange(m_increasedContrast, on) != on)
        Q_EMIT changed();
}
