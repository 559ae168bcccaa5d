/*
 * Decides by the window's visibility at the moment of the call and keeps no state of its own.
 */
#include "shell/CaptionsWindowRoute.h"

#include "shell/AppWindows.h"

CaptionsWindowRoute::CaptionsWindowRoute(AppWindows &windows)
    : m_windows(windows)
{
}

void CaptionsWindowRoute::toggle()
{
    if (m_windows.isCaptionsWindowVisible())
        m_windows.closeCaptionsWindow();
    else
        m_windows.openCaptionsWindow();
}
