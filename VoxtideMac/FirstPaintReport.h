#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The part of the screen report that a bare Qt window can share with the app, so that a
// benchmark compares the two starts by one measure: "main <ns>" when the process entered
// its own code, and "first-paint <ns>" once a window's first paint has reached the screen,
// each one line on standard output, flushed at once. <ns> is the steady clock
// (CLOCK_MONOTONIC) in nanoseconds, the clock a parent process reads as it starts us.
// Needs nothing but Qt Widgets. Main thread only.
class FirstPaintReport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirstPaintReport)

public:
    // Writes "main <mainTime>".
    explicit FirstPaintReport(qint64 mainTime, QObject *parent = nullptr);
    ~FirstPaintReport() override;

    [[nodiscard]] static qint64 now();
    // One line on standard output, flushed.
    static void write(const QString &line);

    // Reports the first paint of `window` (once; a later window is not watched).
    void watch(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_painted = false;
};
