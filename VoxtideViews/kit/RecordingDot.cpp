#include "kit/RecordingDot.h"

#include "kit/OnScreenActivity.h"
#include "style/AnimationClock.h"

#include <QPaintEvent>
#include <QPainter>

RecordingDot::RecordingDot(QColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_activity(new OnScreenActivity(*this, [this](bool running) {
        if (running)
            m_ticks = AnimationTicker::frames().subscribe(this, [this](const QDateTime &tick) { showTick(tick); });
        else
            m_ticks.reset();
    }))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RecordingDot::setColor(QColor color)
{
    // The clock sets its dot's colour with every second it shows.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void RecordingDot::setActive(bool active)
{
    m_active = active;
    m_tick.reset();
    m_activity->setWanted(active);
    update();
}

void RecordingDot::setBackdrop(std::optional<WorkbenchStyle::AdaptiveColor> color)
{
    m_backdrop.set(*this, std::move(color));
}

bool RecordingDot::isPulsing() const
{
    return m_activity->isRunning();
}

double RecordingDot::opacityAt(const QDateTime &tick) const
{
    return m_active ? AnimationClock::recordingDotOpacity(AnimationClock::referenceSeconds(tick)) : 1.0;
}

void RecordingDot::showTick(const QDateTime &tick)
{
    m_tick = tick;
    update();
}

QSize RecordingDot::sizeHint() const
{
    return {diameter, diameter};
}

void RecordingDot::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    m_backdrop.fill(painter, *this, event->rect());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacityAt(m_tick.value_or(QDateTime::currentDateTimeUtc())));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    QRectF dot(0, 0, diameter, diameter);
    dot.moveCenter(QRectF(rect()).center());
    painter.drawEllipse(dot);
}
