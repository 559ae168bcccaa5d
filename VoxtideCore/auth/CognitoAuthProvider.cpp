/*
 * Maps each sign-in provider to its name and its button text, both fixed English strings separate
 * from the raw values the hosted service expects.
 */
#include "auth/CognitoAuthProvider.h"

namespace SignInProviders {

QString displayName(CognitoAuthProvider provider)
{
    // Without a default case the compiler can warn about a provider that has no text here; a value
    // outside the enumeration gives an empty string.
    switch (provider) {
    case CognitoAuthProvider::email:
        return QStringLiteral("Email");
    case CognitoAuthProvider::apple:
        return QStringLiteral("Apple");
    case CognitoAuthProvider::microsoft:
        return QStringLiteral("Microsoft");
    case CognitoAuthProvider::google:
        return QStringLiteral("Google");
    }
    return {};
}

QString buttonLabel(CognitoAuthProvider provider)
{
    switch (provider) {
    case CognitoAuthProvider::email:
        return QStringLiteral("Continue with email");
    case CognitoAuthProvider::apple:
        return QStringLiteral("Continue with Apple");
    case CognitoAuthProvider::microsoft:
        return QStringLiteral("Continue with Microsoft");
    case CognitoAuthProvider::google:
        return QStringLiteral("Continue with Google");
    }
    return {};
}

} // namespace SignInProviders
