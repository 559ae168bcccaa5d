#pragma once

#include <QList>
#include <QString>

#include <optional>

// A window on screen, as the window system lists it.
struct WindowInfo
{
    quint32 id = 0;
    QString title;
    std::optional<qint64> processID; // the process that says it owns the window

    friend bool operator==(const WindowInfo &, const WindowInfo &) = default;
};

// The displays and windows whose sound can be shared. Main thread only.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // Ids of the displays, in the window system's order; there is always at least one,
    // since the system's sound plays whether or not a screen is attached.
    [[nodiscard]] virtual QList<quint32> displays() = 0;
    // The windows on screen, in the window system's order.
    [[nodiscard]] virtual QList<WindowInfo> windows() = 0;
};
