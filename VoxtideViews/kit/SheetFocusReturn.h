#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The keyboard across a sheet (a dialog over a window): when the sheet goes, its window is
// made active again and the control that had the focus as the sheet came up takes it back,
// or the window's first control when that one has gone or can no longer take it. The window
// system may hand the keyboard to no window at all when a dialog goes away, and a window
// with no control in focus leaves the next key without effect and a screen reader silent.
// A sheet that goes while another window has the keyboard (withdrawn by the model) only
// puts the focus back in its window, which stays where it is.
//
// Watches `sheet`, whose parent's window is the one it returns to, and is owned by it. A
// sheet without a parent is a window of its own and returns nothing. Main thread only.
class SheetFocusReturn final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetFocusReturn)

public:
    explicit SheetFocusReturn(QWidget &sheet);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QWidget *host() const;
    // Puts the focus back in the window, and makes the window active when `activate`.
    void returnFocus(bool activate);

    QWidget &m_sheet;
    QPointer<QWidget> m_returnTo;
};
