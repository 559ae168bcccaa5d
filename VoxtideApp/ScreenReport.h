#pragma once

#include "FirstPaintReport.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class AppSession;
class QPoint;
class QTimer;
class QWidget;

// A test hook, on only when VOXTIDE_TEST_SCREEN_REPORT is set: it tells an end-to-end
// test or a benchmark driving the real binary what a person would see, one line on
// standard output per event, each flushed at once:
//   "main <ns>": when the process entered its own code, after the dynamic loader; <ns> is
//     the monotonic clock (CLOCK_MONOTONIC, the steady clock) in nanoseconds;
//   "first-paint <ns>": the main window's first paint has reached the screen;
//   "bootstrapped": the start-up work of the session (the stored sign-in restored, the
//     workspace loaded, the first note sync) has ended;
//   "banner: <message>": an error banner is on screen (its accessible label, less the
//     "Error: " the banner reads with);
//   "sheet: <text> | <text> ...": a sheet or card is up, with the texts it shows in order.
//   "control: <id> <enabled|disabled> <x>,<y> <width>x<height> <name>": a control of a
//     window or a sheet with an accessibility identifier (lower-case words joined by '-',
//     the widget's object name) is on screen, at that place of the screen, with that
//     accessible name;
//   "row: <list id> <n> <x>,<y> <width>x<height> <text>": row <n> of an identified list is
//     in view at that place, showing that text;
//   "menu: <id> <enabled|disabled> <title>": an item of a window's menu bar, named by its
//     id (lower-case words joined by '-'), with the title it shows now;
//   "captions: <n> rows, <following|not following>, <t> translated": the caption stage is
//     on screen, <t> of its rows with a translation;
//   "playback: <recording id> <playing|paused> at <s> s, <rate>x": the player holds a
//     recording, at that whole second of it, at that speed;
//   "none": no banner and no sheet is on screen (heads a report that has neither).
// Everything above is reported again, all of it, whenever what is on screen changes. The
// first two lines come from the app's FirstPaintReport, the watcher that also lets the
// work after the first paint run, which writes them while this report is requested.
// Three more lines are written as things happen, the last two with the clock of "main":
//   "first-frame <light|dark>": the appearance the main window's first paint draws in,
//     written as it paints (before "first-paint");
//   "pressed <id> <ns>": a mouse button was released over the control <id> (or over a part
//     of it), before the control acts on it;
//   "first-caption <ns>": the caption stage has painted a row for the first time, once
//     per run.
// Line breaks inside a text are written as "\n". Nothing here changes what the app does.
// Main thread only.
class ScreenReport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenReport)

public:
    [[nodiscard]] static bool isRequested();

    // The steady clock's reading as the process entered its own code, in nanoseconds.
    [[nodiscard]] static qint64 now();

    explicit ScreenReport(QObject *parent = nullptr);
    ~ScreenReport() override;

    // From now on, reports presses and the first caption; `window`'s own paints are not a
    // caption's.
    void watchMainWindow(QWidget *window);
    // Reports the end of the session's bootstrap.
    void watchSession(AppSession &session);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    [[nodiscard]] QStringList screenLines() const;
    static void write(const QString &line);

    void notePress(QWidget *target, const QPoint &globalPosition);
    void noteStagePaint(QWidget *viewport);

    QPointer<QWidget> m_window;
    QPointer<AppSession> m_session;
    bool m_captionPainted = false;
    bool m_firstFrameWritten = false;
    // A release an ignoring child hands on to its parent is the same press.
    quint64 m_lastReleaseTimestamp = 0;
    QTimer *m_poll = nullptr;
    QStringList m_lastLines;
};
