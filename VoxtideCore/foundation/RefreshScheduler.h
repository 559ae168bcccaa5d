#pragma once

#include <QObject>

#include <functional>

// Coalesces the change signals a view or an observer follows into one refresh per turn of
// the event loop: schedule() queues one call of the refresh, and further calls before it
// has run join that one. Several areas that change in one turn (a stop writes the live
// session, the clock and the captions) so cost one refresh, which reads them all.
//
// Owned by the object it refreshes, as a child: a refresh still queued when the owner
// goes is dropped with it. The count of runs lets a test see which views a change
// reached, without a hook in each view.
//
// Main thread only.
class RefreshScheduler final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RefreshScheduler)

public:
    // `refresh` must be safe to run whenever the owner is alive; it runs only from the
    // event loop, never inside schedule().
    RefreshScheduler(QObject *owner, std::function<void()> refresh);
    ~RefreshScheduler() override;

    // Queues one run of the refresh on the next turn of the event loop, unless one is
    // queued already.
    void schedule();
    // Runs the queued refresh now, if one is queued; the queue then does not run it again.
    void flush();
    [[nodiscard]] bool isScheduled() const { return m_isScheduled; }
    // How many queued refreshes have run so far, flushed ones included.
    [[nodiscard]] qint64 runCount() const { return m_runCount; }

private:
    void runQueued();

    std::function<void()> m_refresh;
    bool m_isScheduled = false;
    qint64 m_runCount = 0;
};
