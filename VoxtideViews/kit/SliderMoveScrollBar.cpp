#include "kit/SliderMoveScrollBar.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// Styles draw the slider's edge a pixel or two outside its rectangle (Fusion's outline and
// shadow); the strip repainted takes that in on both sides.
constexpr int edgeAllowance = 3;

} // namespace

SliderMoveScrollBar::SliderMoveScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
}

QRect SliderMoveScrollBar::sliderRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

QRect SliderMoveScrollBar::stripOf(const QRect &slider) const
{
    if (orientation() == Qt::Vertical)
        return QRect(0, slider.top() - edgeAllowance, width(), slider.height() + 2 * edgeAllowance);
    return QRect(slider.left() - edgeAllowance, 0, slider.width() + 2 * edgeAllowance, height());
}

void SliderMoveScrollBar::sliderChange(SliderChange change)
{
    const QRect before = m_slider;
    const bool wasAtEnd = m_atEnd;
    m_slider = sliderRect();
    m_atEnd = value() == minimum() || value() == maximum();
    if (change != SliderValueChange || before.isNull() || wasAtEnd || m_atEnd || m_slider.size() != before.size()) {
        QScrollBar::sliderChange(change);
        return;
    }
    if (m_slider == before)
        return;
    if (!m_slider.intersects(before)) {
        update(stripOf(before));
        update(stripOf(m_slider));
        return;
    }
    // The slider looks the same all along its length: where the old and the new overlap
    // nothing changes, and only the two ends it moved between are drawn again.
    const bool vertical = orientation() == Qt::Vertical;
    const int oldStart = vertical ? before.top() : before.left();
    const int newStart = vertical ? m_slider.top() : m_slider.left();
    const int length = vertical ? m_slider.height() : m_slider.width();
    const int low = std::min(oldStart, newStart);
    const int high = std::max(oldStart, newStart);
    update(stripOf(vertical ? QRect(0, low, width(), high - low) : QRect(low, 0, high - low, height())));
    update(stripOf(vertical ? QRect(0, low + length, width(), high - low) : QRect(low + length, 0, high - low, height())));
}

void SliderMoveScrollBar::resizeEvent(QResizeEvent *event)
{
    m_slider = QRect();
    QScrollBar::resizeEvent(event);
}

void SliderMoveScrollBar::changeEvent(QEvent *event)
{
    // A new style, palette or state may draw the slider elsewhere or otherwise.
    m_slider = QRect();
    QScrollBar::changeEvent(event);
}
