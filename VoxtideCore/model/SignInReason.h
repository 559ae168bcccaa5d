#pragma once

#include <QString>
#include <optional>

// Why the user is being asked to sign in, so that the sign-in screens can say so.
enum class SignInReason {
    account,          // the user asked to sign in
    startTranslation, // the user tried to start a live translation while signed out
};

namespace SignInReasons {

// The line above the sign-in steps; none when the user asked to sign in themselves.
[[nodiscard]] inline std::optional<QString> prompt(SignInReason reason)
{
    switch (reason) {
    case SignInReason::account:
        return std::nullopt;
    case SignInReason::startTranslation:
        return QStringLiteral("Sign in to start translating.");
    }
    return std::nullopt;
}

// What the idle live page tells a signed-out user.
[[nodiscard]] inline QString accountRequiredNotice()
{
    return QStringLiteral("Live translation needs an account. Notes and Settings work without one.");
}

} // namespace SignInReasons
