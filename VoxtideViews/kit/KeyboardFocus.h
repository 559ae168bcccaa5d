#pragma once

#include <QFocusEvent>
#include <QWidget>

class QPainter;
class QPainterPath;
class QRectF;

// Whether the focus came from the keyboard (Tab or Shift+Tab): only then does a control
// show its focus ring, as the desktop's own controls do, not after a click or when its
// window is activated.
[[nodiscard]] inline bool isKeyboardFocus(const QFocusEvent &event)
{
    return event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason;
}

// The one focus ring of every control that paints itself: a 2 px line in the accent at half
// strength, drawn over everything else the control paints, at the painter's opacity (a
// control that dims its body resets the opacity first if the ring must not dim with it).
//
// Along `outline`, the line's centre on the path: for a control whose shape is not a
// rectangle (a capsule, a circle), with the outline the control fills.
void paintKeyboardFocusRing(QPainter &painter, const QPainterPath &outline);
// Just inside `bounds`, its corners of `radius` (the radius of the line's centre).
void paintKeyboardFocusRing(QPainter &painter, const QRectF &bounds, qreal radius);

// The keyboard-focus rule of a painted control: the ring shows from a focus the keyboard
// brought until the focus leaves. The control feeds it its focus events and paints it last.
//
// Main thread only.
class KeyboardFocusRing final
{
public:
    void focusIn(const QFocusEvent &event) { m_shown = isKeyboardFocus(event); }
    void focusOut() { m_shown = false; }
    [[nodiscard]] bool isShown() const { return m_shown; }

    // The ring, when it shows.
    void paint(QPainter &painter, const QPainterPath &outline) const;
    void paint(QPainter &painter, const QRectF &bounds, qreal radius) const;

private:
    bool m_shown = false;
};

// The control a Tab would reach first in `window`: the first in its focus chain that takes
// the focus by Tab, is enabled and shows with the window. Null when it has none.
[[nodiscard]] QWidget *firstTabControl(QWidget &window);
// The same among the controls inside `area`, a part of a window, whether it shows yet or not.
[[nodiscard]] QWidget *firstTabControlIn(QWidget &area);

// Puts the controls of `made`, a part made after its window, where Tab reaches them had it
// been made with its parent: right after the last control of `parent` (which must hold
// `made`), rather than at the end of the window where a new widget goes. Nothing happens
// when `parent` has no control before `made`'s.
void placeTabOrderInParent(QWidget &parent, QWidget &made);

// Shows `arriving` and hides `leaving`, two parts of one window that take turns. A focus
// inside `leaving` goes to the first control of `arriving` as the window's own move: left
// to Qt, it would go to whatever follows in the chain as if the user had tabbed there, ring
// and all.
void swapShownPart(QWidget &arriving, QWidget &leaving);

// A window that opens with no control in focus: its first control (`firstTabControl`) takes
// the focus, so that a screen reader names a control as the window comes up and the next
// key acts on it. It takes it as the window's own choice, not as if the user had tabbed
// there: the ring shows only once the keyboard moves the focus. Does nothing when a control
// of the window already has the focus.
void giveOpeningFocus(QWidget &window);

// A part of a window (a page) that names the control the keyboard starts on when the part
// comes up or changes what it shows: the thing to do next there. Null while it offers none
// (then the part's first control serves).
class FocusHome
{
public:
    virtual ~FocusHome() = default;
    [[nodiscard]] virtual QWidget *focusHome() const = 0;
};

// Whether the focus may rest on `widget`: it shows, takes input and has a name a screen
// reader says.
[[nodiscard]] bool canHoldFocus(const QWidget &widget);
// Where the keyboard starts in `area`: its own choice when it is a FocusHome whose choice can
// hold the focus, else its first control (firstTabControlIn) that can. Null when it has none.
[[nodiscard]] QWidget *focusHomeOf(QWidget &area);
