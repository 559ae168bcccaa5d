#include "kit/SheetFocusReturn.h"

#include "kit/KeyboardFocus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

SheetFocusReturn::SheetFocusReturn(QWidget &sheet)
    : QObject(&sheet)
    , m_sheet(sheet)
{
    sheet.installEventFilter(this);
}

QWidget *SheetFocusReturn::host() const
{
    QWidget *parent = m_sheet.parentWidget();
    return parent != nullptr ? parent->window() : nullptr;
}

bool SheetFocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    // Only the sheet's own showing and hiding: not the window system's minimising of it.
    if (watched == &m_sheet && !event->spontaneous()) {
        if (event->type() == QEvent::Show) {
            if (QWidget *window = host())
                m_returnTo = window->focusWidget();
        } else if (event->type() == QEvent::Hide) {
            // Still the application's view of the keyboard before the sheet went: the window
            // system tells of the change later.
            const QWidget *active = QApplication::activeWindow();
            returnFocus(active == nullptr || active == &m_sheet);
        }
    }
    return QObject::eventFilter(watched, event);
}

void SheetFocusReturn::returnFocus(bool activate)
{
    QWidget *window = host();
    QPointer<QWidget> target = std::exchange(m_returnTo, nullptr);
    // A window that has gone from the screen (closing, quitting) takes nothing back.
    if (window == nullptr || !window->isVisible() || window->isMinimized())
        return;
    if (!target || target->window() != window || !target->isVisible() || !target->isEnabled())
        target = firstTabControl(*window);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    // A sheet withdrawn while the user works in another window leaves the keyboard there.
    if (activate)
        window->activateWindow();
}
