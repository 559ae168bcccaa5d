#pragma once

class AppWindows;

// The floating captions command, written once for every surface that offers it (the main
// window's toolbar and menu, the tray, the global shortcut): opens the captions window, or
// closes it when it shows. A recording keeps running either way.
//
// Main thread only; the windows outlive it.
class CaptionsWindowRoute final
{
public:
    explicit CaptionsWindowRoute(AppWindows &windows);

    void toggle();

private:
    AppWindows &m_windows;
};
