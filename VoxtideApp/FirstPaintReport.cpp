/*
 * Catches a window's first paint with an event filter, then waits one event loop turn before it
 * reports and signals. The filter removes itself at that paint, so later paints cost nothing here.
 */
#include "FirstPaintReport.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

FirstPaintReport::FirstPaintReport(std::optional<qint64> mainTime, QObject *parent)
    : QObject(parent)
    , m_writes(mainTime.has_value())
{
    if (mainTime)
        write(QStringLiteral("main %1").arg(*mainTime));
}

FirstPaintReport::~FirstPaintReport() = default;

qint64 FirstPaintReport::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FirstPaintReport::write(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Standard output into a pipe is normally buffered in blocks, so without the flush a reader
    // would get the line late.
    std::fflush(stdout);
}

void FirstPaintReport::watch(QWidget *window)
{
    // m_window clears itself if its window dies unpainted, and another can then be watched.
    if (m_window || m_painted || !window)
        return;
    m_window = window;
    window->installEventFilter(this);
}

bool FirstPaintReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        m_window->removeEventFilter(this);
        // The backing store is flushed to the window right after the paint, in the same
        // turn; the next turn sees the window painted on screen.
        QTimer::singleShot(0, this, [this] {
            if (m_writes)
                write(QStringLiteral("first-paint %1").arg(now()));
            // Set before the signal, so slots already find hasPaintedOnScreen() true.
            m_onScreen = true;
            Q_EMIT firstPaintOnScreen();
        });
    }
    return QObject::eventFilter(watched, event);
}
