#pragma once

#include "kit/KeyboardFocus.h"

#include <QAbstractButton>

// A button that paints itself and answers the keyboard as the desktop's own buttons do: its
// focus ring shows from a focus the keyboard brought until the focus leaves (the button paints
// `focusRing()` last), and Return and Enter click it as Space does (kit/ReturnKeyClick.h).
//
// Main thread only.
class PaintedButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaintedButton)

public:
    explicit PaintedButton(QWidget *parent = nullptr);
    ~PaintedButton() override;

protected:
    [[nodiscard]] const KeyboardFocusRing &focusRing() const { return m_focusRing; }

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    KeyboardFocusRing m_focusRing;
};
