/*
 * Lays out a mark and a message side by side, centred in the widget, the mark being a turning
 * spinner or a still hourglass. OnScreenActivity starts and stops the frame subscription through
 * its callback; each tick goes to showTick, which stores the time and asks for a repaint. The
 * spinner's position is worked out from that stored time alone, so a given tick gives the same
 * picture.
 */
#include "kit/FinishingIndicator.h"

#include "kit/AccessibleText.h"
#include "kit/OnScreenActivity.h"
#include "kit/SymbolIcon.h"
#include "kit/ViewEnvironment.h"
#include "style/AnimationClock.h"

#include <QEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// The spinner: spokes that fade around the circle, one turn a second.
constexpr int spokeCount = 8;
constexpr double turnsPerSecond = 1;
constexpr double minimumSpokeOpacity = 0.25;

} // namespace

// m_tick starts at the current time so that a paint before the first tick has a time to draw.
// m_activity is declared after m_ticks, so its callback finds the subscription already
// constructed.
FinishingIndicator::FinishingIndicator(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_tick(QDateTime::currentDateTimeUtc())
    , m_activity(new OnScreenActivity(*this, [this](bool running) {
        if (running)
            m_ticks = AnimationTicker::frames().subscribe(this, [this](const QDateTime &tick) { showTick(tick); });
        else
            m_ticks.reset();
        // Once the subscription is reset no further tick repaints the widget, so the change of
        // mark has to be asked for here.
        update();
    }))
{
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_activity->setWanted(!ViewEnvironment::of(this).reduceMotion());
}

void FinishingIndicator::setText(const QString &text)
{
    m_text = text;
    setAccessibleNameIfChanged(*this, text);
    updateGeometry();
    update();
}

void FinishingIndicator::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
    update();
}

bool FinishingIndicator::showsSpinner() const
{
    // Read directly rather than from whether the timer runs, so that a hidden view
    // still tells what it would show.
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    return !environment.reduceMotion() && environment.isWindowOnScreen();
}

void FinishingIndicator::showTick(const QDateTime &tick)
{
    m_tick = tick;
    update();
}

int FinishingIndicator::markSide() const
{
    // The mark is as large as a symbol of the text's size.
    return QFontInfo(font()).pixelSize();
}

QSize FinishingIndicator::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {markSide() + m_spacing + metrics.horizontalAdvance(m_text), std::max(markSide(), metrics.height())};
}

QSize FinishingIndicator::minimumSizeHint() const
{
    return sizeHint();
}

bool FinishingIndicator::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange) {
        // Besides a change of the environment itself, a new parent can bring a different one, so
        // it is looked up again instead of being kept.
        m_activity->setWanted(!ViewEnvironment::of(this).reduceMotion());
        update();
    } else if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    return QWidget::event(event);
}

void FinishingIndicator::paintSpinner(QPainter &painter, const QRectF &bounds, const QColor &color) const
{
    const double t = AnimationClock::referenceSeconds(m_tick);
    // The fraction of the current turn picks the spoke: at t = 12.3 it is 0.3, times 8 is 2.4, so
    // spoke 2 leads.
    const int leading = static_cast<int>(std::floor(std::fmod(t * turnsPerSecond, 1.0) * spokeCount)) % spokeCount;
    const qreal radius = bounds.width() / 2;
    const qreal lineWidth = std::max<qreal>(1.5, radius / 4);
    painter.save();
    painter.translate(bounds.center());
    for (int i = 0; i < spokeCount; ++i) {
        // The leading spoke is full; the ones behind it fade.
        const int behind = (leading - i + spokeCount) % spokeCount;
        // With spoke 2 leading, spoke 1 is 1 behind and gets 1 - 0.75 / 7, about 0.89 of the
        // colour's alpha; spoke 3 is 7 behind and gets the minimum, 0.25.
        QColor spoke = color;
        spoke.setAlphaF(static_cast<float>(
            color.alphaF() * (1 - (1 - minimumSpokeOpacity) * behind / static_cast<double>(spokeCount - 1))));
        painter.setPen(QPen(spoke, lineWidth, Qt::SolidLine, Qt::RoundCap));
        // The quarter turn taken off puts spoke 0 at the top; as y grows downwards, higher spokes
        // follow clockwise.
        const double angle = 2 * std::numbers::pi * i / spokeCount - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The round cap adds half a line width, so the spoke ends on the radius: a mark of 16 has
        // radius 8 and width 2, and its line runs from 3.6 to 7.
        painter.drawLine(direction * radius * 0.45, direction * (radius - lineWidth / 2));
    }
    painter.restore();
}

void FinishingIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = palette().color(QPalette::WindowText);
    const QSize content = sizeHint();
    const qreal left = (width() - content.width()) / 2.0;
    const qreal side = markSide();
    const QRectF mark(left, (height() - side) / 2.0, side, side);
    if (showsSpinner())
        paintSpinner(painter, mark, color);
    else
        SymbolIcon::paint(painter, mark, u"hourglass", color);

    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRectF(mark.right() + m_spacing, 0, width() - mark.right() - m_spacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}
