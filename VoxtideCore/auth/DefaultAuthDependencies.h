#pragma once

#include "auth/HostedAuthManager.h"
#include "auth/KeychainTokenStore.h"

#include <QUrl>

// The sign-in manager's services in the running app: the shared HTTP session, the session
// kept in the desktop's secret store, the given browser round trip, and no Apple account
// sheet (it does not exist on Linux).
[[nodiscard]] SignInDependencies makeDefaultAuthDependencies(KeychainTokenStore store,
                                                                      WebAuthenticationSessionFactory browser);

// The configuration this build signs in with: the hosted domain and client identifier are
// settings of the build (VOXTIDE_HOSTED_DOMAIN, VOXTIDE_CLIENT_ID); the back end's own
// sign-in endpoints live below the API base URL unless the build names another base
// (VOXTIDE_NATIVE_AUTH_BASE_URL). A development build may take all three from the
// environment (see SignInAddresses); only valid after the start-up check of those has
// passed. Tests build their own configuration instead.
[[nodiscard]] HostedAuthManager::Configuration defaultSignInConfiguration(const QUrl &apiBaseURL);
