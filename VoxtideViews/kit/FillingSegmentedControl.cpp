#include "kit/FillingSegmentedControl.h"

#include "kit/KeyboardFocus.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace {

constexpr int controlHeight = 24;
constexpr qreal trackRadius = 7;
constexpr qreal inset = 2;
constexpr int titlePadding = 10;

} // namespace

FillingSegmentedControl::FillingSegmentedControl(QWidget *parent)
    : QWidget(parent)
{
    setFont(textStyleFont(TextStyle::body));
    setFocusPolicy(Qt::TabFocus);
    // Stretches and shrinks to the width its container offers.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

FillingSegmentedControl::~FillingSegmentedControl() = default;

void FillingSegmentedControl::setSegments(QList<Segment> segments)
{
    if (segments == m_segments)
        return;
    m_segments = std::move(segments);
    m_pressedIndex = -1;
    updateGeometry();
    update();
}

void FillingSegmentedControl::setSelection(const QVariant &value)
{
    m_selection = value;
    update();
}

int FillingSegmentedControl::selectedIndex() const
{
    if (m_segments.isEmpty())
        return -1;
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments.at(i).value == m_selection)
            return i;
    }
    return 0;
}

QRect FillingSegmentedControl::segmentRect(int index) const
{
    if (index < 0 || index >= m_segments.size())
        return {};
    // Equal widths over the whole control; the last takes the rounding left over.
    const int count = int(m_segments.size());
    const int left = width() * index / count;
    const int right = width() * (index + 1) / count;
    return {left, 0, right - left, height()};
}

QSize FillingSegmentedControl::sizeHint() const
{
    int widest = 0;
    for (const Segment &segment : m_segments)
        widest = std::max(widest, fontMetrics().horizontalAdvance(segment.title));
    return {int(m_segments.size()) * (widest + 2 * titlePadding), controlHeight};
}

QSize FillingSegmentedControl::minimumSizeHint() const
{
    return {0, controlHeight};
}

int FillingSegmentedControl::indexAt(QPoint point) const
{
    for (int i = 0; i < m_segments.size(); ++i) {
        if (segmentRect(i).contains(point))
            return i;
    }
    return -1;
}

void FillingSegmentedControl::choose(int index)
{
    if (index < 0 || index >= m_segments.size())
        return;
    Q_EMIT chosen(m_segments.at(index).value);
}

void FillingSegmentedControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressedIndex = indexAt(event->position().toPoint());
    update();
}

void FillingSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const int pressed = std::exchange(m_pressedIndex, -1);
    update();
    // A press dragged off its segment chooses nothing, as on a native control.
    if (pressed >= 0 && pressed == indexAt(event->position().toPoint()))
        choose(pressed);
}

void FillingSegmentedControl::keyPressEvent(QKeyEvent *event)
{
    const int selected = selectedIndex();
    if (event->key() == Qt::Key_Left && selected > 0)
        return choose(selected - 1);
    if (event->key() == Qt::Key_Right && selected >= 0 && selected + 1 < m_segments.size())
        return choose(selected + 1);
    QWidget::keyPressEvent(event);
}

void FillingSegmentedControl::focusInEvent(QFocusEvent *event)
{
    // A ring only for keyboard users: the window's first focus shows none.
    m_focusRing.focusIn(*event);
    QWidget::focusInEvent(event);
}

void FillingSegmentedControl::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QWidget::focusOutEvent(event);
}

bool FillingSegmentedControl::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}

void FillingSegmentedControl::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The track: a faint rounded groove holding every segment.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(environment.color(WorkbenchStyle::faintShade()));
    painter.drawRoundedRect(track, trackRadius, trackRadius);

    const int selected = selectedIndex();
    const QColor label = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    // Hairlines between unselected neighbours, as the native control draws them.
    QColor divider = environment.color(WorkbenchStyle::borderShade());
    for (int i = 1; i < m_segments.size(); ++i) {
        if (i == selected || i - 1 == selected)
            continue;
        const QRect r = segmentRect(i);
        painter.setPen(QPen(divider, 1));
        painter.drawLine(QPointF(r.left() + 0.5, r.top() + 6), QPointF(r.left() + 0.5, r.bottom() - 5));
    }

    if (selected >= 0) {
        // The selected segment stands up from the track as a card of the paper's colour
        // (a lighter grey in the dark appearance), with a hairline edge.
        const QRectF knob = QRectF(segmentRect(selected)).adjusted(inset, inset, -inset, -inset);
        const QColor fill = environment.isDark() ? QColor::fromRgbF(0.39f, 0.39f, 0.40f)
                                                 : environment.color(WorkbenchStyle::paperShade());
        painter.setPen(QPen(environment.color(WorkbenchStyle::faintShade()), 0.5));
        painter.setBrush(fill);
        painter.drawRoundedRect(knob, trackRadius - inset, trackRadius - inset);
    }

    painter.setFont(font());
    for (int i = 0; i < m_segments.size(); ++i) {
        QColor color = label;
        if (i == m_pressedIndex && i != selected)
            color.setAlphaF(color.alphaF() * 0.6f);
        if (!isEnabled())
            color = environment.labelColor(ViewEnvironment::LabelLevel::tertiary);
        painter.setPen(color);
        const QRect r = segmentRect(i).adjusted(titlePadding / 2, 0, -titlePadding / 2, 0);
        painter.drawText(r, Qt::AlignCenter, fontMetrics().elidedText(m_segments.at(i).title, Qt::ElideRight, r.width()));
    }

    m_focusRing.paint(painter, QRectF(rect()), trackRadius);
}
