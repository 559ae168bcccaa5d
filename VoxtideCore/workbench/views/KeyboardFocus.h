#pragma once

#include <QFocusEvent>

// Whether the focus came from the keyboard (Tab or Shift+Tab): only then does a control
// show its focus ring, as the desktop's own controls do, not after a click or when its
// window is activated.
[[nodiscard]] inline bool isKeyboardFocus(const QFocusEvent &event)
{
    return event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason;
}
