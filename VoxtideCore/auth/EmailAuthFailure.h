#pragma once

#include "auth/HostedAuthProvider.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// A refusal of an e-mail sign-in step, thrown as an error: a server code such as
// "account_exists" (or the client's own "offline" and "unknown") and a message that is
// always fit for display. `provider` is set when the address signs in through another
// route.
class EmailAuthFailure final : public std::exception
{
public:
    EmailAuthFailure(QString code, QString message, std::optional<HostedAuthProvider> provider = std::nullopt);

    // "offline": no answer was obtained (no connection, time-out, TLS failure and the like).
    [[nodiscard]] static EmailAuthFailure offline();
    // "unknown": an answer that cannot be read, or one that holds no usable session.
    [[nodiscard]] static EmailAuthFailure unknown();

    [[nodiscard]] const QString &code() const { return m_code; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const std::optional<HostedAuthProvider> &provider() const { return m_provider; }
    [[nodiscard]] const QString &errorDescription() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const EmailAuthFailure &a, const EmailAuthFailure &b)
    {
        return a.m_code == b.m_code && a.m_message == b.m_message && a.m_provider == b.m_provider;
    }

private:
    QString m_code;
    QString m_message;
    std::optional<HostedAuthProvider> m_provider;
    QByteArray m_what;
};
