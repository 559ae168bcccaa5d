#include "kit/RollingClockText.h"

#include "kit/OnScreenActivity.h"
#include "style/RollingClockFrames.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <utility>

namespace {

int measuredCellWidth(const QFont &font, QChar character)
{
    // An invisible zero sizes every digit cell.
    return qCeil(QFontMetricsF(font).horizontalAdvance(character.isNumber() ? QChar(u'0') : character));
}

} // namespace

RollingClockText::RollingClockText(QWidget *parent)
    : QWidget(parent)
    , m_activity(new OnScreenActivity(*this, [this](bool running) {
        if (running)
            m_ticks = AnimationTicker::frames().subscribe(this, [this](const QDateTime &tick) { showTick(tick); });
        else
            m_ticks.reset();
    }))
{
}

void RollingClockText::setText(const QString &text)
{
    if (text == m_text)
        return;
    // The first text is how the clock is first shown, not a change: from no text
    // nothing could roll anyway.
    const bool isFirstText = m_text.isEmpty();
    const QSize before = sizeHint();
    m_previous = std::exchange(m_text, text);
    if (!isFirstText) {
        m_changedAt = AnimationTicker::now();
        m_tick = *m_changedAt;
    }
    m_activity->setWanted(m_active && isRolling());
    // Every second changes the text and seldom its size (digits are all as wide as a zero):
    // the toolbar is laid out again only when it does.
    if (sizeHint() != before)
        updateGeometry();
    // A roll's first frame looks as the old text did: the next tick draws it, in the turn
    // that draws the window's other animations, where a repaint now would add a flush of
    // its own to each second of a recording.
    if (m_activity->isRunning())
        m_unrequested |= changedArea(m_previous, m_text);
    else
        update();
}

void RollingClockText::setActive(bool active)
{
    m_active = active;
    m_activity->setWanted(m_active && isRolling());
    update();
}

void RollingClockText::setBackdrop(std::optional<WorkbenchStyle::AdaptiveColor> color)
{
    m_backdrop.set(*this, std::move(color));
}

double RollingClockText::progress() const
{
    return m_active ? RollingClockFrames::progress(m_changedAt, m_tick) : 1.0;
}

bool RollingClockText::isRolling() const
{
    return progress() < 1;
}

void RollingClockText::showTick(const QDateTime &tick)
{
    m_tick = tick;
    // Once the roll is over the text stands still: no further ticks are needed.
    if (!isRolling())
        m_activity->setWanted(false);
    // Only the places whose characters change move, usually the last digit alone.
    update(changedArea(m_previous, m_text) | std::exchange(m_unrequested, {}));
}

QRect RollingClockText::changedArea(const QString &from, const QString &to) const
{
    if (from.size() != to.size())
        return rect();
    qreal x = (width() - sizeHint().width()) / 2.0;
    QRectF area;
    for (qsizetype i = 0; i < to.size(); ++i) {
        const int w = cellWidth(to[i]);
        // A cell of another width moves every cell after it.
        if (w != cellWidth(from[i]))
            return rect();
        if (from[i] != to[i])
            area |= QRectF(x, 0, w, height());
        x += w;
    }
    return area.toAlignedRect();
}

int RollingClockText::cellWidth(QChar character) const
{
    // Every frame of a roll places each cell, and a clock shows a dozen characters at most.
    const auto found = m_cellWidths.constFind(character);
    if (found != m_cellWidths.cend())
        return *found;
    const int width = measuredCellWidth(font(), character);
    m_cellWidths.insert(character, width);
    return width;
}

QSize RollingClockText::sizeHint() const
{
    int width = 0;
    for (const QChar character : m_text)
        width += cellWidth(character);
    return {width, qCeil(QFontMetricsF(font()).height())};
}

void RollingClockText::drawCharacter(QPainter &painter, const QRectF &cell, QChar character)
{
    std::shared_ptr<const QTextLayout> &layout = m_characters[character];
    if (!layout) {
        auto made = std::make_shared<QTextLayout>(QString(character), font());
        made->setCacheEnabled(true);
        made->beginLayout();
        made->createLine();
        made->endLayout();
        layout = std::move(made);
    }
    const QTextLine line = layout->lineAt(0);
    const QPointF at(cell.left() + (cell.width() - line.horizontalAdvance()) / 2,
                     cell.top() + (cell.height() - (line.ascent() + line.descent())) / 2);
    layout->draw(&painter, at);
}

void RollingClockText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_characters.clear();
        m_cellWidths.clear();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void RollingClockText::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    m_backdrop.fill(painter, *this, event->rect());
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    const qreal height = metrics.height();
    qreal x = (width() - sizeHint().width()) / 2.0;
    const qreal top = (this->height() - height) / 2.0;

    const double p = progress();
    const auto frames = p < 1 ? RollingClockFrames::frames(m_previous, m_text, p)
                              : RollingClockFrames::frames(m_text, m_text, 1);
    for (const RollingClockFrames::Frame &frame : frames) {
        const int w = cellWidth(frame.character);
        const QRectF cell(x, top, w, height);
        // A digit draws within its cell alone; a frame that repaints other cells leaves it.
        if (frame.character.isNumber() && !QRectF(event->rect()).intersects(QRectF(x, 0, w, this->height()))) {
            x += w;
            continue;
        }
        painter.save();
        if (frame.character.isNumber())
            painter.setClipRect(cell);
        painter.setOpacity(frame.opacity);
        drawCharacter(painter, cell.translated(0, frame.offset), frame.character);
        if (frame.outgoing) {
            painter.setOpacity(1 - frame.opacity);
            drawCharacter(painter, cell.translated(0, frame.offset - RollingClockFrames::rollDistance),
                          *frame.outgoing);
        }
        painter.restore();
        x += w;
    }
}
