#pragma once

#include "kit/PaintedBackdrop.h"
#include "style/AnimationTicker.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

#include <optional>

class OnScreenActivity;

// A 7 × 7 pt dot in the caller's colour. Active, it pulses with the shared frame
// schedule (all active dots in step); inactive, or while it cannot be seen, it is still.
// On a backdrop it paints its own background, so a frame of the pulse repaints the dot
// alone.
class RecordingDot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingDot)

public:
    static constexpr int diameter = 7;

    explicit RecordingDot(QColor color, QWidget *parent = nullptr);

    void setColor(QColor color);
    void setActive(bool active);
    // The plain colour under the dot, when the host has one (see PaintedBackdrop).
    void setBackdrop(std::optional<WorkbenchStyle::AdaptiveColor> color);
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] bool isPulsing() const;

    // The dot's opacity at a tick's date: 1 while inactive.
    [[nodiscard]] double opacityAt(const QDateTime &tick) const;
    // Shows the look of `tick`, as the frame schedule does at each tick.
    void showTick(const QDateTime &tick);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_active = false;
    std::optional<QDateTime> m_tick;
    PaintedBackdrop m_backdrop;
    AnimationTicker::Subscription m_ticks;
    OnScreenActivity *m_activity;
};
