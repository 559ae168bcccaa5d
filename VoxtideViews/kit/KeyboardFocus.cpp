/*
 * Draws the keyboard focus ring and decides where focus goes as parts of a window appear, are
 * swapped or are added. The searches walk Qt's focus chain, a closed ring, starting after the
 * window and stopping when they are back at it. firstTabControlOf also accepts controls in an area
 * that is still hidden, whereas focusHomeOf wants one that can hold focus right now.
 */
#include "kit/KeyboardFocus.h"

#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal focusRingWidth = 2;
constexpr float focusRingStrength = 0.5f;

QPen focusRingPen()
{
    // The accent reads the same in either appearance.
    QColor ring = ViewEnvironment::color(WorkbenchStyle::accent());
    ring.setAlphaF(focusRingStrength);
    return QPen(ring, focusRingWidth);
}

} // namespace

// The stroke is centred on the outline, so 1 of its 2 units falls outside; an outline on the
// widget's border would lose that half.
void paintKeyboardFocusRing(QPainter &painter, const QPainterPath &outline)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(outline, focusRingPen());
    painter.restore();
}

void paintKeyboardFocusRing(QPainter &painter, const QRectF &bounds, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(focusRingPen());
    painter.setBrush(Qt::NoBrush);
    // Half the line in, so that the whole line lies inside the control.
    const qreal inset = focusRingWidth / 2;
    // The radius applies to the middle of the line, which makes the ring's outer edge rounder by
    // the inset of 1.
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

void KeyboardFocusRing::paint(QPainter &painter, const QPainterPath &outline) const
{
    if (m_shown)
        paintKeyboardFocusRing(painter, outline);
}

void KeyboardFocusRing::paint(QPainter &painter, const QRectF &bounds, qreal radius) const
{
    if (m_shown)
        paintKeyboardFocusRing(painter, bounds, radius);
}

namespace {

// The first control of `window`'s focus chain inside `area` (the whole window when it is the
// window) that takes Tab, is enabled and shows once `area` does.
QWidget *firstTabControlOf(QWidget &window, QWidget &area)
{
    for (QWidget *widget = window.nextInFocusChain(); widget != nullptr && widget != &window;
         widget = widget->nextInFocusChain()) {
        // The policy is compared with the whole TabFocus value because Qt's focus policies are
        // combinations of bits. isVisibleTo ignores whether the area itself is shown, and the
        // window check keeps out controls of another top-level window.
        if (widget->window() == &window && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && widget->isEnabled() && (&area == &window || area.isAncestorOf(widget))
            && widget->isVisibleTo(&area))
            return widget;
    }
    return nullptr;
}

} // namespace

QWidget *firstTabControl(QWidget &window)
{
    return firstTabControlOf(window, window);
}

QWidget *firstTabControlIn(QWidget &area)
{
    return firstTabControlOf(*area.window(), area);
}

// The order matters: hiding a part that holds the focus makes Qt pick the next holder itself, so
// the focus is moved while both parts are shown. Focus that lies outside the leaving part is left
// alone.
void swapShownPart(QWidget &arriving, QWidget &leaving)
{
    const QWidget *focus = leaving.window()->focusWidget();
    const bool focusLeaves = focus != nullptr && leaving.isVisible() && leaving.isAncestorOf(focus);
    arriving.setVisible(true);
    if (focusLeaves) {
        if (QWidget *next = firstTabControlIn(arriving))
            next->setFocus(Qt::OtherFocusReason);
    }
    leaving.setVisible(false);
}

// A focus widget already chosen for the window is kept.
void giveOpeningFocus(QWidget &window)
{
    if (window.focusWidget() != nullptr)
        return;
    if (QWidget *first = firstTabControl(window))
        first->setFocus(Qt::OtherFocusReason);
}

// Moves the Tab controls of `made` to just after the last other Tab control inside `parent`. With
// A and B in the parent, C elsewhere and X and Y in `made`, the chain A, B, C, X, Y becomes A, B,
// X, Y, C. Controls with a focus proxy are passed over, since the proxy takes the focus for them.
void placeTabOrderInParent(QWidget &parent, QWidget &made)
{
    QWidget &window = *parent.window();
    const auto takesTab = [&window](const QWidget *widget) {
        return widget->window() == &window && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && widget->focusProxy() == nullptr;
    };
    QWidget *anchor = nullptr;
    // Collected first and moved afterwards, because setTabOrder relinks the chain that the loop is
    // walking.
    QList<QWidget *> moved;
    for (QWidget *widget = window.nextInFocusChain(); widget != nullptr && widget != &window;
         widget = widget->nextInFocusChain()) {
        if (!takesTab(widget))
            continue;
        if (widget == &made || made.isAncestorOf(widget))
            moved.append(widget);
        else if (parent.isAncestorOf(widget))
            anchor = widget;
    }
    // One after another, so that each lands right after the one placed before it.
    for (QWidget *widget : std::as_const(moved)) {
        // When the parent has no other Tab control, the first one moved stays where it is and the
        // rest line up behind it.
        if (anchor != nullptr)
            QWidget::setTabOrder(anchor, widget);
        anchor = widget;
    }
}

// Unlike isVisibleTo, isVisible also requires the ancestors to be shown. A widget without an
// accessible name is refused even if it could take the focus.
bool canHoldFocus(const QWidget &widget)
{
    if (!widget.isVisible() || !widget.isEnabled())
        return false;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(&widget));
    return accessible != nullptr && !accessible->text(QAccessible::Name).isEmpty();
}

QWidget *focusHomeOf(QWidget &area)
{
    // The area's own choice comes first, but one that is hidden, disabled or unnamed at the moment
    // falls through to the chain search, which can end in null.
    if (const auto *home = dynamic_cast<const FocusHome *>(&area)) {
        if (QWidget *chosen = home->focusHome(); chosen != nullptr && canHoldFocus(*chosen))
            return chosen;
    }
    QWidget &window = *area.window();
    for (QWidget *widget = window.nextInFocusChain(); widget != nullptr && widget != &window;
         widget = widget->nextInFocusChain()) {
        if (widget->window() == &window && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && area.isAncestorOf(widget) && canHoldFocus(*widget))
            return widget;
    }
    return nullptr;
}
