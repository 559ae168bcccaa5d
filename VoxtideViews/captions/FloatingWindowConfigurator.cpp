/*
 * Builds the captions window's flags, applies the settings to it, and answers questions about a
 * list of windows by testing each in turn. configure() takes its flags from windowFlags() and sets
 * the object name that captionsWindowIsVisible() looks for, while main windows are recognised by
 * their class. Nothing is kept between calls.
 */
#include "captions/FloatingWindowConfigurator.h"

#include "captions/AllDesktopsHint.h"
#include "kit/WindowOnScreenReader.h"
#include "shell/WorkbenchToolbar.h"
#include "shell/WorkbenchWindow.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace FloatingWindowConfigurator {

Qt::WindowFlags windowFlags(bool isPinned)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (isPinned)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

void configure(QWidget &window, const Settings &settings)
{
    const Qt::WindowFlags flags = windowFlags(settings.isPinned);
    if (window.windowFlags() != flags) {
        // QWidget::setWindowFlags() would hide a shown window and make a new native one; the
        // native window takes the new level in place (a shown one asks the window manager).
        if (QWindow *handle = window.windowHandle()) {
            // Updates only the widget's own record of its flags; the native window gets them from
            // the next call. Without this, windowFlags() would keep the old value and the
            // comparison above would find a difference again.
            window.overrideWindowFlags(flags);
            handle->setFlags(flags);
        } else {
            window.setWindowFlags(flags);
        }
    }
    setOnAllDesktops(window, settings.onAllSpaces);
    window.setWindowOpacity(settings.opacity);
    window.setObjectName(QString::fromLatin1(captionsWindowName));

    QScreen *screen = window.screen();
    if (!screen)
        return;
    // 1920 × 1055 available gives a maximum of 1920 × 527, since 527.5 is rounded down. Without a
    // screen the window keeps the maximum it had.
    const QRect available = screen->availableGeometry();
    window.setMaximumSize(available.width(), int(std::floor(available.height() * 0.5)));
}

} // namespace FloatingWindowConfigurator

bool captionsWindowIsVisible(const QList<QWidget *> &windows)
{
    for (const QWidget *window : windows) {
        if (window && window->objectName() == QLatin1String(captionsWindowName) && window->isVisible())
            return true;
    }
    return false;
}

bool isMainWindowOnScreen(const QList<QWidget *> &windows)
{
    for (const QWidget *window : windows) {
        // Qt counts a minimised window as visible, hence the separate test. A null entry fails the
        // cast and is passed over.
        if (qobject_cast<const WorkbenchWindow *>(window) && window->isVisible() && !window->isMinimized()
            && WindowOnScreenReader::isHostWindowOnScreen(*window))
            return true;
    }
    return false;
}

QList<QRectF> mainWindowToolbars(const QList<QWidget *> &windows)
{
    QList<QRectF> tops;
    for (const QWidget *window : windows) {
        if (!qobject_cast<const WorkbenchWindow *>(window) || !window->isVisible() || window->isMinimized())
            continue;
        const auto *toolbar = window->findChild<const WorkbenchToolbar *>();
        if (!toolbar || !toolbar->isVisible())
            continue;
        const QRect frame = window->frameGeometry();
        // The first row below the toolbar. With the frame's top at 100 and a toolbar 40 high
        // starting at 138, this is 178 and the strip is 78 high.
        const int bottom = toolbar->mapToGlobal(QPoint(0, toolbar->height())).y();
        if (bottom > frame.top())
            tops.append(QRectF(frame.left(), frame.top(), frame.width(), bottom - frame.top()));
    }
    return tops;
}
