#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Whether a view that draws by itself (a pulsing dot, a spinner, a label that counts)
// should be running: while it wants to, is shown, and its window is on screen. A view
// keeps one and starts or stops its timer in `onRunningChanged`, so a hidden view or a
// covered window does no periodic work. Main thread only; lives as long as the view.
class OnScreenActivity final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnScreenActivity)

public:
    OnScreenActivity(QWidget &view, std::function<void(bool running)> onRunningChanged);

    void setWanted(bool wanted);
    [[nodiscard]] bool isRunning() const { return m_running; }
    // Re-reads the view's state; the view's own show, hide and environment changes
    // already call it.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_view;
    std::function<void(bool)> m_onRunningChanged;
    bool m_wanted = false;
    bool m_running = false;
};
