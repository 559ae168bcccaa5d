#include "kit/WindowOnScreenReader.h"

#include "kit/ViewEnvironment.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

WindowOnScreenReader::WindowOnScreenReader(QWidget &view, std::function<void(bool)> onChange)
    : QObject(&view)
    , m_view(view)
    , m_onChange(std::move(onChange))
{
    m_view.installEventFilter(this);
    watchHostWindow();
}

WindowOnScreenReader::~WindowOnScreenReader()
{
    // The view removes its own filter as it goes; a window the view has left may stay.
    if (m_window && m_window != &m_view)
        m_window->removeEventFilter(this);
    if (m_handle)
        m_handle->removeEventFilter(this);
}

bool WindowOnScreenReader::isHostWindowOnScreen(const QWidget &view)
{
    const QWidget *window = view.window();
    if (!window->isVisible() || window->isMinimized())
        return false;
    const QWindow *handle = window->windowHandle();
    return handle != nullptr && handle->isExposed();
}

void WindowOnScreenReader::reportVisibility()
{
    // Read now, delivered later: the receiver sees the state of the moment of the change.
    const bool visible = isHostWindowOnScreen(m_view);
    QMetaObject::invokeMethod(
        this,
        [this, visible] {
            if (m_onChange)
                m_onChange(visible);
        },
        Qt::QueuedConnection);
}

void WindowOnScreenReader::watchHostWindow()
{
    QWidget *window = m_view.window();
    if (window != m_window) {
        if (m_window && m_window != &m_view)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window != &m_view)
            window->installEventFilter(this);
    }
    QWindow *handle = window->windowHandle();
    if (handle != m_handle) {
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
    reportVisibility();
}

bool WindowOnScreenReader::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Into another window, or out of its window (then the view is a hidden window of
        // its own, and reads as not on screen).
        if (watched == &m_view || watched == m_window)
            watchHostWindow();
        break;
    case QEvent::WinIdChange:
        // The native window is made when the window is first shown, and again when the
        // widget is made a window anew.
        if (watched == m_window)
            watchHostWindow();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        if (watched == m_window)
            reportVisibility();
        break;
    case QEvent::Expose:
        if (watched == m_handle)
            reportVisibility();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

WindowOnScreenReader *tracksWindowOnScreen(QWidget &content, ViewEnvironment &environment)
{
    const QPointer<ViewEnvironment> target(&environment);
    return new WindowOnScreenReader(content, [target](bool onScreen) {
        if (target)
            target->setWindowOnScreen(onScreen);
    });
}
