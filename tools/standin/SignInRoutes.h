#pragma once

#include "standin/RecordedRequest.h"
#include "standin/SignInState.h"
#include "standin/StandInAnswer.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

class StandInServer;
struct StandInState;

// The sign-in endpoints: the hosted identity service at the root ("/oauth2/authorize" and
// "/oauth2/token"), and below the API prefix the back end's native Apple steps
// ("v1/auth/apple/…") and e-mail steps ("v1/auth/email/…"). `state` must outlive `server`.
// The three route groups live in HostedSignInRoutes.cpp, AppleSignInRoutes.cpp and
// EmailSignInRoutes.cpp and share the helpers below, so they share this one header.
void installSignInRoutes(StandInServer &server, StandInState &state);

void installHostedSignInRoutes(StandInServer &server, StandInState &state);
void installAppleSignInRoutes(StandInServer &server, StandInState &state);
void installEmailSignInRoutes(StandInServer &server, StandInState &state);

namespace SignInRoutes {

// The token answer for `session`: a new access token and ID token, and the session's
// refresh token when `withRefreshToken` holds. The access token is registered as a bearer
// token of the session's subject, so that the REST routes accept it until it expires or
// the session ends.
[[nodiscard]] StandInAnswer tokenAnswer(StandInState &state, SignInSession &session, bool withRefreshToken);

// The refusal of a restricted account, or nullopt when `subject` is not restricted.
[[nodiscard]] std::optional<StandInAnswer> restrictionRefusal(const SignInState &signIn, const QString &subject);

// 400 {"error":"invalid_request","message":…}.
[[nodiscard]] StandInAnswer invalidRequest(const QString &message);

// The checks every native Apple and e-mail step shares: the client identity headers
// ("X-Client", "X-Client-Version"), an "Authorization" header exactly when
// `needsAuthorization` (a missing one is answered by the step itself), and a JSON object
// whose members are all strings. Gives the body, or the refusal in `refusal`.
[[nodiscard]] std::optional<QJsonObject> stepBody(const RecordedRequest &request, bool needsAuthorization,
                                                  StandInAnswer &refusal);

// The refusal of a body that lacks one of `members` or holds it empty, or nullopt.
[[nodiscard]] std::optional<StandInAnswer> missingMember(const QJsonObject &body,
                                                         const std::vector<QLatin1StringView> &members);

} // namespace SignInRoutes
