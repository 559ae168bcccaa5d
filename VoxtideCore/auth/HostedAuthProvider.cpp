/*
 * Turns a sign-in provider into fixed, untranslated English text, one switch for its name and one
 * for its button; a new provider needs a case in both.
 */
#include "auth/HostedAuthProvider.h"

namespace SignInProviders {

QString displayName(HostedAuthProvider provider)
{
    switch (provider) {
    case HostedAuthProvider::email:
        return QStringLiteral("Email");
    case HostedAuthProvider::apple:
        return QStringLiteral("Apple");
    case HostedAuthProvider::microsoft:
        return QStringLiteral("Microsoft");
    case HostedAuthProvider::google:
        return QStringLiteral("Google");
    }
    // Reached only by a value outside the enumeration. Having no default case lets the compiler
    // warn about a forgotten provider.
    return {};
}

QString buttonLabel(HostedAuthProvider provider)
{
    switch (provider) {
    case HostedAuthProvider::email:
        return QStringLiteral("Continue with email");
    case HostedAuthProvider::apple:
        return QStringLiteral("Continue with Apple");
    case HostedAuthProvider::microsoft:
        return QStringLiteral("Continue with Microsoft");
    case HostedAuthProvider::google:
        return QStringLiteral("Continue with Google");
    }
    return {};
}

} // namespace SignInProviders
