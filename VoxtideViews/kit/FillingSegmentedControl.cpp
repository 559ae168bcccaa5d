/*
 * Draws a row of equally wide segments and reports the one the user picks by mouse, arrow keys or
 * screen reader. All three routes end in choose(), which emits the segment's value and leaves the
 * selection alone; the highlight moves when setSelection() is called with a new value.
 * segmentRect() is the one source of geometry for painting, hit testing and accessibility. The
 * accessible classes keep indexes rather than copies of the segments, so they follow the control's
 * current list.
 */
#include "kit/FillingSegmentedControl.h"

#include "kit/AccessibleListItem.h"
#include "kit/KeyboardFocus.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

constexpr int controlHeight = 24;
constexpr qreal trackRadius = 7;
constexpr qreal inset = 2;
constexpr int titlePadding = 10;

// One segment as a screen reader meets it: a page tab named by its title, selected or not,
// pressed to choose it.
class SegmentAccessible final : public AccessibleListItem, public QAccessibleActionInterface
{
public:
    SegmentAccessible(FillingSegmentedControl *control, int index)
        : AccessibleListItem(control, index)
        , m_control(control)
    {
    }

    // A segment's interface can outlast its segment when the list gets shorter, and the control
    // itself may be gone; the other methods check this before they use the row.
    [[nodiscard]] bool isValid() const override { return m_control && row() < m_control->segments().size(); }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? m_control->segments().at(row()).title : QString();
    }
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect area = m_control->segmentRect(row());
        // Screen readers work in screen coordinates, so the corner is mapped from the control
        // while the size stays the same.
        return QRect(m_control->mapToGlobal(area.topLeft()), area.size());
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::PageTab; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !m_control->isVisible();
        state.offscreen = state.invisible;
        // An interface without a segment reports just invisible and offscreen; the remaining flags
        // need the control and a valid row.
        if (!isValid())
            return state;
        state.disabled = !m_control->isEnabled();
        state.selectable = true;
        state.selected = m_control->selectedIndex() == row();
        state.focusable = true;
        // The keyboard focus belongs to the control as a whole, and its selected segment stands
        // for it.
        state.focused = state.selected && m_control->hasFocus();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return isValid() && m_control->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        // Pressing by a screen reader takes the same way as a click and emits chosen(). The state
        // is checked again, since the control may have been disabled after the action was listed.
        if (name == pressAction() && isValid() && m_control->isEnabled())
            m_control->chooseSegment(row());
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<FillingSegmentedControl> m_control;
};

// The control as a list of page tabs; the segments' interfaces live as long as it does.
class SegmentedControlAccessible final : public QAccessibleWidget
{
public:
    explicit SegmentedControlAccessible(FillingSegmentedControl *control)
        : QAccessibleWidget(control, QAccessible::PageTabList)
    {
    }
    ~SegmentedControlAccessible() override
    {
        // The segments' interfaces were registered by id in child(), and Qt's cache would keep
        // them after the list is gone.
        for (const QAccessible::Id id : std::as_const(m_segments))
            QAccessible::deleteAccessibleInterface(id);
    }
    SegmentedControlAccessible(const SegmentedControlAccessible &) = delete;
    SegmentedControlAccessible &operator=(const SegmentedControlAccessible &) = delete;

    [[nodiscard]] int childCount() const override { return int(control()->segments().size()); }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Interfaces are made on demand, in order and without gaps, so that a position in
        // m_segments equals the segment's index: asking first for child 2 also makes 0 and 1. The
        // list does not shrink with the segments; entries past the end become invalid and serve
        // again when the list grows.
        while (m_segments.size() <= index)
            m_segments.append(QAccessible::registerAccessibleInterface(
                new SegmentAccessible(control(), int(m_segments.size()))));
        return QAccessible::accessibleInterface(m_segments.at(index));
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Bounded by both counts: there may be fewer interfaces than segments, as not all were
        // asked for, or more, after the list became shorter.
        for (int i = 0; i < m_segments.size() && i < childCount(); ++i) {
            if (QAccessible::accessibleInterface(m_segments.at(i)) == child)
                return i;
        }
        return -1;
    }
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            if (control()->segmentRect(i).contains(control()->mapFromGlobal(QPoint(x, y))))
                return child(i);
        }
        return nullptr;
    }
    [[nodiscard]] QAccessibleInterface *focusChild() const override
    {
        // Without segments the selected index is -1, for which child() returns null.
        return control()->hasFocus() ? child(control()->selectedIndex()) : nullptr;
    }

private:
    [[nodiscard]] FillingSegmentedControl *control() const { return static_cast<FillingSegmentedControl *>(widget()); }

    mutable QList<QAccessible::Id> m_segments;
};

// Qt offers each new object to the installed factories; null for a foreign class lets the others
// try.
QAccessibleInterface *segmentedControlFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("FillingSegmentedControl") && object && object->isWidgetType())
        return new SegmentedControlAccessible(static_cast<FillingSegmentedControl *>(object));
    return nullptr;
}

} // namespace

