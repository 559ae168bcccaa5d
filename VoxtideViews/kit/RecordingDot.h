#pragma once

#include "kit/PaintedBackdrop.h"
#include "style/AnimationTicker.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

class OnScreenActivity;
class QPainter;

// A 7 × 7 pt dot in the caller's colour. Active, it pulses with the shared frame
// schedule (all active dots in step); inactive, or while it cannot be seen, it is still.
// On a backdrop it paints its own background, so a frame of the pulse repaints the dot
// alone, from an image of that frame drawn once.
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
    // The dot's pixels at one opacity, in a colour over a backdrop, at a scale.
    struct Look
    {
        QRgb color = 0;
        QRgb backdrop = 0;
        QSize size;
        qreal scale = 0;
        friend bool operator==(const Look &, const Look &) = default;
    };

    void drawDot(QPainter &painter, double opacity) const;
    [[nodiscard]] const QImage &frameImage(const Look &look, double opacity);

    QColor m_color;
    bool m_active = false;
    std::optional<QDateTime> m_tick;
    PaintedBackdrop m_backdrop;
    AnimationTicker::Subscription m_ticks;
    OnScreenActivity *m_activity;
    // The frames of the pulse drawn so far (it has 30 on the frame schedule), oldest first.
    struct Frame
    {
        Look look;
        qint64 opacityKey = 0; // the opacity in billionths
        QImage image;
    };
    std::vector<Frame> m_frames;
};
