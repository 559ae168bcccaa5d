#pragma once

#include "kit/PaintedButton.h"

// The small on/off switch of a settings toggle row (Qt has no switch control): a capsule
// in the accent colour when on and in a faint grey when off, with a white knob at the
// side of its state. A click or the space bar flips it; it shows no label of its own,
// its accessible name is the row's label.
//
// Main thread only.
class SettingsSwitch final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSwitch)

public:
    // The small control size, in points.
    static constexpr int switchWidth = 32;
    static constexpr int switchHeight = 18;

    explicit SettingsSwitch(QWidget *parent = nullptr);
    ~SettingsSwitch() override;

    [[nodiscard]] QSize sizeHint() const override { return {switchWidth, switchHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
