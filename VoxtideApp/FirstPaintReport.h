#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

// The one watcher of a window's first paint. Once that paint has reached the screen it
// emits firstPaintOnScreen(), which the app's start opens the gate of its deferred work on
// (see AfterFirstPaint).
//
// Given the time the process entered its own code, it is also the part of the screen report
// that a bare Qt window shares with the app, so that a benchmark compares the two starts by
// one measure: "main <ns>" at once, and "first-paint <ns>" when the first paint has reached
// the screen, each one line on standard output, flushed at once. <ns> is the steady clock
// (CLOCK_MONOTONIC) in nanoseconds, the clock a parent process reads as it starts us.
// Without that time it writes nothing. Needs nothing but Qt Widgets. Main thread only.
class FirstPaintReport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirstPaintReport)

public:
    // With `mainTime`, writes "main <mainTime>" and later the first paint's line; without,
    // only tells.
    explicit FirstPaintReport(std::optional<qint64> mainTime, QObject *parent = nullptr);
    ~FirstPaintReport() override;

    [[nodiscard]] static qint64 now();
    // One line on standard output, flushed.
    static void write(const QString &line);

    // Watches `window` for its first paint (once; a later window is not watched).
    void watch(QWidget *window);
    [[nodiscard]] bool hasPaintedOnScreen() const { return m_onScreen; }

Q_SIGNALS:
    // The watched window's first paint is on screen; after the report's line, when it writes
    // one. Once.
    void firstPaintOnScreen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_writes = false;
    bool m_painted = false;
    bool m_onScreen = false;
};
