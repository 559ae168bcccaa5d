#pragma once

#include "app/MainWindowRequest.h"
#include "model/SignInReason.h"

#include <functional>

class AppSession;

// The start command, written once for every surface that offers it (a main window, the
// floating captions, the tray and the global shortcut): a live session starts when one may;
// otherwise nothing starts and the user is asked to sign in first. A main window asks in
// itself; a surface outside the main windows brings one up and leaves the sign-in request
// for the window it names.
//
// A throw-away value made for each action. Main thread only; the session outlives it.
class StartRecordingRoute final
{
public:
    explicit StartRecordingRoute(AppSession &session);

    // From a main window: starts, or calls `presentSignIn` with the reason before returning.
    void request(const std::function<void(SignInReason)> &presentSignIn);

    // Brings up a main window (raising it, or opening a new one) and names it.
    using MainWindowShower = std::function<MainWindowRequest::Target()>;
    // From outside the main windows: starts, or brings up the main window through `show`
    // and leaves the sign-in request there. Without a way to show it, such a start does
    // nothing.
    void requestFromOutside(const MainWindowShower &show);

private:
    AppSession &m_session;
};
