/*
 * Builds the failures thrown by the e-mail sign-in steps.
 */
#include "auth/EmailAuthFailure.h"

// m_what is encoded from m_message because the parameter has been moved from by then; this relies
// on m_message being declared before m_what.
EmailAuthFailure::EmailAuthFailure(QString code, QString message, std::optional<HostedAuthProvider> provider)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_provider(provider)
    , m_what(m_message.toUtf8())
{
}

EmailAuthFailure EmailAuthFailure::offline()
{
    return EmailAuthFailure(QStringLiteral("offline"),
                            QStringLiteral("You're offline. Check your connection and try again."));
}

EmailAuthFailure EmailAuthFailure::unknown()
{
    return EmailAuthFailure(QStringLiteral("unknown"), QStringLiteral("Something went wrong. Try again."));
}
