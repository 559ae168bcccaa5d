#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;
class ViewEnvironment;

// Watches whether the window that hosts a view can be seen at all, for views that animate
// or refresh by themselves. "Seen" is what the window system reports: the window is shown,
// not minimised, and exposed (X11 takes the exposure away from a window that other windows
// cover completely, or that sits on another desktop). Every change of the host window, of
// its state or of its exposure, and every move of the view into another window or out of
// its window, reports the state read at that moment; the report reaches `onChange` on a
// later turn of the event loop, and not at all once the reader is gone. Repeated reports
// of the same value are the receiver's to ignore.
//
// Only the host window counts: what happens to other windows never reaches `onChange`.
// Main thread only; a child of the view, so it goes with it.
class WindowOnScreenReader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowOnScreenReader)

public:
    WindowOnScreenReader(QWidget &view, std::function<void(bool onScreen)> onChange);
    ~WindowOnScreenReader() override;

    // Reads the host window's state now and delivers it later.
    void reportVisibility();

    // Whether the window that hosts `view` can be seen now.
    [[nodiscard]] static bool isHostWindowOnScreen(const QWidget &view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchHostWindow();

    QWidget &m_view;
    std::function<void(bool)> m_onChange;
    QPointer<QWidget> m_window;  // the view's top-level widget being watched
    QPointer<QWindow> m_handle;  // its native window, once it has one
};

// Keeps `environment`'s on-screen flag on the visibility of the window that hosts
// `content` (the main window's root, the floating captions' content): until the first
// report the flag stays as it is (on screen). Returns the reader, a child of `content`.
WindowOnScreenReader *tracksWindowOnScreen(QWidget &content, ViewEnvironment &environment);
