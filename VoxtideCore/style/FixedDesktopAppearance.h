#pragma once

#include "style/DesktopAppearance.h"

// A desktop whose settings whoever holds it chooses: the views draw in one when they are given
// no desktop, and tests set theirs. Starts light, with motion and standard contrast, which is
// also how a desktop without any settings draws.
class FixedDesktopAppearance final : public DesktopAppearance
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FixedDesktopAppearance)

public:
    explicit FixedDesktopAppearance(QObject *parent = nullptr);

    [[nodiscard]] Appearance appearance() const override { return m_appearance; }
    [[nodiscard]] bool reduceMotion() const override { return m_reduceMotion; }
    [[nodiscard]] bool increasedContrast() const override { return m_increasedContrast; }

    // Each announces a change only when the value differs, as the desktop does.
    void setAppearance(Appearance appearance);
    void setReduceMotion(bool on);
    void setIncreasedContrast(bool on);

private:
    Appearance m_appearance = Appearance::light;
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;
};
