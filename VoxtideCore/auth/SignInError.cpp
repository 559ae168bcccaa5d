/*
 * Builds sign-in failures from a domain, a code and a text, with named makers that keep each known
 * combination in one place.
 */
#include "auth/SignInError.h"

// m_what is converted from the member because the parameter has already been moved from;
// m_description must therefore be declared before m_what.
SignInError::SignInError(QString domain, int code, QString description, std::optional<int> httpStatus)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(description))
    , m_httpStatus(httpStatus)
    , m_what(m_description.toUtf8())
{
}

SignInError SignInError::tokenExchangeFailed(int httpStatus)
{
    return SignInError(QStringLiteral("Cognito"), 1, QStringLiteral("Cognito token exchange failed"), httpStatus);
}

SignInError SignInError::stateMismatch()
{
    return SignInError(QStringLiteral("Cognito"), 3, QStringLiteral("Sign-in state did not match. Please try again."));
}

SignInError SignInError::missingAuthorizationCode()
{
    return SignInError(QStringLiteral("Cognito"), 4, QStringLiteral("Cognito did not return an authorization code"));
}

SignInError SignInError::emptyAccessToken()
{
    return SignInError(QStringLiteral("Authentication"), 2,
                       QStringLiteral("The sign-in service returned an empty access token"));
}

SignInError SignInError::webSessionCancelled()
{
    // tokenExchangeFailed() also uses code 1, so a cancellation is told apart only by domain and
    // code together.
    return SignInError(QStringLiteral("WebAuthenticationSession"), 1, QStringLiteral("The sign-in was cancelled."));
}
