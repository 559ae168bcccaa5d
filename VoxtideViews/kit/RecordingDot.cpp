#include "kit/RecordingDot.h"

#include "kit/OnScreenActivity.h"
#include "kit/ViewEnvironment.h"
#include "kit/WholePixelScale.h"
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

void RecordingDot::drawDot(QPainter &painter, double opacity) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    QRectF dot(0, 0, diameter, diameter);
    dot.moveCenter(QRectF(rect()).center());
    painter.drawEllipse(dot);
}

const QImage &RecordingDot::frameImage(const Look &look, double opacity)
{
    // The same frame of two periods can differ in its last bits, from the date's rounding.
    const qint64 opacityKey = qRound64(opacity * 1e9);
    for (const Frame &frame : m_frames) {
        if (frame.opacityKey == opacityKey && frame.look == look)
            return frame.image;
    }
    // Room for a pulse in two looks (recording and paused, or two scales). A paint between
    // ticks reads the wall clock, at an opacity of no frame, and such strays go first.
    constexpr size_t mostFrames = 64;
    if (m_frames.size() >= mostFrames)
        m_frames.erase(m_frames.begin());
    QImage image((QSizeF(look.size) * look.scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.scale);
    {
        QPainter painter(&image);
        m_backdrop.fill(painter, *this, rect());
        drawDot(painter, opacity);
    }
    m_frames.push_back({look, opacityKey, std::move(image)});
    return m_frames.back().image;
}

void RecordingDot::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const double opacity = opacityAt(m_tick.value_or(QDateTime::currentDateTimeUtc()));
    // An image of the frame gives the same pixels as drawing it only where it lands on
    // whole pixels at a whole scale, and covers them only over a backdrop.
    const std::optional<int> scale = wholePixelScale(painter);
    if (m_backdrop.color() && scale) {
        const Look look{m_color.rgba(), ViewEnvironment::of(this).color(*m_backdrop.color()).rgba(), size(),
                        qreal(*scale)};
        painter.drawImage(QPointF(0, 0), frameImage(look, opacity));
        return;
    }
    m_backdrop.fill(painter, *this, event->rect());
    drawDot(painter, opacity);
}
