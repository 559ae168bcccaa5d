#pragma once

#include <QRect>
#include <QScrollBar>

// A scroll bar that, when only its value moves, repaints the ends its slider moved between
// (or, when the slider jumped clear of where it was, the two places), instead of the whole
// bar. A scroll that runs frame by frame (a list following what arrives) moves the slider a
// few pixels a frame, and the whole bar of a tall column, or a long slider, is a fill tall
// enough for the raster engine to split over its thread pool on every frame.
// Anything else (the range, the page step, the orientation, an end reached or left, where
// the style may draw the end arrows otherwise) repaints the whole bar, as a scroll bar does.
// Main thread only.
class SliderMoveScrollBar final : public QScrollBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SliderMoveScrollBar)

public:
    explicit SliderMoveScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~SliderMoveScrollBar() override = default;

protected:
    void sliderChange(SliderChange change) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QRect sliderRect() const;
    // The slider's strip across the bar, with room for what the style draws around it.
    [[nodiscard]] QRect stripOf(const QRect &slider) const;

    // Where the slider was last drawn, and whether it stood at an end; null when the bar is
    // to be drawn whole.
    QRect m_slider;
    bool m_atEnd = false;
};
