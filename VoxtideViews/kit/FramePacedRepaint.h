#pragma once

#include "style/AnimationTicker.h"

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Puts a window's repaints for news (a caption that arrived, a row that grew) on the frame
// clock: the window's next repaint waits for the clock's next tick, where it joins the
// repaint of whatever animates on that tick, so messages that come between ticks add no
// repaint of their own. Nothing waits longer than one frame (the next motion tick while
// something moves, else the next frame tick), and the user's own input to the window lets
// what waits through at once. Every repaint of the window waits while one is held,
// explicit `repaint()` calls included; the area each repaints is Qt's, which keeps it right
// through scrolls. Main thread only; lives as long as its window.
class FramePacedRepaint final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FramePacedRepaint)

public:
    // The repaint that `widget`'s window makes next waits for the clock's next tick.
    static void holdUntilTick(QWidget &widget);
    // What waits is repainted now, in every window (for measuring a change to its pixels).
    static void releaseAll();
    // Whether a repaint of `widget`'s window waits for the clock.
    [[nodiscard]] static bool isHeld(const QWidget &widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FramePacedRepaint(QWidget &window);

    void hold();
    // `now`: repaints at once, else on the next turn of the event loop.
    void release(bool now);
    void watchInput();

    QWidget &m_window;
    QPointer<QWindow> m_watchedHandle;
    AnimationTicker::Subscription m_tick;
    QMetaObject::Connection m_motionTick;
    // A repaint came while held: it goes with the release.
    bool m_repaintWaits = false;
};
