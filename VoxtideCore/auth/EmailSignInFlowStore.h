#pragma once

#include "auth/EmailSignInFlow.h"

#include <functional>
#include <map>
#include <memory>

class AuthClock;
class HostedAuthManager;

// The e-mail sign-in flows a main window shows, one per place that shows one, kept here
// so that a flow (its step, entries, pending sign-up and resend countdown) outlives the
// many rebuilds of the screens that draw it. A surface's flow is made on first use and
// dropped when the surface closes, so that the next opening starts afresh. Storing or
// dropping a flow redraws nothing: the screens watch the flows. Main thread only.
class EmailSignInFlowStore final
{
public:
    // Where a flow is shown.
    enum class Surface {
        sheet, // the main window's sign-in sheet
    };

    using Factory = std::function<std::unique_ptr<EmailSignInFlow>(Surface)>;

    EmailSignInFlowStore() = default;
    EmailSignInFlowStore(const EmailSignInFlowStore &) = delete;
    EmailSignInFlowStore &operator=(const EmailSignInFlowStore &) = delete;

    // The surface's flow; made with `make` and kept when there is none yet.
    [[nodiscard]] EmailSignInFlow &flow(Surface surface, const Factory &make);
    // The surface's flow, or null.
    [[nodiscard]] EmailSignInFlow *existingFlow(Surface surface) const;
    // Whether the surface's flow waits for the new account's name.
    [[nodiscard]] bool isNaming(Surface surface) const;
    // Drops the surface's flow, also from inside one of its own calls (its hand-over after
    // a sign-in usually closes the surface): a step under way then ends without it.
    void remove(Surface surface);

private:
    std::map<Surface, std::unique_ptr<EmailSignInFlow>> m_flows;
};

// A new flow for `surface` over the auth manager's e-mail sign-in endpoints and request
// loader, handing its session answers to the manager. `closeSurface` becomes the flow's
// hand-over after a completed sign-in when the surface is the sign-in sheet (it closes the
// sheet). `clock` runs the resend countdown and must outlive the flow.
[[nodiscard]] std::unique_ptr<EmailSignInFlow> makeEmailSignInFlow(HostedAuthManager &manager, AuthClock &clock,
                                                                   EmailSignInFlowStore::Surface surface,
                                                                   std::function<void()> closeSurface);
