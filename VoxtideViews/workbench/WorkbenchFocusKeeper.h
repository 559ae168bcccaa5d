#pragma once

#include <QObject>
#include <QPointer>

#include "shell/WorkbenchShellFrame.h"

class QWidget;

// Where the keyboard of one main window rests as its detail column changes what it shows:
// another page, or the same page turning to another part (the live page's stage as a
// session starts or ends, its record button once signed in). Left to Qt, the focus of a
// control that goes away lands on the next one in the chain, on the page's container, or
// stays on the hidden control while the window is in the background; a screen reader then
// names nothing useful and the next key acts on nothing.
//
// After each change the focus goes to the page's focus home (focusHomeOf) when it was in the
// detail column, when it can no longer hold the focus (hidden, disabled, nameless, or none)
// or when the user moved to another route; a focus the user put on a control outside the
// detail column (the toolbar, the sidebar) stays there, and the sidebar keeps it even across
// a route change, so that its arrow keys go on moving through its rows; a focus that Qt
// passed on to the sidebar from a control of the page that went away does not count.
//
// Main thread only; owned by the window, which outlives the frame's pages.
class WorkbenchFocusKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchFocusKeeper)

public:
    WorkbenchFocusKeeper(QWidget &window, WorkbenchShellFrame &frame);
    ~WorkbenchFocusKeeper() override;

    // The window has refreshed: the focus settles on the next turn of the event loop, once
    // the pages have refreshed from the same change.
    void settleSoon();
    // The user asked for another route: the next settling brings the focus to its page.
    void followNextPage() { m_followPage = true; }

private:
    void settle();
    void focusChanged(QWidget *old, QWidget *now);
    [[nodiscard]] bool isInDetailColumn(const QWidget *widget) const;
    [[nodiscard]] bool isInSidebar(const QWidget *widget) const;

    QWidget &m_window;
    QPointer<WorkbenchShellFrame> m_frame;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_home;
    // Where the focus was last put by the user or the app, not by Qt passing it on from a
    // control that went away.
    bool m_lastPlacedInDetail = true;
    // The focus as the keeper last knew it.
    QPointer<QWidget> m_lastFocus;
    bool m_followPage = false;
    bool m_settleQueued = false;
};
