#pragma once

#include <QAbstractButton>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

// Return and the keypad's Enter press a focused painted button as Space does, as desktop
// users of the keyboard expect. A container whose default action answers Return wherever
// the focus is inside it (a card with its "OK") marks itself, and the buttons inside it leave
// Return to it. Main thread only.
namespace ReturnKeyClick {

inline constexpr char answersReturnProperty[] = "voxtideAnswersReturn";

// Marks `container` as answering Return itself, from whichever of its controls has the focus.
inline void setAnsweredByContainer(QWidget &container)
{
    container.setProperty(answersReturnProperty, true);
}

// Whether a container around `widget`, within its window, answers Return itself.
[[nodiscard]] inline bool isAnsweredAbove(const QWidget &widget)
{
    for (const QWidget *above = widget.parentWidget(); above; above = above->parentWidget()) {
        if (above->property(answersReturnProperty).toBool())
            return true;
        if (above->isWindow())
            break;
    }
    return false;
}

// Return or Enter alone; Enter carries the keypad's modifier.
[[nodiscard]] inline bool isPlainReturn(const QKeyEvent &event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// For a button's keyPressEvent: clicks `button` once for a plain Return or Enter, unless a
// container answers Return, and says whether it took the event. A held key clicks once: its
// repeats are taken and do nothing, so that they reach no default action either. Anything
// else goes on to QAbstractButton, which keeps Space.
[[nodiscard]] inline bool clickOnPress(QAbstractButton &button, QKeyEvent &event)
{
    if (!isPlainReturn(event) || isAnsweredAbove(button))
        return false;
    event.accept();
    if (!event.isAutoRepeat() && button.isEnabled())
        button.click();
    return true;
}

} // namespace ReturnKeyClick
