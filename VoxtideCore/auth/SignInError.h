#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// A sign-in failure as the sign-in routes raise it: a domain, an integer code and the text
// the user is shown. The domains are "Cognito" (the hosted token endpoint and the callback
// checks), "Authentication" (an empty access token), "AppleSignIn" (refusals and unusable
// answers of the native Apple route; the code is the HTTP status for refusals) and
// "EmailSignIn" (an unusable e-mail refresh answer).
class SignInError final : public std::exception
{
public:
    SignInError(QString domain, int code, QString description, std::optional<int> httpStatus = std::nullopt);

    // "Cognito" 1: the token endpoint answered outside 200–299 (status 0 when not HTTP).
    [[nodiscard]] static SignInError tokenExchangeFailed(int httpStatus);
    // "Cognito" 3: the callback failed a URL or state check.
    [[nodiscard]] static SignInError stateMismatch();
    // "Cognito" 4: the callback carried "error" or no usable "code".
    [[nodiscard]] static SignInError missingAuthorizationCode();
    // "Authentication" 2: the access token was empty once trimmed.
    [[nodiscard]] static SignInError emptyAccessToken();
    // "WebAuthenticationSession" 1: the user gave up the browser sign-in. Never shown.
    [[nodiscard]] static SignInError webSessionCancelled();
    [[nodiscard]] bool isWebSessionCancellation() const
    {
        return m_domain == u"WebAuthenticationSession" && m_code == 1;
    }

    [[nodiscard]] const QString &domain() const { return m_domain; }
    [[nodiscard]] int code() const { return m_code; }
    // The HTTP status a "Cognito" 1 error carries under "httpStatus".
    [[nodiscard]] std::optional<int> httpStatus() const { return m_httpStatus; }
    [[nodiscard]] const QString &errorDescription() const { return m_description; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const SignInError &a, const SignInError &b)
    {
        return a.m_domain == b.m_domain && a.m_code == b.m_code && a.m_description == b.m_description
               && a.m_httpStatus == b.m_httpStatus;
    }

private:
    QString m_domain;
    int m_code;
    QString m_description;
    std::optional<int> m_httpStatus;
    QByteArray m_what;
};