FillingSegmentedControl::FillingSegmentedControl(QWidget *parent)
    : QWidget(parent)
{
    // The static's initialiser runs once in the process, with the first control made, so the
    // factory is not installed again for each one.
    static const bool accessible = [] {
        QAccessible::installFactory(segmentedControlFactory);
        return true;
    }();
    (void)accessible;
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
    // The remembered press was an index into the old list; kept, it could choose a different
    // segment when the button is released. The selection is a value and stays, to be looked up in
    // the new list.
    m_pressedIndex = -1;
    updateGeometry();
    update();
}

// Changes the highlight without emitting chosen(), so an owner can call it from its handler of
// that signal without a loop. The index is compared rather than the value: going from an unknown
// value to the first segment's stays at 0 and announces nothing.
void FillingSegmentedControl::setSelection(const QVariant &value)
{
    const int before = selectedIndex();
    m_selection = value;
    update();
    const int now = selectedIndex();
    // With no screen reader active the method stops here, before any accessible interface is made.
    if (now == before || now < 0 || !QAccessible::isActive())
        return;
    // A screen reader hears the tab that is now selected, and the focus on it when the
    // control has the keyboard.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
    if (!list)
        return;
    if (QAccessibleInterface *segment = list->child(now)) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent selected(segment, changed);
        QAccessible::updateAccessibility(&selected);
        if (hasFocus()) {
            QAccessibleEvent focus(segment, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

// A value that matches no segment counts as the first one, so a control with segments has one
// highlighted at all times. With equal values the earliest wins, and -1 means that there are no
// segments.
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
    // Multiplying before dividing makes the right edge of one segment the left edge of the next,
    // without gaps or overlaps: 100 pixels over three segments give the edges 0, 33, 66 and 100.
    const int left = width() * index / count;
    const int right = width() * (index + 1) / count;
    return {left, 0, right - left, height()};
}

QSize FillingSegmentedControl::sizeHint() const
{
    // Every segment gets the width of the widest title, as they are drawn equally wide: three
    // segments with a widest title of 40 ask for 3 × (40 + 20) = 180 pixels.
    int widest = 0;
    for (const Segment &segment : m_segments)
        widest = std::max(widest, fontMetrics().horizontalAdvance(segment.title));
    return {int(m_segments.size()) * (widest + 2 * titlePadding), controlHeight};
}

QSize FillingSegmentedControl::minimumSizeHint() const
{
    // A width of 0 lets a narrow container squeeze the control; the titles are then elided when
    // painted.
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

void FillingSegmentedControl::chooseSegment(int index)
{
    choose(index);
}

// Emits for the segment already selected as well, so receivers must accept the same value again.
// An index out of range, such as the -1 of a missed hit test, does nothing.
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
    // A press outside every segment stores -1, and its release then chooses nothing.
    m_pressedIndex = indexAt(event->position().toPoint());
    update();
}

void FillingSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before choose(), so that a receiver of chosen() which changes the segments or
    // repaints finds no press left over.
    const int pressed = std::exchange(m_pressedIndex, -1);
    update();
    // A press dragged off its segment chooses nothing, as on a native control.
    if (pressed >= 0 && pressed == indexAt(event->position().toPoint()))
        choose(pressed);
}

void FillingSegmentedControl::keyPressEvent(QKeyEvent *event)
{
    // The arrows stop at the ends rather than wrap around. There the key goes on to QWidget, which
    // leaves it to the parent; the same happens without segments, where the index is -1.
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
    // Starts at 1 because each line stands on the left edge of its segment. Boundaries that touch
    // the selected card are left out: with four segments and index 1 selected, just the line
    // between 2 and 3 is drawn.
    for (int i = 1; i < m_segments.size(); ++i) {
        if (i == selected || i - 1 == selected)
            continue;
        const QRect r = segmentRect(i);
        painter.setPen(QPen(divider, 1));
        // The half pixel centres the line on one pixel column, which keeps it sharp. For a height
        // of 24, bottom() is 23, so the line runs from 6 to 18 and leaves 6 pixels at either end.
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
        // The card is inset by 2, so its corner radius is 7 - 2 = 5, which keeps its corners
        // parallel to the track's.
        painter.drawRoundedRect(knob, trackRadius - inset, trackRadius - inset);
    }

    painter.setFont(font());
    for (int i = 0; i < m_segments.size(); ++i) {
        QColor color = label;
        // The pressed look is for a segment that is not yet selected. The disabled colour below
        // replaces it, so a disabled control shows all its titles alike.
        if (i == m_pressedIndex && i != selected)
            color.setAlphaF(color.alphaF() * 0.6f);
        if (!isEnabled())
            color = environment.labelColor(ViewEnvironment::LabelLevel::tertiary);
        painter.setPen(color);
        // Takes 5 pixels from each side, half of what sizeHint() counts, so at the preferred width
        // the widest title has room to spare before it is elided.
        const QRect r = segmentRect(i).adjusted(titlePadding / 2, 0, -titlePadding / 2, 0);
        painter.drawText(r, Qt::AlignCenter, fontMetrics().elidedText(m_segments.at(i).title, Qt::ElideRight, r.width()));
    }

    // Painted last, so that neither the card nor a title covers the ring.
    m_focusRing.paint(painter, QRectF(rect()), trackRadius);
}
