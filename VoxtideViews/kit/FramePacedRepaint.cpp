#include "kit/FramePacedRepaint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

FramePacedRepaint::FramePacedRepaint(QWidget &window)
    : QObject(&window)
    , m_window(window)
{
    window.installEventFilter(this);
}

void FramePacedRepaint::holdUntilTick(QWidget &widget)
{
    QWidget *window = widget.window();
    // A window not on screen has nothing to flush, and nothing would wake it.
    if (window == nullptr || !window->isVisible())
        return;
    auto *pacer = window->findChild<FramePacedRepaint *>(QString(), Qt::FindDirectChildrenOnly);
    if (pacer == nullptr)
        pacer = new FramePacedRepaint(*window);
    pacer->hold();
}

void FramePacedRepaint::releaseAll()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *pacer = window->findChild<FramePacedRepaint *>(QString(), Qt::FindDirectChildrenOnly))
            pacer->release(true);
    }
}

bool FramePacedRepaint::isHeld(const QWidget &widget)
{
    const QWidget *window = widget.window();
    const auto *pacer = window ? window->findChild<FramePacedRepaint *>(QString(), Qt::FindDirectChildrenOnly)
                               : nullptr;
    return pacer != nullptr && pacer->m_tick.isActive();
}

void FramePacedRepaint::hold()
{
    if (m_tick.isActive())
        return;
    // The frame tick asks nothing more of the clock than the indicators already do. Motion
    // ticks fall on every frame tick and between them: while something moves (now, or from
    // the change that asked for this), the next one comes sooner and is drawn anyway, so it
    // lets the repaint go as well, without keeping the motion schedule running itself.
    m_tick = AnimationTicker::frames().subscribe(this, [this](const QDateTime &) { release(false); });
    m_motionTick = connect(&AnimationTicker::motion(), &AnimationTicker::ticked, this, [this] { release(false); });
    watchInput();
}

void FramePacedRepaint::release(bool now)
{
    if (!m_tick.isActive())
        return;
    m_tick.reset();
    disconnect(std::exchange(m_motionTick, {}));
    if (!std::exchange(m_repaintWaits, false))
        return;
    // Qt posts no request of its own while the one held is outstanding. On a tick it is
    // posted, not sent, so that whatever else changes on the tick is marked before it runs.
    if (now) {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&m_window, &request);
    } else {
        QCoreApplication::postEvent(&m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
}

void FramePacedRepaint::watchInput()
{
    QWindow *handle = m_window.windowHandle();
    if (handle == m_watchedHandle)
        return;
    if (m_watchedHandle)
        m_watchedHandle->removeEventFilter(this);
    m_watchedHandle = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool FramePacedRepaint::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_tick.isActive())
        return false;
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::UpdateRequest:
            m_repaintWaits = true;
            return true;
        case QEvent::Hide:
            release(false);
            break;
        default:
            break;
        }
        return false;
    }
    // The user sees the answer to a key or a click at once, and what waited with it.
    if (event->isInputEvent() && event->type() != QEvent::MouseMove && event->type() != QEvent::HoverMove)
        release(false);
    return false;
}
