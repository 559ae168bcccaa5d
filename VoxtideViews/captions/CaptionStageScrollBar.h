#pragma once

#include "kit/PaintedBackdrop.h"

#include <QScrollBar>

// The caption stage's scroll indicator: a slim capsule on a clear track, in the greys of the
// appearance, that the reader can still drag or click like any scroll bar. Main thread only.
class CaptionStageScrollBar final : public QScrollBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionStageScrollBar)

public:
    static constexpr int knobWidth = 7;

    explicit CaptionStageScrollBar(QWidget *parent = nullptr);

    // The plain colour under the track, when the stage has one: the bar then paints it and
    // moving the knob repaints nothing behind the bar.
    void setBackdrop(std::optional<WorkbenchStyle::AdaptiveColor> color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
    PaintedBackdrop m_backdrop;
};
