/*
 * Keeps at most one sign-in flow per surface in a map that owns it, and builds new flows wired to
 * the auth manager. A flow is made on first request and lives until its surface is removed. Its
 * session answer travels through adoptSession to the manager, which is held only weakly, so a flow
 * that outlives the manager gets a failure instead. On the sheet, the flow also carries a notice
 * that follows whether the manager remembers sign-ins.
 */
#include "auth/EmailSignInFlowStore.h"

#include "auth/HostedAuthManager.h"
#include "auth/EmailAuthClient.h"

#include <QPointer>

EmailSignInFlow &EmailSignInFlowStore::flow(Surface surface, const Factory &make)
{
    auto &slot = m_flows[surface];
    // Null for a surface just inserted by operator[], or when an earlier make threw, so the next
    // call tries again. The factory must return a flow, since the slot is dereferenced next.
    if (!slot)
        slot = make(surface);
    return *slot;
}

EmailSignInFlow *EmailSignInFlowStore::existingFlow(Surface surface) const
{
    const auto found = m_flows.find(surface);
    return found == m_flows.end() ? nullptr : found->second.get();
}

bool EmailSignInFlowStore::isNaming(Surface surface) const
{
    const EmailSignInFlow *flow = existingFlow(surface);
    return flow && flow->step().kind == EmailSignInFlow::Step::Kind::name;
}

void EmailSignInFlowStore::remove(Surface surface)
{
    const auto found = m_flows.find(surface);
    if (found == m_flows.end())
        return;
    // Taken out of the table before it goes, so that anything its destruction sets off
    // finds the surface empty.
    std::unique_ptr<EmailSignInFlow> flow = std::move(found->second);
    m_flows.erase(found);
}

namespace {

QCoro::Task<void> adoptSession(QPointer<HostedAuthManager> manager, QByteArray answer)
{
    if (!manager)
        throw EmailAuthFailure::unknown();
    manager->adoptEmailSession(answer);
    co_return;
}

} // namespace

std::unique_ptr<EmailSignInFlow> makeEmailSignInFlow(HostedAuthManager &manager, AuthClock &clock,
                                                     EmailSignInFlowStore::Surface surface,
                                                     std::function<void()> closeSurface)
{
    EmailAuthClient client(manager.configuration().nativeAuthBaseURL, manager.dependencies().dataForRequest);
    const QPointer<HostedAuthManager> guardedManager(&manager);
    auto flow = std::make_unique<EmailSignInFlow>(
        std::move(client),
        [guardedManager](QByteArray answer) { return adoptSession(guardedManager, std::move(answer)); }, clock);
    if (surface == EmailSignInFlowStore::Surface::sheet) {
        flow->setOnSignedIn(std::move(closeSurface));
        // The sheet is where a sign-in starts, so it is where the user learns that it
        // will not be kept.
        EmailSignInFlow *shown = flow.get();
        // The flow is the connection's context, so the raw pointer is not used once the flow is
        // gone.
        const auto showMemory = [guardedManager, shown] {
            if (guardedManager)
                shown->setNotice(guardedManager->remembersSignIn()
                                     ? std::nullopt
                                     : std::optional(HostedAuthManager::unrememberedSignInNotice));
        };
        // Run once now, because the signal reports only later changes.
        showMemory();
        QObject::connect(&manager, &HostedAuthManager::remembersSignInChanged, shown, showMemory);
    }
    return flow;
}
