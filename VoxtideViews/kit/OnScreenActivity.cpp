/*
 * Reduces three conditions to one running flag and reports only its changes. The flag starts
 * false, so wanting to run while hidden reports nothing until an event of the view makes all three
 * true.
 */
#include "kit/OnScreenActivity.h"

#include "kit/ViewEnvironment.h"

#include <QEvent>
#include <QWidget>

OnScreenActivity::OnScreenActivity(QWidget &view, std::function<void(bool)> onRunningChanged)
    : QObject(&view)
    , m_view(view)
    , m_onRunningChanged(std::move(onRunningChanged))
{
    m_view.installEventFilter(this);
}

void OnScreenActivity::setWanted(bool wanted)
{
    m_wanted = wanted;
    refresh();
}

void OnScreenActivity::refresh()
{
    const bool running = m_wanted && m_view.isVisible() && ViewEnvironment::of(&m_view).isWindowOnScreen();
    if (running == m_running)
        return;
    // Stored before the callback, so a refresh made from inside it compares with the new state.
    m_running = running;
    m_onRunningChanged(running);
}

bool OnScreenActivity::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::ParentChange
            || event->type() == ViewEnvironment::changeEventType()))
        refresh();
    // The event is only observed here and still goes on to the view.
    return QObject::eventFilter(watched, event);
}
