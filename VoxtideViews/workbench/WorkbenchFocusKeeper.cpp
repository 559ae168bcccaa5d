#include "workbench/WorkbenchFocusKeeper.h"

#include "kit/KeyboardFocus.h"

#include <QApplication>
#include <QWidget>

#include <utility>

WorkbenchFocusKeeper::WorkbenchFocusKeeper(QWidget &window, WorkbenchShellFrame &frame)
    : QObject(&window)
    , m_window(window)
    , m_frame(&frame)
{
    connect(qApp, &QApplication::focusChanged, this, &WorkbenchFocusKeeper::focusChanged);
}

WorkbenchFocusKeeper::~WorkbenchFocusKeeper() = default;

void WorkbenchFocusKeeper::settleSoon()
{
    if (std::exchange(m_settleQueued, true))
        return;
    QMetaObject::invokeMethod(this, &WorkbenchFocusKeeper::settle, Qt::QueuedConnection);
}

bool WorkbenchFocusKeeper::isInDetailColumn(const QWidget *widget) const
{
    return widget != nullptr && m_frame && m_frame->detailColumn()->isAncestorOf(widget);
}

bool WorkbenchFocusKeeper::isInSidebar(const QWidget *widget) const
{
    return widget != nullptr && m_frame && m_frame->sidebar() != nullptr && m_frame->sidebar()->isAncestorOf(widget);
}

void WorkbenchFocusKeeper::focusChanged(QWidget *old, QWidget *now)
{
    if (now == nullptr || now->window() != &m_window)
        return;
    // Qt passing the focus on from a control that has just been hidden or disabled is not a
    // choice of where to be: the place before it still tells where the user was.
    const bool passedOn = old != nullptr && old->window() == &m_window && (!old->isVisible() || !old->isEnabled());
    m_lastFocus = now;
    if (!passedOn)
        m_lastPlacedInDetail = isInDetailColumn(now);
}

void WorkbenchFocusKeeper::settle()
{
    m_settleQueued = false;
    const bool followPage = std::exchange(m_followPage, false);
    if (!m_frame || !m_window.isVisible())
        return;
    QWidget *page = m_frame->currentPage();
    QWidget *home = page != nullptr ? focusHomeOf(*page) : nullptr;
    const bool moved = page != m_page || home != m_home;
    m_page = page;
    m_home = home;
    QWidget *focus = m_window.focusWidget();
    // Qt tells of no focus change in a window that is not active (the window as it opens, or
    // behind the browser): a focus that moved unheard counts as placed where it is, unless
    // the control it left went away.
    if (focus != m_lastFocus) {
        if (m_lastFocus == nullptr || (m_lastFocus->isVisible() && m_lastFocus->isEnabled()))
            m_lastPlacedInDetail = isInDetailColumn(focus);
        m_lastFocus = focus;
    }
    if (home == nullptr || focus == home)
        return;

    bool stays = false;
    if (focus != nullptr && canHoldFocus(*focus)) {
        if (isInSidebar(focus))
            stays = !m_lastPlacedInDetail;
        else if (moved)
            stays = !followPage && !m_lastPlacedInDetail && !isInDetailColumn(focus);
        else
            stays = true;
    }
    if (!stays) {
        home->setFocus(Qt::OtherFocusReason);
        m_lastFocus = home;
        m_lastPlacedInDetail = true;
    }
}
