#include "app/SupportChatFlow.h"

#include "app/AppSession.h"
#include "app/SupportChatNavigation.h"
#include "auth/HostedAuthManager.h"
#include "workbench/WorkbenchModel.h"

#include <QPointer>

#include <utility>

namespace {

QCoro::Task<std::optional<SupportChatIdentity>> noIdentity()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<SupportChatIdentity>> fetchIdentity(SessionAPIClient client)
{
    co_return co_await client.fetchSupportChatIdentity();
}

} // namespace

SupportChatFlow::SupportChatFlow(QUrl baseURL, IdentityLoader loadIdentity, QObject *parent)
    : QObject(parent)
    , m_pageURL(supportChatPageURL(baseURL))
    , m_webOrigin(std::move(baseURL))
    , m_loadIdentity(std::move(loadIdentity))
{
}

SupportChatFlow::~SupportChatFlow() = default;

SupportChatFlow::IdentityLoader SupportChatFlow::identityLoaderFor(AppSession &session)
{
    return [&session]() -> QCoro::Task<std::optional<SupportChatIdentity>> {
        if (!session.auth().state().is(HostedAuthManager::State::Case::signedIn))
            return noIdentity();
        // The client as it is now: a sign-out meanwhile does not change whom it asks for.
        return fetchIdentity(session.model().account().apiClient());
    };
}

void SupportChatFlow::beginAttempt()
{
    if (std::exchange(m_begun, true))
        return;
    (void)loadIdentity(m_attempt);
}

void SupportChatFlow::reportFailure()
{
    if (m_failed)
        return;
    m_failed = true;
    Q_EMIT changed();
}

void SupportChatFlow::retry()
{
    m_failed = false;
    ++m_attempt;
    m_begun = false;
    m_identity.reset();
    Q_EMIT changed();
}

QCoro::Task<void> SupportChatFlow::loadIdentity(int attempt)
{
    const QPointer<SupportChatFlow> self(this);
    std::optional<SupportChatIdentity> identity;
    try {
        identity = co_await m_loadIdentity();
    } catch (...) {
        // The loader never throws; should one, the page still opens, without an identity.
    }
    // A window closed or an attempt given up meanwhile takes nothing.
    if (!self || m_attempt != attempt || m_failed)
        co_return;
    m_identity = std::move(identity);
    Q_EMIT identityArrived();
}
