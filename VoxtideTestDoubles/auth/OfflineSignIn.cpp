/*
 * Supplies the two halves of a signed-out setup: functions that stand in for network and session
 * storage, and a configuration to go with them. The functions await nothing, so each finishes
 * within its call, and what is given to saveSession is dropped, so a later loadSession still finds
 * none.
 */
#include "auth/OfflineSignIn.h"

namespace OfflineSignIn {

SignInDependencies dependencies()
{
    SignInDependencies result;
    result.dataForRequest = [](HTTPRequest) -> QCoro::Task<HTTPResponse> { co_return HTTPResponse{503, {}, {}}; };
    result.loadSession = []() -> QCoro::Task<std::optional<StoredAuthSession>> { co_return std::nullopt; };
    result.saveSession = [](StoredAuthSession) {};
    result.deleteSession = [] {};
    result.deleteSessionOffMain = []() -> QCoro::Task<void> { co_return; };
    return result;
}

HostedAuthManager::Configuration configuration()
{
    // Both http addresses are on the loopback interface, so a request made without dataForRequest
    // would stay on this machine too.
    return HostedAuthManager::Configuration{QUrl(QStringLiteral("http://127.0.0.1:9")),
                                             QStringLiteral("client"),
                                             QUrl(QStringLiteral("voxtide://oauth/callback")),
                                             QStringLiteral("voxtide"),
                                             QUrl(QStringLiteral("http://127.0.0.1:9/api")),
                                             {HostedAuthProvider::apple}};
}

} // namespace OfflineSignIn
