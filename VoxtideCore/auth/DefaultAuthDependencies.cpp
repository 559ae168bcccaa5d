/*
 * Wires the sign-in manager to its real services: the shared transport, the secret store and the
 * given browser. Saving and removing a session run as coroutines that log a failure rather than
 * report it, so callers cannot tell whether the store took the change. The configuration comes
 * from the process-wide addresses or, without them, the built-in ones.
 */
#include "auth/DefaultAuthDependencies.h"

#include "auth/AuthLog.h"
#include "auth/SignInAddresses.h"

namespace {

// Fire and forget: the store runs its operations in call order, so a save followed by a
// sign-out's removal can never end with the saved session still there.
QCoro::Task<void> saveInOrder(KeychainTokenStore store, StoredAuthSession session)
{
    if (!co_await store.save(std::move(session)))
        qCWarning(authLog) << "the session could not be saved to the secret store";
}

QCoro::Task<void> removeInOrder(KeychainTokenStore store)
{
    if (!co_await store.remove())
        qCWarning(authLog) << "the stored session could not be removed from the secret store";
}

} // namespace

SignInDependencies makeDefaultAuthDependencies(KeychainTokenStore store,
                                                        WebAuthenticationSessionFactory browser)
{
    SignInDependencies dependencies;
    dependencies.dataForRequest = defaultAuthTransport();
    dependencies.loadSession = [store] { return store.load(); };
    dependencies.canRememberSession = [store] { return store.isAvailable(); };
    // The task is dropped here, yet the coroutine runs on; it takes the store and the session by
    // value because they must outlive this call.
    dependencies.saveSession = [store](StoredAuthSession session) { saveInOrder(store, std::move(session)); };
    dependencies.deleteSession = [store] { removeInOrder(store); };
    // Returns the task, so that a caller can wait for the removal, unlike with deleteSession.
    dependencies.deleteSessionOffMain = [store]() { return removeInOrder(store); };
    dependencies.makeAuthorization = unavailableNativeAppleAuthorization();
    dependencies.makeWebAuthenticationSession = std::move(browser);
    return dependencies;
}

HostedAuthManager::Configuration defaultSignInConfiguration(const QUrl &apiBaseURL)
{
    using P = HostedAuthProvider;
    const SignInAddresses::Addresses addresses =
        SignInAddresses::processWide().addresses.value_or(SignInAddresses::builtIn());
    // The values are positional, so they must stay in the order of Configuration's members.
    return HostedAuthManager::Configuration{
        addresses.hostedDomain,
        addresses.clientID,
        QUrl(QStringLiteral("voxtide://oauth/callback")),
        QStringLiteral("voxtide"),
        addresses.nativeAuthBaseURL.value_or(apiBaseURL),
        {P::email, P::apple, P::microsoft, P::google},
    };
}
