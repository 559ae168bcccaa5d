#pragma once

#include <QFocusEvent>
#include <QWidget>

// Whether the focus came from the keyboard (Tab or Shift+Tab): only then does a control
// show its focus ring, as the desktop's own controls do, not after a click or when its
// window is activated.
[[nodiscard]] inline bool isKeyboardFocus(const QFocusEvent &event)
{
    return event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason;
}

// A window that opens with no control in focus hands its first control the focus as if
// the user had tabbed there, ring and all. Called as the window shows, this gives the focus
// to `holder` (a quiet container of the window) instead, until the user clicks or tabs to a
// control. Does nothing when a control of the window already has the focus.
inline void holdOpeningFocus(QWidget &window, QWidget &holder)
{
    if (window.focusWidget() != nullptr)
        return;
    holder.setFocusPolicy(Qt::ClickFocus);
    holder.setFocus(Qt::OtherFocusReason);
}
