#pragma once

#include <QRectF>

class QFocusEvent;
class QPainter;

// The ring a settings control shows while it holds the keyboard focus: only for keyboard
// users, so a click or the window's first focus shows none. The control feeds it its
// focus events and paints it last.
//
// Main thread only.
class SettingsFormFocusRing final
{
public:
    void focusIn(const QFocusEvent &event);
    void focusOut() { m_shown = false; }
    [[nodiscard]] bool isShown() const { return m_shown; }

    // A 2 pt ring in the half-transparent accent along the inside of `rect`.
    void paint(QPainter &painter, const QRectF &rect, qreal radius) const;

private:
    bool m_shown = false;
};
