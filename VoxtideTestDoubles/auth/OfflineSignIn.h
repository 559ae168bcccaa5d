#pragma once

#include "auth/HostedAuthManager.h"

// The sign-in of an app that never reaches a server and keeps no session: every request
// is answered 503, nothing is loaded or stored, and the configuration points at a port
// nothing listens on. For windows and benchmarks that stay signed out.
namespace OfflineSignIn {

[[nodiscard]] SignInDependencies dependencies();
[[nodiscard]] HostedAuthManager::Configuration configuration();

} // namespace OfflineSignIn
