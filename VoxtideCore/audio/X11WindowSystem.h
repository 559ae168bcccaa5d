#pragma once

#include "audio/WindowSystem.h"

#include <QByteArray>

// Displays and windows of an X11 server: each screen is a display (numbered from 1), and
// the windows are the window manager's client list (or, without one, the root's mapped
// children) with their titles and the process id they announce in _NET_WM_PID.
// Without an X server there is one display and no window.
class X11WindowSystem final : public WindowSystem
{
public:
    // An empty name means $DISPLAY.
    explicit X11WindowSystem(QByteArray displayName = {})
        : m_displayName(std::move(displayName))
    {
    }

    [[nodiscard]] QList<quint32> displays() override;
    [[nodiscard]] QList<WindowInfo> windows() override;

private:
    QByteArray m_displayName;
};
